// `vorel screenshot` with the real editor: its options (preset, values, slot, input file, length,
// level matching, hovered control) and the errors for bad ones. Needs a display (xvfb-run).

#include "cli/CliTestSupport.h"
#include "cli/DemoLoop.h"
#include "cli/PresetCommands.h"
#include "cli/Screenshot.h"
#include "core/VorelAudioProcessor.h"
#include "gui/layout/Layout.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
using vorel::test::runCli;

// Gives each test a temporary folder holding a stereo 24-bit, 48 kHz WAV of the drum loop and a
// text file that is not audio, for the --input cases.
struct ScreenshotCommand : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    // Members are set up in the order they are declared, so temp must stay above these two paths,
    // which are built from its folder.
    juce::File drums = temp.folder.getChildFile("drums.wav");
    juce::File text = temp.folder.getChildFile("notes.txt");

    void SetUp() override
    {
        // The stream goes to the writer only if createWriterFor succeeds. Until release, the
        // unique_ptr still deletes it when the ASSERT below fails.
        auto stream = std::make_unique<juce::FileOutputStream>(drums);
        juce::WavAudioFormat wav;
        const auto loop = vorel::cli::makeDrumLoop(48000.0, 1);
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release();
        // The writer is destroyed at the end of SetUp, which finishes the WAV file before any test
        // reads it.
        writer->writeFromAudioSampleBuffer(loop, 0, loop.getNumSamples());
        text.replaceWithText("not audio");
    }
};
} // namespace

TEST_F(ScreenshotCommand, EditorOptionsWriteThePictureAndBadOnesSayWhy)
{
    // arguments leave out "screenshot" and the output path, which the loop adds. width and height
    // matter only when code is 0.
    struct Case
    {
        juce::StringArray arguments;
        int code;
        const char* errorText; // in the error output; empty for a picture written
        int width = 0, height = 0;
    };
    const auto wav = drums.getFullPathName(), notAudio = text.getFullPathName();
    // Bad options exit with 2 and input file problems with 1. "--size x2" gives 1431×870, which is
    // 1.5 times the default 954×580.
    const Case cases[] = {
        { { "--state", "singleBand", "--seconds", "0.5" }, 0, "", 954, 580 },
        { { "--state", "multiBand_1", "--preset", "punchy", "--set", "Threshold=-6", "--set", "True Peak=1", "--slot", "B",
            "--match", "--hover", "Transient MB 2", "--seconds", "0.5" },
          0, "", 954, 580 },
        { { "--state", "singleBand", "--input", wav, "--seconds", "2", "--hover", "Mix" }, 0, "", 954, 580 },
        { { "--size", "x2", "--state", "options", "--seconds", "0" }, 0, "", 1431, 870 },
        { { "--state", "singleBand", "--preset", "no such preset" }, 2, "no preset file or preset named \"no such preset\"" },
        { { "--state", "singleBand", "--set", "Threshold=3" }, 2, "outside its range" },
        { { "--state", "singleBand", "--set", "Bogus=1" }, 2, "unknown parameter \"Bogus\"" },
        { { "--state", "singleBand", "--set", "Threshold" }, 2, "--set needs ID=VALUE" },
        { { "--state", "singleBand", "--slot", "C" }, 2, "--slot is A or B, not \"C\"" },
        { { "--state", "singleBand", "--seconds", "61" }, 2, "--seconds needs a number of seconds from 0 to 60" },
        { { "--state", "singleBand", "--seconds", "-1" }, 2, "--seconds needs a number of seconds from 0 to 60" },
        { { "--state", "singleBand", "--seconds", "soon" }, 2, "--seconds needs a number of seconds from 0 to 60" },
        { { "--state", "singleBand", "--hover", "Bogus" }, 2, "--hover: unknown parameter \"Bogus\"" },
        { { "--state", "singleBand", "--hover", "Transient MB 2", "--seconds", "0" }, 2,
          "--hover: no knob or slider of \"Transient MB 2\" shows in state singleBand" },
        { { "--state", "multiBand_1", "--hover", "Transient SB", "--seconds", "0" }, 2,
          "--hover: no knob or slider of \"Transient SB\" shows in state multiBand_1" },
        { { "--state", "singleBand", "--input", temp.folder.getChildFile("missing.wav").getFullPathName() }, 1, "input file not found" },
        { { "--state", "singleBand", "--input", notAudio }, 1, "notes.txt" },
        { { "--match" }, 2, "--match needs --state" },
        { { "--hover", "Mix" }, 2, "--hover needs --state" },
    };
    // Numbers the output files, so each case writes its own PNG and the exists check never sees a
    // file left by an earlier case.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        const auto png = temp.folder.getChildFile("shot" + juce::String(n++) + ".png");
        auto arguments = c.arguments;
        arguments.insert(0, "screenshot");
        arguments.add(png.getFullPathName());
        const auto result = runCli(arguments);
        EXPECT_EQ(result.code, c.code) << result.err;
        if (c.code != 0)
        {
            EXPECT_TRUE(result.err.contains(c.errorText)) << result.err;
            // The path is new for each case, so an existing file here can only come from this run.
            EXPECT_FALSE(png.exists()) << "nothing is written for a bad command line";
            continue;
        }
        // Reads the written PNG back, so its size can be checked against the case.
        const auto image = juce::ImageFileFormat::loadFrom(png);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
    }
}

// What the options do to the editor: the preset picked from the list (its name shown, marked as
// changed by the values), B active with A keeping the preset, level matching on and measuring,
// and the hovered control's bubble drawn beside it.
TEST(ScreenshotPicture, ShowsThePresetTheSlotTheMatchAndTheHoveredValue)
{
    // Every option is the same on each call except hover. Comparing two renders therefore isolates
    // the bubble.
    const auto render = [](const juce::String& hover, VorelAudioProcessor& processor) {
        vorel::cli::EditorPicture picture;
        picture.preset = vorel::cli::findPreset(processor, "Punchy Drums").file;
        picture.values = { { "Threshold", -9.0f } };
        picture.slot = 'B';
        picture.levelMatch = true;
        picture.seconds = 4.0;
        picture.hover = hover;
        juce::String error;
        auto image = vorel::cli::renderEditor(processor, picture, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return image;
    };

    // Each render gets its own processor, so preset, slot and level-match state from one cannot
    // carry into the other.
    VorelAudioProcessor hovered;
    const auto withBubble = render("Mix", hovered);
    ASSERT_TRUE(withBubble.isValid());
    auto services = hovered.getServices();
    EXPECT_EQ(services->presets->getPresetName(), "Punchy Drums");
    EXPECT_EQ(services->compare->getActive(), 'B');
    EXPECT_NEAR(vorel::test::getParameter(hovered, "Threshold"), -9.0f, 1.0e-3f);
    // getOther is the stored state of the inactive slot. A valid tree means A kept its own
    // settings while B was changed.
    const auto slotA = services->compare->getOther();
    ASSERT_TRUE(slotA.isValid()) << "A keeps the preset, B has the change";
    EXPECT_TRUE(hovered.getLevelMatch().isEnabled());
    // Four seconds of the loop pass through the effect, so level matching has measured a gain more
    // than 0.5 dB from zero.
    EXPECT_GT(std::abs(hovered.getLevelMatch().getGainDecibels()), 0.5f) << "the loop is louder or softer after the effect";

    VorelAudioProcessor plain;
    const auto withoutBubble = render({}, plain);
    ASSERT_TRUE(withoutBubble.isValid());
    // The bubble of MIX (at the window's bottom edge) shows above the knob; the rest is alike.
    const auto mix = gui::layout::find("dryWetGlobal_DryWetValue")->bounds.at("x1");
    // A 40-pixel strip just above the MIX value. The knob sits at the bottom edge of the window,
    // so the bubble has to appear above it.
    const juce::Rectangle<int> above(mix.x, mix.y - 40, mix.width, 40);
    int differing = 0;
    for (int y = above.getY(); y < above.getBottom(); ++y)
        for (int x = above.getX(); x < above.getRight(); ++x)
            differing += withBubble.getPixelAt(x, y) != withoutBubble.getPixelAt(x, y) ? 1 : 0;
    // More than 200 differing pixels in the strip means the bubble was drawn there.
    EXPECT_GT(differing, 200) << "pixels above MIX that the bubble changed";
}
