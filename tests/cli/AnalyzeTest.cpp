// `vorel analyze` against the cases of the EBU loudness test sets that can be synthesised (steady
// 1 kHz sines, gated sequences, loudness range steps, a sine whose peaks fall between samples),
// and the figures `vorel render` prints and reports.
#include "cli/CliTestSupport.h"
#include "cli/DemoLoop.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vorel::test::runCli;

struct Segment
{
    double dbfs;
    double seconds;
};

/** A stereo 1 kHz sine at 48 kHz through the segments' levels (the same on both channels), as a
    32-bit float WAV. */
void writeSine(const juce::File& file, std::initializer_list<Segment> segments, double frequency = 1000.0,
               double phase = 0.0)
{
    // Every case is written at 48 kHz, and each segment's length is rounded to whole samples: the
    // 20.1 s segment of gated-5 becomes 964800 samples.
    const double rate = 48000.0;
    // Uses the same rounding as the write loop below, so the buffer holds exactly the samples the
    // segments fill.
    int total = 0;
    for (const auto& s : segments)
        total += (int) std::lround(s.seconds * rate);
    juce::AudioBuffer<float> buffer(2, total);
    int position = 0;
    for (const auto& s : segments)
    {
        const int length = (int) std::lround(s.seconds * rate);
        // The level is the sine's amplitude in dB below full scale, so -23 gives a gain of about
        // 0.0708. Any level at or below -200 gives exactly 0, which is how the silence test gets
        // digital silence from -1000.
        const double gain = s.dbfs <= -200.0 ? 0.0 : std::pow(10.0, s.dbfs / 20.0);
        for (int i = 0; i < length; ++i, ++position)
        {
            // The position runs through the whole file and is never reset per segment, so the sine
            // keeps its phase across level steps. For between-samples, 12000 Hz at 48000 Hz
            // advances pi/2 per sample. Starting at pi/4, every sample is ±sin(pi/4), about 0.707
            // of the amplitude, which is 3.01 dB below the true peak.
            const auto value = (float) (gain * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * position / rate + phase));
            buffer.setSample(0, position, value);
            buffer.setSample(1, position, value);
        }
    }
    // The stream is created before the writer is made from it.
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));
    ASSERT_NE(writer, nullptr);
    // The stream is released only after the writer exists, since the writer then owns it. If the
    // assertion fails, it returns from the function and the unique_ptr still deletes the stream.
    stream.release();
    // The WAV header is completed when the writer is destroyed at the end of this function.
    writer->writeFromAudioSampleBuffer(buffer, 0, total);
}

// Reads one numeric figure from an analysis object. A missing property, or a JSON null (parsed as
// void), gives -HUGE_VAL, so an absent figure fails EXPECT_NEAR instead of passing as 0.
double figure(const juce::var& object, const char* name)
{
    const auto value = object.getProperty(name, juce::var());
    return value.isVoid() ? -HUGE_VAL : (double) value;
}
} // namespace

TEST(Analyze, EbuTestCases)
{
    vorel::test::TemporaryFolder temp;
    struct Case
    {
        const char* name;
        std::initializer_list<Segment> segments;
        // These are the expected figures. A NaN (the "any" below) means the case is not checked
        // for that figure.
        double lufs, lu, dbtp; // NaN where the case does not set a figure
        double frequency = 1000.0, phase = 0.0;
    };
    // A NaN never equals anything, so the loop below has to test these with std::isnan.
    const double any = std::nan("");
    const Case cases[] = {
        // Tech 3341 cases 1 to 5: integrated loudness.
        { "sine-23", { { -23.0, 20.0 } }, -23.0, any, any },
        { "sine-33", { { -33.0, 20.0 } }, -33.0, any, any },
        { "gated-3", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0, any, any },
        { "gated-4", { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, -23.0, any, any },
        { "gated-5", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0, any, any },
        // Tech 3342 cases 1 and 2: loudness range.
        { "range-10", { { -20.0, 20.0 }, { -30.0, 20.0 } }, any, 10.0, any },
        { "range-5", { { -20.0, 20.0 }, { -15.0, 20.0 } }, any, 5.0, any },
        // A quarter-rate sine at 45 degrees: its samples are 3 dB below its true peak.
        { "between-samples", { { -6.0, 5.0 } }, any, any, -6.0, 12000.0, juce::MathConstants<double>::pi / 4.0 },
    };

    // All cases go to a single run, so the JSON array must keep the argument order. Index i of the
    // output then belongs to cases[i].
    juce::StringArray arguments { "analyze", "--json" };
    for (const auto& c : cases)
    {
        const auto file = temp.folder.getChildFile(juce::String(c.name) + ".wav");
        writeSine(file, c.segments, c.frequency, c.phase);
        arguments.add(file.getFullPathName());
    }
    const auto result = runCli(arguments);
    ASSERT_EQ(result.code, 0) << result.err;
    const auto parsed = juce::JSON::parse(result.out);
    ASSERT_TRUE(parsed.isArray()) << result.out;
    // A file dropped or duplicated in the output would shift every later index, so the count is
    // checked before any figure.
    ASSERT_EQ(parsed.size(), (int) std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        const auto& entry = parsed[(int) i];
        // Only the figures a case sets are compared, each within 0.1.
        if (! std::isnan(c.lufs))
        {
            EXPECT_NEAR(figure(entry, "integrated_lufs"), c.lufs, 0.1) << c.name;
        }
        if (! std::isnan(c.lu))
        {
            EXPECT_NEAR(figure(entry, "loudness_range_lu"), c.lu, 0.1) << c.name;
        }
        if (! std::isnan(c.dbtp))
        {
            EXPECT_NEAR(figure(entry, "true_peak_dbtp"), c.dbtp, 0.1) << c.name;
            // Sample peak is checked only where a true peak is expected, which is the
            // between-samples case, whose samples sit 3.01 dB under the peak.
            EXPECT_NEAR(figure(entry, "sample_peak_dbfs"), c.dbtp - 3.01, 0.1) << c.name;
        }
    }
    // A steady sine: peak over RMS is 3.01 dB.
    EXPECT_NEAR(figure(parsed[0], "crest_db"), 3.01, 0.01);
    // parsed[0] is sine-23. At 48 samples per period, sample 12 lands exactly on the crest, so the
    // sample peak equals the -23 dBFS amplitude. A steady sine's crest factor is 20·log10(√2), or
    // 3.01 dB.
    EXPECT_NEAR(figure(parsed[0], "sample_peak_dbfs"), -23.0, 0.01);
}

TEST(Analyze, SilenceErrorsAndTheTable)
{
    vorel::test::TemporaryFolder temp;
    const auto silent = temp.folder.getChildFile("silent.wav");
    // A level of -1000 is below the -200 threshold in writeSine, so every sample is exactly 0.
    writeSine(silent, { { -1000.0, 1.0 } }); // digital silence
    const auto sine = temp.folder.getChildFile("sine.wav");
    writeSine(sine, { { -23.0, 5.0 } });

    // Silence has no loudness or peak: null in JSON, -inf in the table.
    auto result = runCli({ "analyze", "--json", silent.getFullPathName() });
    ASSERT_EQ(result.code, 0) << result.err;
    const auto parsed = juce::JSON::parse(result.out);
    ASSERT_EQ(parsed.size(), 1);
    // The default of 0 is not void, so these checks pass only when the key is present with a null
    // value. A missing key would fail them.
    EXPECT_TRUE(parsed[0].getProperty("integrated_lufs", 0).isVoid());
    EXPECT_TRUE(parsed[0].getProperty("true_peak_dbtp", 0).isVoid());

    // A file that fails is named on standard error; the others are still measured.
    result = runCli({ "analyze", sine.getFullPathName(), temp.folder.getChildFile("missing.wav").getFullPathName(), silent.getFullPathName() });
    // Exit code 1 means at least one file failed. The other files are still printed.
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.err.contains("missing.wav")) << result.err;
    auto lines = juce::StringArray::fromLines(result.out);
    lines.removeEmptyStrings();
    // The output has a first line, then one row per file measured (sine, then silent, in argument
    // order). The missing file gets no row.
    ASSERT_EQ(lines.size(), 3) << result.out;
    EXPECT_TRUE(lines[1].contains("-23.0") && lines[1].endsWith("sine.wav")) << lines[1];
    EXPECT_TRUE(lines[2].contains("-inf")) << lines[2];

    // With no file at all the code is 2, which is distinct from the 1 that a failing file gives.
    EXPECT_EQ(runCli({ "analyze" }).code, 2);
}

TEST(Analyze, RenderReportsTheSameFigures)
{
    vorel::test::TemporaryFolder temp;
    const auto input = temp.folder.getChildFile("in.wav");
    writeSine(input, { { -23.0, 5.0 } });
    const auto output = temp.folder.getChildFile("out.wav");
    const auto report = temp.folder.getChildFile("report.json");

    // --report writes a JSON array with input and output figures for each rendered file.
    const auto rendered = runCli({ "render", input.getFullPathName(), output.getFullPathName(), "--set", "Bypass=0",
                                   "--compensate", "--report", report.getFullPathName() });
    ASSERT_EQ(rendered.code, 0) << rendered.err;
    EXPECT_TRUE(rendered.out.contains(" LUFS  range ") && rendered.out.contains(" dBTP")) << rendered.out;

    const auto entries = juce::JSON::parse(report);
    ASSERT_EQ(entries.size(), 1) << report.loadFileAsString();
    const auto analyzed = juce::JSON::parse(runCli({ "analyze", "--json", output.getFullPathName() }).out);
    ASSERT_EQ(analyzed.size(), 1);
    // Each output figure in the report must match, within 0.01, what analyze measures on the file
    // that render wrote.
    for (const auto* name : { "integrated_lufs", "loudness_range_lu", "true_peak_dbtp", "sample_peak_dbfs" })
        EXPECT_NEAR(figure(entries[0].getProperty("output_figures", {}), name), figure(analyzed[0], name), 0.01) << name;
    // The input figure must match the -23 dBFS sine that writeSine generated.
    EXPECT_NEAR(figure(entries[0].getProperty("input_figures", {}), "integrated_lufs"), -23.0, 0.1);
}
