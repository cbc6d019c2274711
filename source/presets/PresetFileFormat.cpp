#include "presets/PresetFileFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vorel::presets
{
namespace
{
// Markers of juce::var's stream form.
enum VarMarker : juce::uint8
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

/** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-short
    sequences. JUCE's own check lets overlong forms through, which its strings then keep as bytes
    that do not survive being written and read again. */
bool isValidUtf8(const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < numBytes;)
    {
        const unsigned char lead = bytes[i];
        size_t length = 0;
        juce::uint32 codePoint = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead >= 0xc2 && lead <= 0xdf) { length = 2; codePoint = lead & 0x1fu; }
        else if (lead >= 0xe0 && lead <= 0xef) { length = 3; codePoint = lead & 0x0fu; }
        else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; codePoint = lead & 0x07u; }
        else
            return false;

        if (numBytes - i < length)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }
        if ((length == 3 && codePoint < 0x800) || (length == 4 && (codePoint < 0x10000 || codePoint > 0x10ffff))
            || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

class Reader
{
public:
    Reader(const juce::uint8* d, size_t n) : data(d), size(n) {}

    size_t remaining() const { return size - position; }

    bool readByte(juce::uint8& out)
    {
        if (remaining() < 1)
            return false;
        out = data[position++];
        return true;
    }

    template <typename T>
    bool readLittleEndian(T& out)
    {
        if (remaining() < sizeof(T))
            return false;
        std::memcpy(&out, data + position, sizeof(T));
        position += sizeof(T);
        return true;
    }

    // juce::InputStream::readCompressedInt: a size byte (bit 7 = negative) then up to 4 bytes.
    bool readCompressedInt(int& out)
    {
        juce::uint8 sizeByte = 0;
        if (! readByte(sizeByte))
            return false;
        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || remaining() < (size_t) numBytes)
            return false;
        juce::uint32 value = 0;
        for (int i = 0; i < numBytes; ++i)
            value |= (juce::uint32) data[position++] << (8 * i);
        if (value > 0x7fffffffu)
            return false;
        out = (sizeByte & 0x80) != 0 ? -(int) value : (int) value;
        return true;
    }

    // A count that must be >= 0 and can't exceed the bytes left (every element takes one).
    bool readCount(int& out)
    {
        return readCompressedInt(out) && out >= 0 && (size_t) out <= remaining();
    }

    // juce::InputStream::readString: UTF-8 up to a zero byte.
    bool readString(juce::String& out)
    {
        const auto* start = data + position;
        const auto* zero = static_cast<const juce::uint8*>(std::memchr(start, 0, remaining()));
        if (zero == nullptr)
            return false;
        const auto length = (size_t) (zero - start);
        const auto* text = reinterpret_cast<const char*>(start);
        if (! isValidUtf8(text, length))
            return false;
        out = juce::String::fromUTF8(text, (int) length);
        position += length + 1;
        return true;
    }

    bool readVar(juce::var& out, int depth)
    {
        int numBytes = 0;
        if (! readCount(numBytes))
            return false;
        if (numBytes == 0)
        {
            out = juce::var();
            return true;
        }

        const size_t end = position + (size_t) numBytes;
        const size_t payload = (size_t) numBytes - 1;
        juce::uint8 marker = 0;
        readByte(marker);

        switch (marker)
        {
            case markerInt:
            {
                juce::int32 v = 0;
                if (payload != sizeof(v) || ! readLittleEndian(v))
                    return false;
                out = (int) v;
                break;
            }
            case markerInt64:
            {
                juce::int64 v = 0;
                if (payload != sizeof(v) || ! readLittleEndian(v))
                    return false;
                out = v;
                break;
            }
            case markerBoolTrue:
            case markerBoolFalse:
            case markerUndefined:
                if (payload != 0)
                    return false;
                out = marker == markerBoolTrue ? juce::var(true)
                      : marker == markerBoolFalse ? juce::var(false)
                                                  : juce::var::undefined();
                break;
            case markerDouble:
            {
                double v = 0;
                if (payload != sizeof(v) || ! readLittleEndian(v) || ! std::isfinite(v))
                    return false;
                out = v;
                break;
            }
            case markerString:
            {
                // JUCE writes the text with its terminating zero; text ends at the first zero.
                const auto* text = reinterpret_cast<const char*>(data + position);
                const auto* zero = static_cast<const char*>(std::memchr(text, 0, payload));
                const auto length = zero != nullptr ? (size_t) (zero - text) : payload;
                if (! isValidUtf8(text, length))
                    return false;
                out = juce::String::fromUTF8(text, (int) length);
                position += payload;
                break;
            }
            case markerBinary:
                out = juce::MemoryBlock(data + position, payload);
                position += payload;
                break;
            case markerArray:
            {
                if (depth >= maximumTreeDepth)
                    return false;
                int count = 0;
                if (! readCount(count) || count > maximumArrayItems - arrayItems)
                    return false;
                arrayItems += count;
                juce::Array<juce::var> items;
                items.ensureStorageAllocated(count);
                for (int i = 0; i < count; ++i)
                {
                    juce::var item;
                    if (! readVar(item, depth + 1))
                        return false;
                    items.add(item);
                }
                out = items;
                break;
            }
            default:
                return false;
        }

        // The stated length must be exactly what the value used.
        return position == end;
    }

    bool readTree(juce::ValueTree& out, int depth)
    {
        if (depth >= maximumTreeDepth || ++nodes > maximumTreeNodes)
            return false;

        juce::String type;
        if (! readString(type) || type.isEmpty())
            return false;

        juce::ValueTree tree { juce::Identifier(type) };

        int numProperties = 0;
        if (! readCount(numProperties) || numProperties > maximumPropertiesPerNode)
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;
            juce::var value;
            if (! readString(name) || name.isEmpty() || ! readVar(value, depth))
                return false;
            tree.setProperty(juce::Identifier(name), value, nullptr);
        }

        int numChildren = 0;
        if (! readCount(numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;
            if (! readTree(child, depth + 1))
                return false;
            tree.appendChild(child, nullptr);
        }

        out = tree;
        return true;
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t position = 0;
    int nodes = 0;
    int arrayItems = 0;
};

// Counts what juce::XmlDocument could take as the start of an element: every '<' not followed by
// '/'. Element nesting (and so the parser's recursion) can't exceed it, whatever the text.
int countPossibleTagOpenings(const char* text, size_t length)
{
    int count = 0;
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '<' && (i + 1 >= length || text[i + 1] != '/'))
            ++count;
    return count;
}

bool containsIgnoringCase(const char* text, size_t length, const char* lowerCaseNeedle)
{
    const auto needleLength = std::strlen(lowerCaseNeedle);
    for (size_t i = 0; i + needleLength <= length; ++i)
    {
        size_t j = 0;
        while (j < needleLength && juce::CharacterFunctions::toLowerCase((juce::juce_wchar) (juce::uint8) text[i + j])
                                       == (juce::juce_wchar) lowerCaseNeedle[j])
            ++j;
        if (j == needleLength)
            return true;
    }
    return false;
}

// Whether "<?" occurs anywhere but at the start of the document (after a byte order mark and
// white space), where the XML declaration goes. JUCE's parser loops for ever on a processing
// instruction inside an element that is followed by text; we never write one there.
bool hasProcessingInstructionAfterStart(const char* text, size_t length)
{
    size_t start = 0;
    if (length >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
        start = 3;
    while (start < length && juce::CharacterFunctions::isWhitespace(text[start]))
        ++start;
    for (size_t i = start + 1; i + 1 < length; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return true;
    return false;
}

// Whether every '&' starts one of the five predefined entity references or a complete numeric
// character reference (what XML without a document type allows, and what JUCE's writer
// produces). JUCE's parser steps one character past a hexadecimal reference cut short, over the
// end of the text when the reference is last.
bool hasOnlyWellFormedReferences(const char* text, size_t length)
{
    auto startsWith = [&](size_t at, const char* word)
    {
        const auto wordLength = std::strlen(word);
        return at + wordLength <= length && std::memcmp(text + at, word, wordLength) == 0;
    };
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != '&')
            continue;
        const size_t at = i + 1;
        if (startsWith(at, "amp;") || startsWith(at, "lt;") || startsWith(at, "gt;") || startsWith(at, "quot;")
            || startsWith(at, "apos;"))
            continue;
        if (at >= length || text[at] != '#')
            return false;

        const bool hexadecimal = at + 1 < length && text[at + 1] == 'x';
        size_t digit = at + (hexadecimal ? 2 : 1);
        const size_t maximumDigits = hexadecimal ? 6 : 7;
        juce::int64 code = 0;
        size_t digits = 0;
        for (; digit < length && digits < maximumDigits; ++digit, ++digits)
        {
            const auto value = hexadecimal ? juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar) (juce::uint8) text[digit])
                                           : (text[digit] >= '0' && text[digit] <= '9' ? text[digit] - '0' : -1);
            if (value < 0)
                break;
            code = code * (hexadecimal ? 16 : 10) + value;
        }
        if (digits == 0 || digit >= length || text[digit] != ';' || code == 0 || code > 0x10ffff
            || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i = digit;
    }
    return true;
}

// XML forbids an attribute name twice in one element, and JUCE's parser keeps both: the value
// tree made from it then holds two properties of one name, and code reading the first (our
// checks) and code copying all (the state) see different values.
bool hasRepeatedAttribute(const juce::XmlElement& element)
{
    std::vector<juce::String> names;
    names.reserve((size_t) element.getNumAttributes());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back(element.getAttributeName(i));
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

bool withinTreeLimits(const juce::XmlElement& element, int depth, int& nodes)
{
    if (depth >= maximumTreeDepth || ++nodes > maximumTreeNodes
        || element.getNumAttributes() > maximumPropertiesPerNode || hasRepeatedAttribute(element))
        return false;
    for (auto* child : element.getChildIterator())
        if (! withinTreeLimits(*child, depth + 1, nodes))
            return false;
    return true;
}
} // namespace

std::optional<juce::ValueTree> parseValueTree(const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return std::nullopt;

    Reader reader(static_cast<const juce::uint8*>(data), numBytes);
    juce::ValueTree tree;
    if (! reader.readTree(tree, 0) || reader.remaining() != 0)
        return std::nullopt;
    return tree;
}

ReadResult readStateFile(const juce::File& file)
{
    if (! file.existsAsFile())
        return { std::nullopt, ReadProblem::cannotOpen };

    const auto size = file.getSize();
    if (size <= 0)
        return { std::nullopt, ReadProblem::empty };
    if (size > maximumPresetFileBytes)
        return { std::nullopt, ReadProblem::tooLarge };

    juce::FileInputStream in(file);
    if (! in.openedOk())
        return { std::nullopt, ReadProblem::cannotOpen };

    // Read at most one byte past the limit, in case the file grew since its size was taken.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock(bytes, (ssize_t) maximumPresetFileBytes + 1);
    if (bytes.getSize() == 0)
        return { std::nullopt, ReadProblem::empty };
    if ((juce::int64) bytes.getSize() > maximumPresetFileBytes)
        return { std::nullopt, ReadProblem::tooLarge };

    auto tree = parseValueTree(bytes.getData(), bytes.getSize());
    if (! tree.has_value())
        return { std::nullopt, ReadProblem::malformed };
    return { std::move(tree), ReadProblem::none };
}

bool writeStateFile(const juce::File& file, const juce::ValueTree& tree)
{
    if (! tree.isValid() || file == juce::File() || file.isDirectory())
        return false;

    juce::MemoryOutputStream bytes;
    tree.writeToStream(bytes);

    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (! out.openedOk())
            return false;
        out.write(bytes.getData(), bytes.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool isXmlTextSafeToParse(const void* data, size_t numBytes)
{
    const auto* text = static_cast<const char*>(data);
    if (text == nullptr)
        return true;
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, numBytes));
    const auto length = zero != nullptr ? (size_t) (zero - text) : numBytes;

    // A document type declaration brings entity definitions, which JUCE expands recursively
    // without limit (and, for a file, may read other files); we never write one.
    return countPossibleTagOpenings(text, length) <= maximumXmlTagOpenings
           && ! containsIgnoringCase(text, length, "<!doctype")
           && ! hasProcessingInstructionAfterStart(text, length) && hasOnlyWellFormedReferences(text, length);
}

std::unique_ptr<juce::XmlElement> parseStateBlob(const void* data, int sizeInBytes)
{
    // The checks of juce::AudioProcessor::getXmlFromBinary, then ours.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maximumStateBlobBytes
        || juce::ByteOrder::littleEndianInt(data) != magic)
        return {};

    const auto statedLength = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (statedLength <= 0)
        return {};

    const auto* text = static_cast<const char*>(data) + 8;
    const auto length = (size_t) juce::jmin(sizeInBytes - 8, statedLength);

    // JUCE's parser follows the text up to the first zero byte, whatever the stated length.
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, length));
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : length;
    if (! isXmlTextSafeToParse(text, textLength))
        return {};
    // JUCE's parser steps over a multi-byte sequence without looking for the end of the text, so
    // a sequence cut short at the end makes it read past the buffer.
    if (! isValidUtf8(text, textLength))
        return {};

    const auto xmlText = juce::String::fromUTF8(text, (int) textLength);
    auto xml = juce::parseXML(xmlText);
    if (xml == nullptr)
        return {};

    int nodes = 0;
    if (! withinTreeLimits(*xml, 0, nodes))
        return {};
    return xml;
}

void removeNonFiniteValues(juce::ValueTree& tree)
{
    static const juce::Identifier valueProperty("value");
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild(i);
        if (child.hasProperty(valueProperty) && ! std::isfinite((double) child.getProperty(valueProperty)))
            tree.removeChild(i, nullptr);
        else
            removeNonFiniteValues(child);
    }
}
} // namespace vorel::presets
