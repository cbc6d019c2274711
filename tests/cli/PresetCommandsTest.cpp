/*
 * Exercises the `vorel preset` subcommands and `render --preset` through runCli: making presets
 * with --set, --from, --name and --text, showing them, listing scanned presets and rendering with
 * every factory preset. PresetCli gives each test a temporary folder. path builds full paths
 * inside it, and shownValues turns the tab-separated parameter lines of `preset show` into an
 * id-to-value map. Argument errors are expected to exit with 2 and problems with named files with
 * 1. Some tests write into the folders that getSharedDataFolder and getUserDataFolder return, and
 * the listing test deletes the preset it made there.
 */
#include "cli/CliTestSupport.h"
#include "cli/CommandLine.h"
#include "cli/DemoLoop.h"
#include "cli/Render.h"
#include "core/DataFolders.h"
#include "presets/PresetFileFormat.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using Result = vorel::test::CliResult;
using vorel::test::runCli;

// Collects the .qn files directly in the factory folder, not in its subfolders, and sorts them by
// path. The listing test relies on that order when it matches list output and ids.
juce::Array<juce::File> factoryPresets()
{
    auto files = getSharedDataFolder().getChildFile("Presets/Factory").findChildFiles(juce::File::findFiles, false, "*.qn");
    files.sort();
    return files;
}

juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true argument makes the reader delete the input stream when the reader is destroyed.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    juce::AudioBuffer<float> buffer((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

struct PresetCli : ::testing::Test
{
    vorel::test::TemporaryFolder temp;

    juce::String path(const char* name) const { return temp.folder.getChildFile(name).getFullPathName(); }

    // The parameter lines of `vorel preset show` as id -> value text.
    std::map<juce::String, juce::String> shownValues(const juce::String& file)
    {
        // A line with at least three tab-separated fields is a parameter line: field 0 is the id
        // and field 1 the value text. Shorter lines, such as "name: ...", are skipped. A repeated
        // id keeps its last value.
        std::map<juce::String, juce::String> values;
        const auto result = runCli({ "preset", "show", file });
        EXPECT_EQ(result.code, 0) << result.err;
        for (const auto& line : juce::StringArray::fromLines(result.out))
        {
            const auto fields = juce::StringArray::fromTokens(line, "\t", "");
            if (fields.size() >= 3)
                values[fields[0]] = fields[1];
        }
        return values;
    }
};
} // namespace

TEST_F(PresetCli, MakeThenShowEveryParameter)
{
    // The id Single/Multi contains a slash, so --set must split ID=VALUE at the equals sign only.
    auto made = runCli({ "preset", "make", path("Wide Kick.qn"), "--set", "Threshold=-6", "--set", "Single/Multi=0" });
    ASSERT_EQ(made.code, 0) << made.err;

    const auto shown = runCli({ "preset", "show", path("Wide Kick.qn") });
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_TRUE(shown.out.contains("name: Wide Kick"));
    // The shown line has the id, the raw value, then the display text with its unit.
    EXPECT_TRUE(shown.out.contains("Threshold\t-6\t-6.00 dB")) << shown.out;
    EXPECT_TRUE(shown.out.contains("Single/Multi\t0\t")) << shown.out;
    // Every parameter is shown, including those still at their default, so the map holds all 31.
    EXPECT_EQ(shownValues(path("Wide Kick.qn")).size(), 31u);

    // --from starts from another preset; --set then changes it.
    made = runCli({ "preset", "make", path("derived.qn"), "--from", path("Wide Kick.qn"), "--set", "Mix=0.5", "--name", "Derived" });
    ASSERT_EQ(made.code, 0) << made.err;
    auto values = shownValues(path("derived.qn"));
    EXPECT_EQ(values["Threshold"], "-6");
    EXPECT_EQ(values["Mix"], "0.5");

    // "Oversampling" goes in and comes out by its factor; anything but 1, 2, 4 or 8 is refused.
    made = runCli({ "preset", "make", path("os.qn"), "--set", "Oversampling=4", "--set", "True Peak=1" });
    ASSERT_EQ(made.code, 0) << made.err;
    values = shownValues(path("os.qn"));
    EXPECT_EQ(values["Oversampling"], "4");
    EXPECT_EQ(values["True Peak"], "1");
    // Oversampling=3 must fail and give the message listing the allowed factors.
    made = runCli({ "preset", "make", path("bad.qn"), "--set", "Oversampling=3" });
    EXPECT_NE(made.code, 0);
    EXPECT_TRUE(made.err.contains("not a factor of 1 (off), 2, 4 or 8")) << made.err;
}

TEST_F(PresetCli, TextPresetsAreCheckedLineByLine)
{
    struct Case
    {
        const char* text;
        // An empty text marks a case that must be accepted.
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        { "# comment\nname = Good One\n\nNYC = 0.25\nL/SC = 0\n", "" },
        { "NYC = 0.25\n", "no \"name = ...\" line" },
        { "name = X\nNo Such Knob = 1\n", "text.preset:2: unknown parameter \"No Such Knob\"" },
        { "name = X\nNYC = 0.9\n", "text.preset:2: value 0.9 for \"NYC\" is outside its range 0 to 0.5" },
        { "name = X\nNYC = loud\n", "text.preset:2: value \"loud\" for \"NYC\" is not a number" },
        { "name = X\nNYC = 0.1\nNYC = 0.2\n", "text.preset:3: \"NYC\" is set twice" },
        { "name = X\njust words\n", "text.preset:2: expected" },
    };
    for (const auto& c : cases)
    {
        // The same file name is reused for every case, so messages always begin with
        // "text.preset:".
        temp.folder.getChildFile("text.preset").replaceWithText(c.text);
        const auto result = runCli({ "preset", "make", path("out.qn"), "--text", path("text.preset") });
        // Only the accepted case writes out.qn, and its NYC value must come back as written.
        if (juce::String(c.error).isEmpty())
        {
            EXPECT_EQ(result.code, 0) << result.err;
            EXPECT_EQ(shownValues(path("out.qn"))["NYC"], "0.25");
        }
        else
        {
            // Errors in the text file's content exit with 1, not the 2 that argument errors give.
            EXPECT_EQ(result.code, 1) << c.text;
            EXPECT_TRUE(result.err.contains(c.error)) << result.err;
        }
    }
}

TEST_F(PresetCli, BadArgumentsAndFilesGetOneClearLine)
{
    temp.folder.getChildFile("damaged.qn").replaceWithText("not a preset");
    // A well-formed state file whose root type is not this plugin's, so the error can name that
    // type.
    vorel::presets::writeStateFile(temp.folder.getChildFile("foreign.qn"), juce::ValueTree("SomeOtherPlugin"));

    struct Case
    {
        juce::StringArray arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        { { "preset" }, 2, "usage" },
        { { "preset", "frobnicate" }, 2, "unknown command 'frobnicate'" },
        { { "preset", "list", "extra" }, 2, "takes no arguments" },
        { { "preset", "show" }, 2, "needs one preset file" },
        { { "preset", "show", path("missing.qn") }, 1, "preset file not found" },
        { { "preset", "show", path("damaged.qn") }, 1, "is not a Vorel preset" },
        { { "preset", "show", path("foreign.qn") }, 1, "holds a state of another kind (SomeOtherPlugin)" },
        { { "preset", "make" }, 2, "needs one output file" },
        { { "preset", "make", path("out.txt") }, 2, "must end in .qn" },
        { { "preset", "make", path("no/folder/out.qn") }, 1, "output folder does not exist" },
        { { "preset", "make", path("out.qn"), "--set", "Mix" }, 2, "--set needs ID=VALUE" },
        { { "preset", "make", path("out.qn"), "--set", "Mix=2" }, 2, "outside its range" },
        { { "preset", "make", path("out.qn"), "--from", path("damaged.qn") }, 1, "is not a Vorel preset" },
        { { "preset", "make", path("out.qn"), "--from" }, 2, "--from needs a preset file or name" },
        { { "render", path("in.wav"), path("o.wav"), "--preset", path("damaged.qn") }, 1, "is not a Vorel preset" },
        { { "render", path("in.wav"), path("o.wav"), "--preset" }, 2, "--preset needs a preset file" },
    };
    {
        // Writes a stereo 16-bit in.wav with the loop's first 1000 samples, so the render cases
        // get past reading their input and fail on the preset. The closing brace destroys the
        // writer and finishes the file before any run.
        juce::WavAudioFormat wav;
        auto stream = temp.folder.getChildFile("in.wav").createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.release(), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer(vorel::cli::makeDrumLoop(44100.0, 1), 0, 1000);
    }
    for (const auto& c : cases)
    {
        const auto result = runCli(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.joinIntoString(" ");
        EXPECT_TRUE(result.err.contains(c.message)) << c.arguments.joinIntoString(" ") << ": " << result.err;
    }
    // Failed make cases, unlike those that fail before writing, must leave out.qn absent.
    EXPECT_FALSE(temp.folder.getChildFile("out.qn").exists()) << "a failed make writes nothing";
    EXPECT_FALSE(temp.folder.getChildFile("o.wav").exists()) << "a failed render writes nothing";
}

TEST_F(PresetCli, ListShowsTheSectionsAndIdsOfAScan)
{
    // A real user preset folder is needed because list scans it.
    const auto userPresets = getUserDataFolder().getChildFile("Presets/User");
    userPresets.createDirectory();
    const auto mine = userPresets.getChildFile("Zz Mine.qn");
    ASSERT_EQ(runCli({ "preset", "make", mine.getFullPathName() }).code, 0);

    const auto result = runCli({ "preset", "list" });
    // Deleted straight after the scan, before any assertion can end the test and leave the file in
    // the user folder.
    mine.deleteFile();
    ASSERT_EQ(result.code, 0) << result.err;
    auto lines = juce::StringArray::fromLines(result.out);
    lines.removeEmptyStrings();

    const auto factory = factoryPresets();
    // With fewer lines than this, the indexed checks below would compare against missing rows.
    ASSERT_GE(lines.size(), 4 + factory.size());
    EXPECT_EQ(lines[0], "FACTORY");
    EXPECT_EQ(lines[1], "   1  NO PRESET");
    EXPECT_EQ(lines[2], "   2  INIT");
    // Root 0 (the user's) is scanned first: its preset takes id 3, the factory files follow it,
    // but the FACTORY section stays first.
    for (int i = 0; i < factory.size(); ++i)
        EXPECT_EQ(lines[3 + i], juce::String(i + 4).paddedLeft(' ', 4) + "  "
                                    + factory[i].getFileNameWithoutExtension().toUpperCase() + "\t"
                                    + factory[i].getFullPathName());
    EXPECT_EQ(lines[3 + factory.size()], "USER");
    EXPECT_EQ(lines[4 + factory.size()], "   3  ZZ MINE\t" + mine.getFullPathName());
}

// Every factory preset loads and renders through `vorel render --preset`, and does what its
// purpose says on the synthesized drum loop.
TEST_F(PresetCli, EveryFactoryPresetLoadsAndRenders)
{
    const auto presets = factoryPresets();
    // On failure, prints the folder searched, so a wrong data-folder setup shows at once.
    ASSERT_GE(presets.size(), 10) << getSharedDataFolder().getFullPathName();

    const auto input = temp.folder.getChildFile("loop.wav");
    // Two loop lengths of stereo drums, written below as 24-bit WAV.
    const auto loop = vorel::cli::makeDrumLoop(44100.0, 2);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(input.createOutputStream().release(), 44100.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer(loop, 0, loop.getNumSamples());
    }
    // The starting statistics come from the float buffer in memory, while those after come from
    // the rendered file read back.
    const auto before = vorel::cli::measure(loop);

    // Expected direction of the crest factor (peak over RMS) against the input's.
    const std::map<juce::String, int> crestDirection = {
        { "Punchy Drums", +1 }, { "Tight Snare", +1 },   { "Kick Focus", +1 },         { "Dry Tails", +1 },
        { "Blend Snap", +1 },   { "Kick Snare Cymbals", +1 }, { "Soften Attacks", -1 }, { "More Room", -1 },
        { "Parallel Glue", -1 }, { "Bright Master", -1 }, { "Soft Clip Loud", -1 },      { "Tame Cymbals", -1 },
    };

    for (const auto& preset : presets)
    {
        const auto name = preset.getFileNameWithoutExtension();
        SCOPED_TRACE(name);
        const auto output = temp.folder.getChildFile(name + ".wav");
        // --compensate is passed with every preset, so each is heard at the input's level and
        // loudness alone does not move the crest.
        const auto result = runCli({ "render", input.getFullPathName(), output.getFullPathName(), "--compensate", "--preset",
                                     preset.getFullPathName() });
        ASSERT_EQ(result.code, 0) << result.err;

        const auto after = vorel::cli::measure(readWav(output));
        EXPECT_GT(after.rms, 0.0f);
        // No factory preset may push the rendered file above 0 dBFS peak.
        EXPECT_LE(after.peakDb(), 0.0f);
        if (const auto direction = crestDirection.find(name); direction != crestDirection.end())
            EXPECT_GT((after.crestDb() - before.crestDb()) * (float) direction->second, 0.5f)
                << "crest " << before.crestDb() << " -> " << after.crestDb();
        else
            ADD_FAILURE() << "no expectation for this factory preset";
    }
}
