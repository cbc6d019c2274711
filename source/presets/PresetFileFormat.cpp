#include "presets/PresetFileFormat.h"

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

constexpr int maximumDepth = 32;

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

    // juce::InputStream::readString: UTF-8 up to a zero byte.
    bool readString(juce::String& out)
    {
        const auto* start = data + position;
        const auto* end = static_cast<const juce::uint8*>(std::memchr(start, 0, remaining()));
        if (end == nullptr)
            return false;
        out = juce::String::fromUTF8(reinterpret_cast<const char*>(start), (int) (end - start));
        position += (size_t) (end - start) + 1;
        return true;
    }

    bool readVar(juce::var& out, int depth)
    {
        int numBytes = 0;
        if (! readCompressedInt(numBytes) || numBytes < 0 || (size_t) numBytes > remaining())
            return false;
        if (numBytes == 0)
        {
            out = juce::var();
            return true;
        }

        const size_t end = position + (size_t) numBytes;
        juce::uint8 marker = 0;
        readByte(marker);

        switch (marker)
        {
            case markerInt: { juce::int32 v = 0; if (! readLittleEndian(v)) return false; out = (int) v; break; }
            case markerInt64: { juce::int64 v = 0; if (! readLittleEndian(v)) return false; out = v; break; }
            case markerBoolTrue: out = true; break;
            case markerBoolFalse: out = false; break;
            case markerDouble: { double v = 0; if (! readLittleEndian(v)) return false; out = v; break; }
            case markerString:
            {
                // The text may carry its own terminating zero.
                auto length = (size_t) numBytes - 1;
                const auto* text = reinterpret_cast<const char*>(data + position);
                const auto* zero = static_cast<const char*>(std::memchr(text, 0, length));
                out = juce::String::fromUTF8(text, (int) (zero != nullptr ? (size_t) (zero - text) : length));
                position += length;
                break;
            }
            case markerBinary:
                out = juce::MemoryBlock(data + position, (size_t) numBytes - 1);
                position += (size_t) numBytes - 1;
                break;
            case markerArray:
            {
                if (depth >= maximumDepth)
                    return false;
                int count = 0;
                if (! readCompressedInt(count) || count < 0 || (size_t) count > remaining())
                    return false;
                juce::Array<juce::var> items;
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
            case markerUndefined: out = juce::var::undefined(); break;
            default: return false;
        }

        // The stated length must match what the value used.
        if (position > end)
            return false;
        position = end;
        return true;
    }

    bool readTree(juce::ValueTree& out, int depth)
    {
        if (depth >= maximumDepth)
            return false;

        juce::String type;
        if (! readString(type) || type.isEmpty())
            return false;

        juce::ValueTree tree { juce::Identifier(type) };

        int numProperties = 0;
        if (! readCompressedInt(numProperties) || numProperties < 0 || (size_t) numProperties > remaining())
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
        if (! readCompressedInt(numChildren) || numChildren < 0 || (size_t) numChildren > remaining())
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
};
} // namespace

std::optional<juce::ValueTree> parseValueTree(const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return std::nullopt;

    Reader reader(static_cast<const juce::uint8*>(data), numBytes);
    juce::ValueTree tree;
    if (! reader.readTree(tree, 0))
        return std::nullopt;
    return tree;
}

std::optional<juce::ValueTree> readStateFile(const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    const auto size = file.getSize();
    if (size <= 0 || size > maximumPresetFileBytes)
        return std::nullopt;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData(bytes) || bytes.getSize() == 0)
        return std::nullopt;

    return parseValueTree(bytes.getData(), bytes.getSize());
}

bool writeStateFile(const juce::File& file, const juce::ValueTree& tree)
{
    if (! tree.isValid())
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
} // namespace vorel::presets
