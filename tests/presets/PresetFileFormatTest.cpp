/*
 * Checks the preset readers from the outside: parseValueTree on raw bytes in the stream form
 * JUCE's ValueTree writer produces, readStateFile and writeStateFile on disk, and parseStateBlob
 * and removeNonFiniteValues on host state blobs. Valid input comes from JUCE's own writer or from
 * a live processor's state. Malformed input is built byte by byte, and the limit cases sit just
 * past the header's limits: maximumTreeDepth, maximumPropertiesPerNode, maximumTreeNodes and
 * maximumPresetFileBytes. A rejection shows up as an empty optional, a null pointer, a false
 * result or a ReadProblem code.
 */
#include "presets/PresetFileFormat.h"
#include "presets/PresetTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorel::presets;
using vorel::test::streamBytes;

namespace
{
// Bytes of a full state from a freshly built processor, with a preset name set so the state
// carries the name as well as the parameters; used wherever a realistic file is needed rather than
// a hand-made tree.
juce::MemoryBlock realPresetBytes()
{
    VorelAudioProcessor processor;
    processor.getServices()->presets->setPresetName("Some Name");
    return streamBytes(processor.getValueTreeState().copyState());
}

// Builds a block of one byte per value; the cast keeps only the low eight bits, so the tables here
// stay within 0 to 255.
juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
    {
        const auto b = (juce::uint8) v;
        block.append(&b, 1);
    }
    return block;
}

// Lets the tests pass a whole block, while the parser itself takes a pointer and a byte count.
std::optional<juce::ValueTree> parse(const juce::MemoryBlock& block)
{
    return parseValueTree(block.getData(), block.getSize());
}

// Nested trees of one property each: "n" type, no properties, one child... down to `depth`.
juce::MemoryBlock nested(int depth)
{
    juce::MemoryBlock block;
    // nested(d) describes d + 1 nodes in all: d parents with one child each, then the leaf;
    // nested(2), for example, holds two parents and the leaf.
    for (int i = 0; i < depth; ++i)
        block.append("n\0\0\1\1", 5); // type "n", 0 properties, 1 child
    block.append("n\0\0\0", 4);
    return block;
}
} // namespace

TEST(PresetFileFormat, ReadsWhatJuceWritesWithEveryKindOfValue)
{
    juce::ValueTree tree("VorelChain");
    tree.setProperty("int", 42, nullptr)
        .setProperty("int64", (juce::int64) 1 << 40, nullptr)
        .setProperty("double", -12.5, nullptr)
        .setProperty("boolTrue", true, nullptr)
        .setProperty("boolFalse", false, nullptr)
        .setProperty("text", juce::String::fromUTF8("Pr\xc3\xa9set \xe2\x99\xaa"), nullptr)
        .setProperty("empty", juce::String(), nullptr)
        .setProperty("binary", juce::MemoryBlock("\0\1\2", 3), nullptr)
        .setProperty("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    tree.appendChild(juce::ValueTree("PARAM").setProperty("id", "Mix", nullptr), nullptr);
    tree.getChild(0).appendChild(juce::ValueTree("Deeper"), nullptr);

    // The tree holds every var kind JUCE can stream (int, int64, double, both bools, UTF-8 text,
    // empty text, binary, nested arrays) plus two levels of children, so one equivalence check
    // covers each value reader.
    const auto read = parse(streamBytes(tree));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isEquivalentTo(tree)) << read->toXmlString();

    // With a real state the check is stricter: reading and then writing again must give back the
    // identical bytes, not just an equivalent tree.
    const auto real = realPresetBytes();
    const auto readReal = parse(real);
    ASSERT_TRUE(readReal.has_value());
    EXPECT_EQ(streamBytes(*readReal), real);
}

TEST(PresetFileFormat, EveryTruncationOfARealPresetIsRejected)
{
    const auto real = realPresetBytes();
    // Every proper prefix, from zero bytes up to one short of the whole, must fail; any prefix
    // that happened to form a complete tree would show up here.
    for (size_t length = 0; length < real.getSize(); ++length)
        EXPECT_FALSE(parseValueTree(real.getData(), length).has_value()) << "first " << length << " bytes";
}

TEST(PresetFileFormat, MalformedInputsAreRejected)
{
    // Each case pairs a label, printed on failure, with its bytes.
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // Valid references: type "a" with no properties and no children; with one property "p" =
    // true (counts are compressed ints: a size byte, then that many bytes).
    ASSERT_TRUE(parse(bytes({ 'a', 0, 0, 0 })).has_value());
    // Both references must parse, so a failure below comes from what a case changes rather than
    // from the layout they share.
    ASSERT_TRUE(parse(bytes({ 'a', 0, 1, 1, 'p', 0, 1, 1, 2, 0 })).has_value());

    const Case cases[] = {
        { "empty type", bytes({ 0, 0, 0 }) },
        { "no terminating zero", bytes({ 'a', 'b', 'c' }) },
        { "bytes after the tree", bytes({ 'a', 0, 0, 0, 0 }) },
        { "negative property count", bytes({ 'a', 0, 0x81, 1, 0 }) },
        { "property count beyond the data", bytes({ 'a', 0, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "child count beyond the data", bytes({ 'a', 0, 0, 4, 0, 0, 0, 0x40 }) },
        { "compressed int of five bytes", bytes({ 'a', 0, 5, 1, 0, 0, 0, 0, 0 }) },
        { "empty property name", bytes({ 'a', 0, 1, 1, 0, 0, 0 }) },
        { "value longer than the data", bytes({ 'a', 0, 1, 1, 'p', 0, 1, 50, 5, 'x', 0, 0 }) },
        { "int value of the wrong size", bytes({ 'a', 0, 1, 1, 'p', 0, 1, 3, 1, 7, 0, 0 }) },
        { "unknown value marker", bytes({ 'a', 0, 1, 1, 'p', 0, 1, 1, 77, 0 }) },
        { "not-a-number double", bytes({ 'a', 0, 1, 1, 'p', 0, 1, 9, 4, 0, 0, 0, 0, 0, 0, 0xf8, 0x7f, 0 }) },
        { "infinite double", bytes({ 'a', 0, 1, 1, 'p', 0, 1, 9, 4, 0, 0, 0, 0, 0, 0, 0xf0, 0x7f, 0 }) },
        { "invalid UTF-8 type", bytes({ 0xc3, 0x28, 0, 0, 0 }) },
        { "UTF-8 cut at the end of a name", bytes({ 'a', 0, 1, 1, 'p', 0xe2, 0x99, 0, 0, 0 }) },
        { "array count beyond the data", bytes({ 'a', 0, 1, 1, 'p', 0, 1, 3, 7, 1, 100, 0 }) },
        { "nesting deeper than allowed", nested(maximumTreeDepth) },
    };
    // Each input must be rejected; the label names the rule it breaks.
    for (const auto& c : cases)
        EXPECT_FALSE(parse(c.data).has_value()) << c.what;

    // The depth limit is exact: nested(maximumTreeDepth - 1) passes, while
    // nested(maximumTreeDepth), one level more, was rejected above.
    EXPECT_TRUE(parse(nested(maximumTreeDepth - 1)).has_value()) << "the deepest nesting allowed";
}

TEST(PresetFileFormat, LimitsHoldForLargeCounts)
{
    // More properties on one node than allowed, each a valid (name, void value) pair.
    auto manyProperties = [](int count)
    {
        // Written with JUCE's stream calls, so only the count can make the input invalid; a child
        // count of zero follows the properties.
        juce::MemoryOutputStream out;
        out.writeString("a");
        out.writeCompressedInt(count);
        for (int i = 0; i < count; ++i)
        {
            out.writeString("p" + juce::String(i));
            out.writeCompressedInt(0);
        }
        out.writeCompressedInt(0);
        return out.getMemoryBlock();
    };
    // The property limit is inclusive: exactly maximumPropertiesPerNode names pass, and one more
    // fails.
    EXPECT_TRUE(parse(manyProperties(maximumPropertiesPerNode)).has_value());
    EXPECT_FALSE(parse(manyProperties(maximumPropertiesPerNode + 1)).has_value());

    auto manyChildren = [](int count)
    {
        // Each child is a bare node "c" with zero properties and zero children.
        juce::MemoryOutputStream out;
        out.writeString("a");
        out.writeCompressedInt(0);
        out.writeCompressedInt(count);
        for (int i = 0; i < count; ++i)
        {
            out.writeString("c");
            out.writeCompressedInt(0);
            out.writeCompressedInt(0);
        }
        return out.getMemoryBlock();
    };
    // The node limit counts the root: maximumTreeNodes - 1 children make exactly maximumTreeNodes
    // nodes and pass, while maximumTreeNodes children make one node too many.
    EXPECT_TRUE(parse(manyChildren(maximumTreeNodes - 1)).has_value());
    EXPECT_FALSE(parse(manyChildren(maximumTreeNodes)).has_value());
}

TEST(PresetFileFormat, ReadingFilesReportsWhy)
{
    // One file per ReadProblem: a real preset, a missing path, a folder, an empty file, a
    // zero-filled file one byte over maximumPresetFileBytes, and XML text, which is not the stream
    // form.
    vorel::test::TemporaryFolder temp;
    const auto good = temp.folder.getChildFile("good.qn");
    vorel::test::writeBytes(good, realPresetBytes());
    const auto empty = temp.folder.getChildFile("empty.qn");
    empty.create();
    const auto huge = temp.folder.getChildFile("huge.qn");
    vorel::test::writeBytes(huge, juce::MemoryBlock((size_t) maximumPresetFileBytes + 1, true));
    const auto garbage = temp.folder.getChildFile("garbage.qn");
    garbage.replaceWithText("<?xml version=\"1.0\"?><VorelChain/>");

    struct Case
    {
        juce::File file;
        ReadProblem problem;
    };
    const Case cases[] = { { good, ReadProblem::none },
                           { temp.folder.getChildFile("missing.qn"), ReadProblem::cannotOpen },
                           { temp.folder, ReadProblem::cannotOpen },
                           { empty, ReadProblem::empty },
                           { huge, ReadProblem::tooLarge },
                           { garbage, ReadProblem::malformed } };
    // Every case must report its own problem, and a tree comes back exactly when the problem is
    // none.
    for (const auto& c : cases)
    {
        const auto result = readStateFile(c.file);
        EXPECT_EQ(result.problem, c.problem) << c.file.getFileName();
        EXPECT_EQ(result.tree.has_value(), c.problem == ReadProblem::none) << c.file.getFileName();
    }
}

TEST(PresetFileFormat, WritingReplacesTheFileWholeOrNotAtAll)
{
    vorel::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile("preset.qn");
    const auto first = vorel::test::stateTree("VorelChain", { { "Mix", 0.25 } });
    // A write to a new path, read back, must give an equivalent tree.
    ASSERT_TRUE(writeStateFile(file, first));
    EXPECT_TRUE(readStateFile(file).tree->isEquivalentTo(first));

    // Replacing an existing preset needs no question, and leaves no temporary file behind.
    const auto second = vorel::test::stateTree("VorelChain", { { "Mix", 0.75 } });
    ASSERT_TRUE(writeStateFile(file, second));
    EXPECT_TRUE(readStateFile(file).tree->isEquivalentTo(second));
    // Counted twice, with and without hidden files, so a hidden temporary file left after the
    // replace would also push a count above 1.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);

    // Writes that can't happen leave what was there.
    EXPECT_FALSE(writeStateFile(file, juce::ValueTree()));
    // A default File has no path and the folder is not a file; a path under missing folders must
    // fail rather than create them.
    EXPECT_FALSE(writeStateFile(juce::File(), second));
    EXPECT_FALSE(writeStateFile(temp.folder, second));
    EXPECT_FALSE(writeStateFile(temp.folder.getChildFile("no/such/folder/x.qn"), second));
    // After the four failed writes the file still holds the second tree.
    EXPECT_TRUE(readStateFile(file).tree->isEquivalentTo(second));
}

TEST(StateBlobReader, RejectsWhatCouldExhaustTheXmlParser)
{
    // Wraps XML text in the binary form the blob reader takes: two 32-bit words stored
    // little-endian, the magic value and then the UTF-8 byte length, followed by the text.
    auto blob = [](const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto utf8 = xmlText.toUTF8();
        const auto length = (juce::uint32) xmlText.getNumBytesAsUTF8();
        const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian((juce::uint32) 0x21324356),
                                         juce::ByteOrder::swapIfBigEndian(length) };
        block.append(header, sizeof(header));
        // length + 1 also copies the terminating zero of the UTF-8 text.
        block.append(utf8.getAddress(), length + 1);
        return block;
    };
    auto parsesBlob = [](const juce::MemoryBlock& block)
    { return parseStateBlob(block.getData(), (int) block.getSize()) != nullptr; };

    EXPECT_TRUE(parsesBlob(blob("<VorelChain><PARAM id=\"Mix\" value=\"0.5\"/></VorelChain>")));

    // Deep nesting would recurse once per level in JUCE's parser.
    EXPECT_FALSE(parsesBlob(blob(juce::String::repeatedString("<a>", 200000))));
    // Entities defined in a document type declaration are expanded recursively without limit.
    EXPECT_FALSE(parsesBlob(blob("<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a x=\"&e;\"/>")));
    // A bare document type declaration, with no entities, is rejected as well.
    EXPECT_FALSE(parsesBlob(blob("<!doctype a><a/>")));
    // The XML declaration is read where JUCE writes it; a processing instruction followed by
    // text inside an element makes JUCE's parser loop for ever.
    EXPECT_TRUE(parsesBlob(blob("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VorelChain/>")));
    // Whitespace before the declaration is accepted.
    EXPECT_TRUE(parsesBlob(blob(" \n<?xml version=\"1.0\"?><VorelChain/>")));
    EXPECT_FALSE(parsesBlob(blob("<VorelChain><?pi x?>text</VorelChain>")));
    // A processing instruction after the root element is rejected too.
    EXPECT_FALSE(parsesBlob(blob("<?xml version=\"1.0\"?><VorelChain/><?pi?>")));

    // Entity references: the predefined ones and complete character references are read; a
    // hexadecimal reference cut short at the end made JUCE's parser read past the text.
    const struct
    {
        const char* text;
        bool parses;
    } references[] = {
        { "<a x=\"&amp;&lt;&gt;&quot;&apos;\">&amp;</a>", true },
        { "<a x=\"&#9;&#x1F600;&#1114111;\"/>", true },
        { "<a>&#xa", false },
        { "<a>&#x;</a>", false },
        { "<a>&#;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#x110000;</a>", false },
        { "<a>&nbsp;</a>", false },
        { "<a>&amp</a>", false },
        { "<a>&</a>", false },
    };
    // Each text must parse exactly as its flag says.
    for (const auto& reference : references)
        EXPECT_EQ(parsesBlob(blob(reference.text)), reference.parses) << reference.text;

    // An attribute named twice: the value tree would hold both, and checks reading the first
    // would pass a value the state then takes from the second.
    EXPECT_FALSE(parsesBlob(blob("<VorelChain><PARAM id=\"Mix\" value=\"0.5\" value=\"nan\"/></VorelChain>")));
    // One element with more attributes than a node may have: the conversion to a value tree
    // takes time quadratic in their number.
    juce::String attributes;
    // The loop runs from 0 through the limit inclusive, so it adds maximumPropertiesPerNode + 1
    // attributes, one past the limit.
    for (int i = 0; i <= maximumPropertiesPerNode; ++i)
        attributes << " a" << i << "=\"\"";
    EXPECT_FALSE(parsesBlob(blob("<VorelChain" + attributes + "/>")));

    // The checks of getXmlFromBinary.
    const auto good = blob("<VorelChain/>");
    // Eight bytes hold only the header, with no text after it.
    EXPECT_FALSE(parseStateBlob(good.getData(), 8));
    auto badMagic = good;
    // Changing the first byte of the magic value must fail the check.
    static_cast<char*>(badMagic.getData())[0] = 'X';
    EXPECT_FALSE(parsesBlob(badMagic));
    auto zeroLength = good;
    // Bytes 4 to 7 are the length word, and a zero length must fail.
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    EXPECT_FALSE(parsesBlob(zeroLength));
}

TEST(StateBlobReader, NonFiniteValuesAreDropped)
{
    // -1e400 is beyond the range of a double, so it is not finite either; only NYC's 0.2 survives,
    // and removal drops the whole PARAM child, not just its value.
    auto tree = vorel::test::stateTree("VorelChain", { { "Mix", "nan" }, { "Air", "inf" }, { "NYC", 0.2 }, { "Presence", "-1e400" } });
    removeNonFiniteValues(tree);
    ASSERT_EQ(tree.getNumChildren(), 1);
    EXPECT_EQ(tree.getChild(0).getProperty("id").toString(), "NYC");
}
