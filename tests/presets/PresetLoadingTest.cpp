/*
 * Loads preset files through a processor's parameter service and checks the live state afterwards.
 * The fixture writes bytes into a temporary folder and loads them by full path. A good file must
 * set each parameter it names and the preset name. A file that fails must leave the state as it
 * was and, unless it is simply empty, log an error naming the file. The last test feeds every kept
 * corpus input to the binary reader, the file loader and the host state entry point, in both
 * binary and XML blob form.
 */
#include "presets/PresetFileFormat.h"
#include "presets/PresetTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vorel::test::getParameter;
using vorel::test::setParameter;

namespace
{
struct PresetLoading : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    VorelAudioProcessor processor;
    // Declared after processor, so member order initialises it from an already built processor.
    std::shared_ptr<zel::services::ParametersTreeStateService> state = processor.getServices()->paramsService;

    juce::File write(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = temp.folder.getChildFile(name);
        vorel::test::writeBytes(file, bytes);
        return file;
    }

    // The text without its terminating zero, as a text file holds it.
    static juce::MemoryBlock textBytes(const char* text) { return juce::MemoryBlock(text, std::strlen(text)); }

    // Returns the loader's own success flag, always for the full path.
    bool load(const juce::File& file) { return state->loadStateFromFile(file.getFullPathName()); }
};
} // namespace

TEST_F(PresetLoading, SavedPresetRestoresEveryParameterInAnotherInstance)
{
    const std::pair<const char*, float> values[] = { { "Threshold", -12.0f }, { "Single/Multi", 0.0f },
                                                      { "Freq Low", 300.0f },  { "Transient MB 2", 0.5f },
                                                      { "NYC", 0.25f },        { "Output Gain", -3.0f } };
    // The values cover several kinds of parameter, including a switch set to 0 and a frequency in
    // Hz, and they are compared in their own units within 1e-3.
    for (const auto& [id, value] : values)
        setParameter(processor, id, value);
    processor.getServices()->presets->setPresetName("My Preset");
    const auto file = temp.folder.getChildFile("My Preset.qn");
    ASSERT_TRUE(state->saveStateToFile(file.getFullPathName()));

    VorelAudioProcessor other;
    other.getServices()->presets->setPresetName("Before"); // the merge fills existing children only
    ASSERT_TRUE(other.getServices()->paramsService->loadStateFromFile(file.getFullPathName()));
    for (const auto& [id, value] : values)
        EXPECT_NEAR(getParameter(other, id), value, 1.0e-3f) << id;
    EXPECT_EQ(other.getServices()->presets->getPresetName(), "My Preset");
}

TEST_F(PresetLoading, FormerRootNameLoadsInAnyLetterCase)
{
    // The old root name and two case variants of the current one must each load; Mix is set back
    // to 1 first, so a load that did nothing would show.
    for (const char* root : { "QuenchelChain", "quenchelchain", "VORELCHAIN" })
    {
        setParameter(processor, "Mix", 1.0f);
        const auto file = write(juce::String(root) + ".qn", vorel::test::streamBytes(vorel::test::stateTree(root, { { "Mix", 0.3 } })));
        EXPECT_TRUE(load(file)) << root;
        EXPECT_NEAR(getParameter(processor, "Mix"), 0.3f, 1.0e-4f) << root;
    }
}

TEST_F(PresetLoading, BadFilesChangeNothingAndDamagedOnesAreLoggedByName)
{
    setParameter(processor, "Mix", 0.6f);
    setParameter(processor, "Threshold", -7.0f);
    // A snapshot of the whole state, which each bad file must leave equivalent.
    const auto before = processor.getValueTreeState().copyState();

    const auto real = vorel::test::streamBytes(vorel::test::stateTree("VorelChain", { { "Mix", 0.1 }, { "Threshold", -20.0 } }));
    // Drops the last three bytes, so the tree ends early.
    juce::MemoryBlock truncated(real.getData(), real.getSize() - 3);
    juce::MemoryBlock withTrailing = real;
    withTrailing.append("junk", 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool logged;
    };
    // The empty file fails without a log line; every other case must log an [ERROR] entry with the
    // file's full path.
    const Case cases[] = {
        { "empty.qn", {}, false },
        { "truncated.qn", truncated, true },
        { "trailing.qn", withTrailing, true },
        { "text.qn", textBytes("<VorelChain><PARAM id=\"Mix\" value=\"0.1\"/></VorelChain>"), true },
        { "foreign.qn", vorel::test::streamBytes(vorel::test::stateTree("OtherSynth", { { "Mix", 0.1 } })), true },
        { "invalid-tree.qn", juce::MemoryBlock("\0\0\0", 3), true },
    };
    for (const auto& c : cases)
    {
        const auto file = write(c.name, c.bytes);
        const auto logBefore = vorel::test::readLog();
        EXPECT_FALSE(load(file)) << c.name;
        EXPECT_TRUE(processor.getValueTreeState().copyState().isEquivalentTo(before)) << c.name;

        // Only what this load added to the log is checked.
        const auto logged = vorel::test::logSince(logBefore);
        if (c.logged)
        {
            EXPECT_TRUE(logged.contains("[ERROR] - ")) << c.name << ": " << logged;
            EXPECT_TRUE(logged.contains(file.getFullPathName())) << c.name << ": " << logged;
        }
        else
        {
            EXPECT_TRUE(logged.isEmpty()) << c.name << ": " << logged;
        }
    }
    // A file that doesn't exist fails as well.
    EXPECT_FALSE(load(temp.folder.getChildFile("missing.qn")));
}

TEST_F(PresetLoading, ValuesThatAreNotNumbersKeepTheLiveValue)
{
    setParameter(processor, "Mix", 0.6f);
    setParameter(processor, "Air", 0.2f);
    const auto file = write("nan.qn", vorel::test::streamBytes(vorel::test::stateTree(
                                          "VorelChain", { { "Mix", "nan" }, { "Air", 0.7 }, { "NYC", "-inf" } })));
    // The load as a whole succeeds; only the non-finite values are skipped.
    ASSERT_TRUE(load(file));
    EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 0.6f);
    EXPECT_NEAR(getParameter(processor, "Air"), 0.7f, 1.0e-4f);
    // NYC was not set in this test, and it must still read 0 after its -inf value is skipped.
    EXPECT_FLOAT_EQ(getParameter(processor, "NYC"), 0.0f);
}

// Inputs the fuzzers found or that were built to break the readers. Each must be read without a
// crash, hang or sanitizer report, and leave only valid parameter values.
TEST(PresetReaderCorpus, EveryKeptInputIsReadSafely)
{
    const auto corpus = juce::File(VOREL_TESTS_DIR).getChildFile("presets/corpus");
    // The search is recursive, so it finds every file at any depth under the corpus folder.
    const auto files = corpus.findChildFiles(juce::File::findFiles, true, "*");
    ASSERT_FALSE(files.isEmpty()) << corpus.getFullPathName();

    VorelAudioProcessor processor;
    auto state = processor.getServices()->paramsService;
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        SCOPED_TRACE(file.getFileName());

        // Whatever the reader accepts, JUCE's writer gives back in a form it accepts again, unchanged.
        if (auto tree = vorel::presets::parseValueTree(bytes.getData(), bytes.getSize()))
        {
            // Only inputs the reader accepted get here; written out again, they must read back as
            // an equivalent tree.
            juce::MemoryOutputStream written;
            tree->writeToStream(written);
            auto again = vorel::presets::parseValueTree(written.getData(), written.getDataSize());
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(again->isEquivalentTo(*tree));
        }
        // The result is not checked, because the loaders only need to survive the input.
        state->loadStateFromFile(file.getFullPathName());
        // As a host blob, and as the XML text of one.
        processor.setStateInformation(bytes.getData(), (int) bytes.getSize());
        juce::MemoryBlock blob;
        // The same bytes wrapped as an XML blob: the magic value, the byte length, the bytes, then
        // a terminating zero.
        const juce::uint32 header[2] = { 0x21324356, (juce::uint32) bytes.getSize() };
        blob.append(header, sizeof(header));
        blob.append(bytes.getData(), bytes.getSize());
        blob.append("", 1);
        processor.setStateInformation(blob.getData(), (int) blob.getSize());

        // Whatever was accepted, every normalised parameter value must stay finite and within 0 to
        // 1.
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            EXPECT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f) << parameter->getName(64);
        }
    }
}
