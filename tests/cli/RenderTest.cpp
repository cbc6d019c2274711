// `vorel render` streaming, batches, presets by name, and the command line's help and version.
#include "cli/CliTestSupport.h"
#include "cli/CommandLine.h"
#include "cli/DemoLoop.h"
#include "cli/Render.h"
#include "core/DataFolders.h"
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using Result = vorel::test::CliResult;
using vorel::test::runCli;

// Picks the format from the file's extension; an extension no registered format claims gives null.
juce::AudioFormat* formatFor(juce::AudioFormatManager& formats, const juce::File& file)
{
    return formats.findFormatForFileExtension(file.getFileExtension());
}

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // FileOutputStream opens an existing file at its end, so the old file is deleted first to
    // avoid appending to it.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        formatFor(formats, file)->createWriterFor(stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE(writer, nullptr) << file.getFileName();
    // The writer now owns the stream, as in the failed case the unique_ptr still frees it.
    stream.release();
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

// Takes channel c of the stereo loop for each channel, up to length samples. Samples past the
// loop's end stay at the zero from clear, and a length of 0 gives an empty buffer.
juce::AudioBuffer<float> loop(int channels, int length)
{
    const auto stereo = vorel::cli::makeDrumLoop(44100.0, 1);
    juce::AudioBuffer<float> buffer(channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom(c, 0, stereo, c, 0, juce::jmin(length, stereo.getNumSamples()));
    return buffer;
}

/** What `vorel render` wrote before it streamed: the whole file read into memory, rendered by
    `renderBuffer` and written in one call, with the same writer settings. */
juce::MemoryBlock renderInMemory(const juce::File& input, const vorel::cli::RenderOptions& options, const juce::File& scratch)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(input));
    const int channels = (int) reader->numChannels;
    juce::AudioBuffer<float> whole(channels, (int) reader->lengthInSamples);
    // Reads the right channel only when the file has more than one channel.
    reader->read(&whole, 0, whole.getNumSamples(), 0, true, channels > 1);

    // A new processor per call, so no parameter or filter state carries over from an earlier case.
    VorelAudioProcessor processor;
    vorel::cli::applyParameterValues(processor, options.values);
    const auto output = vorel::cli::renderBuffer(processor, whole, reader->sampleRate, options);

    // Cleared first because FileOutputStream appends to a file that exists.
    scratch.deleteFile();
    auto* format = formatFor(formats, input);
    auto stream = std::make_unique<juce::FileOutputStream>(scratch);
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), reader->sampleRate, (unsigned int) channels, (int) reader->bitsPerSample, reader->metadataValues, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples());
    // Destroying the writer finishes the file before its bytes are read back below.
    writer.reset();

    juce::MemoryBlock bytes;
    scratch.loadFileAsData(bytes);
    return bytes;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

/** A file's format and every sample it holds, as JUCE's readers decode them. */
juce::String audioOf(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Reading from a stream makes the manager try each registered format, so a file without an
    // extension, such as the scratch file, still decodes.
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file.createInputStream()));
    if (reader == nullptr)
        return "not audio";
    juce::AudioBuffer<float> samples((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&samples, 0, samples.getNumSamples(), 0, true, true);
    juce::MemoryOutputStream text;
    // The header line holds format, bit depth, a float marker, rate, channels and length. Equal
    // texts therefore mean equal formats as well as equal samples.
    text << reader->getFormatName() << " " << (int) reader->bitsPerSample << (reader->usesFloatingPointData ? " float " : " ")
         << reader->sampleRate << " " << (int) reader->numChannels << " " << reader->lengthInSamples << "\n";
    for (int c = 0; c < samples.getNumChannels(); ++c)
        text << juce::String::toHexString(samples.getReadPointer(c), samples.getNumSamples() * (int) sizeof(float), 0);
    return text.toString();
}

struct RenderCli : ::testing::Test
{
    vorel::test::TemporaryFolder temp;

    juce::File file(const juce::String& name) const { return temp.folder.getChildFile(name); }
};
} // namespace

// The streaming render writes the same samples in the same format as the whole-file render it
// replaced, whatever the format, the block size and how the blocks fall against the file's end and
// the look-ahead. (The containers' bytes differ: the whole-file render used JUCE's writers with
// their added chunks.)
TEST_F(RenderCli, StreamingWritesWhatTheWholeFileRenderWrote)
{
    struct Case
    {
        const char* name;
        int channels, length, bits, block;
        bool compensate;
    };
    // Block sizes 7, 97 and 333 do not divide the lengths, and 4096 is large against them. The
    // 100-sample and empty files check a file shorter than one block and one with no samples.
    const Case cases[] = {
        { "stereo24.wav", 2, 60000, 24, 512, true },  { "mono16.wav", 1, 50000, 16, 333, false },
        { "float.wav", 2, 40000, 32, 97, true },      { "stereo.flac", 2, 45000, 24, 4096, true },
        { "mono.aiff", 1, 30000, 16, 7, false },      { "shorter-than-latency.wav", 2, 100, 24, 64, true },
        { "empty.wav", 2, 0, 16, 512, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto input = file(c.name);
        writeAudio(input, loop(c.channels, c.length), 44100.0, c.bits);

        vorel::cli::RenderOptions options;
        // These values must stay in step with the --set arguments below. The last is given as
        // --set=Threshold=-4 to cover the option=value spelling.
        options.values = { { "Transient SB", 0.5f }, { "L/SC", 0.0f }, { "Threshold", -4.0f } };
        options.blockSize = c.block;
        options.compensate = c.compensate;
        // The reference is rendered in the input's format under an extensionless name and compared
        // by decoded content.
        renderInMemory(input, options, file("reference"));
        const auto expected = audioOf(file("reference"));

        const auto output = file(juce::String("out-") + c.name);
        juce::StringArray arguments { "render", input.getFullPathName(), output.getFullPathName(), "--block",
                                      juce::String(c.block), "--set", "Transient SB=0.5", "--set", "L/SC=0",
                                      "--set=Threshold=-4" };
        if (c.compensate)
            arguments.add("--compensate");
        const auto result = runCli(arguments);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_TRUE(audioOf(output) == expected) << "the streamed file differs from the whole-file render";
    }
}

// A batch renders every file into the folder, each the same as a single render of it, while a
// bad file, a missing one and an empty folder are reported and do not stop the others.
TEST_F(RenderCli, BatchMatchesSingleRendersAndGoesOnPastFailures)
{
    const auto inputs = file("inputs");
    inputs.createDirectory();
    // The three inputs differ in format, channel count, bit depth and rate, and c.aiff is at 48
    // kHz.
    writeAudio(inputs.getChildFile("a.wav"), loop(2, 40000), 44100.0, 24);
    writeAudio(inputs.getChildFile("b.flac"), loop(1, 30000), 44100.0, 16);
    writeAudio(inputs.getChildFile("c.aiff"), loop(2, 20000), 48000.0, 24);
    inputs.getChildFile("broken.wav").replaceWithText("not audio at all");
    // Skipped by its extension, so it is neither rendered nor counted as a failure.
    inputs.getChildFile("notes.txt").replaceWithText("not an audio file name: skipped");
    file("empty").createDirectory();

    // These settings are shared by the batch and the single renders below, so their outputs can
    // match byte for byte.
    const juce::StringArray settings { "--set", "Transient SB=-0.4", "--set", "NYC=0.2", "--compensate", "--block", "256" };
    auto batchArguments = juce::StringArray { "render", inputs.getFullPathName(), file("missing.wav").getFullPathName(),
                                              file("empty").getFullPathName(), "--out-dir",
                                              file("out").getFullPathName(), "--jobs", "2" };
    batchArguments.addArray(settings);
    const auto batch = runCli(batchArguments);

    // Any failure in a batch makes the exit code 1, even though other files rendered.
    EXPECT_EQ(batch.code, 1) << batch.err;
    EXPECT_TRUE(batch.err.contains("broken.wav FAILED: cannot read")) << batch.err;
    EXPECT_TRUE(batch.err.contains("missing.wav FAILED: input file not found")) << batch.err;
    EXPECT_TRUE(batch.err.contains("empty FAILED: no WAV, FLAC, AIFF or Ogg Vorbis files")) << batch.err;
    // Six inputs are counted: a, b, c and broken.wav from the folder, plus missing.wav and the
    // empty folder. notes.txt is not counted, and three files succeed.
    EXPECT_TRUE(batch.out.contains("rendered 3 of 6 files")) << batch.out;
    EXPECT_FALSE(file("out/broken.wav").exists());
    EXPECT_FALSE(file("out/notes.txt").exists());
    EXPECT_EQ(file("out").getNumberOfChildFiles(juce::File::findFiles, ".*"), 0) << "no temporary files left";

    file("single").createDirectory();
    for (const auto* name : { "a.wav", "b.flac", "c.aiff" })
    {
        SCOPED_TRACE(name);
        auto arguments = juce::StringArray { "render", inputs.getChildFile(name).getFullPathName(),
                                             file("single").getChildFile(name).getFullPathName() };
        arguments.addArray(settings);
        const auto single = runCli(arguments);
        ASSERT_EQ(single.code, 0) << single.err;
        ASSERT_TRUE(file("out").getChildFile(name).existsAsFile());
        // Batch and single renders must give identical files, headers included.
        EXPECT_TRUE(bytesOf(file("out").getChildFile(name)) == bytesOf(file("single").getChildFile(name)));
    }
}

TEST_F(RenderCli, BatchErrors)
{
    const auto inputs = file("inputs");
    inputs.createDirectory();
    writeAudio(inputs.getChildFile("a.wav"), loop(2, 2000), 44100.0, 16);
    file("other").createDirectory();
    writeAudio(file("other/a.wav"), loop(2, 2000), 44100.0, 16);
    const auto original = bytesOf(inputs.getChildFile("a.wav"));

    struct Case
    {
        juce::StringArray arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        { { "render", inputs.getFullPathName(), "--out-dir", inputs.getFullPathName() }, 1, "would overwrite the input" },
        { { "render", inputs.getFullPathName(), file("other/a.wav").getFullPathName(), "--out-dir", file("o1").getFullPathName() },
          1, "another input already writes" },
        { { "render", "--out-dir", file("o2").getFullPathName() }, 2, "needs at least one input" },
        { { "render", inputs.getFullPathName(), "--out-dir", file("o3").getFullPathName(), "--jobs", "0" }, 2, "--jobs needs" },
        { { "render", inputs.getFullPathName(), file("x.wav").getFullPathName(), "--jobs", "2" }, 2, "--jobs goes with --out-dir" },
        { { "render", inputs.getFullPathName(), "--out-dir" }, 2, "--out-dir needs a folder" },
        { { "render", inputs.getFullPathName(), file("x.wav").getFullPathName() }, 1, "is a folder (use --out-dir DIR)" },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.joinIntoString(" ");
        EXPECT_TRUE(result.err.contains(c.message)) << c.arguments.joinIntoString(" ") << ": " << result.err;
    }
    EXPECT_TRUE(bytesOf(inputs.getChildFile("a.wav")) == original) << "an input is never overwritten";
}

// --preset takes a preset's name as `vorel preset list` shows it: any case, a unique start, an
// exact name before a start; a start several names share, or a name in both sections, is an
// error that lists them.
TEST_F(RenderCli, PresetByName)
{
    const auto factory = getSharedDataFolder().getChildFile("Presets/Factory");
    // The cases rely on the factory presets named below, so a missing factory folder stops the
    // test here with its path.
    ASSERT_TRUE(factory.getChildFile("Kick Focus.qn").existsAsFile()) << factory.getFullPathName();
    const auto user = getUserDataFolder().getChildFile("Presets/User");
    user.createDirectory();
    // A user preset named exactly Kick, so "kick" must choose it over the factory names that
    // merely start with kick.
    ASSERT_EQ(runCli({ "preset", "make", user.getChildFile("Kick.qn").getFullPathName(), "--set", "NYC=0.4" }).code, 0);
    // A user Tight Snare beside the factory one makes that exact name appear in both sections.
    ASSERT_EQ(runCli({ "preset", "make", user.getChildFile("Tight Snare.qn").getFullPathName() }).code, 0);

    const auto input = file("in.wav");
    writeAudio(input, loop(2, 20000), 44100.0, 24);

    struct Case
    {
        const char* preset;
        // An error case leaves this as the default File, which is how the loop below tells the
        // kinds of case apart.
        juce::File expected; // the preset file the name stands for; none for an error
        const char* error;
    };
    const Case cases[] = {
        { "kick focus", factory.getChildFile("Kick Focus.qn"), "" },
        { "KICK F", factory.getChildFile("Kick Focus.qn"), "" },
        { "kick", user.getChildFile("Kick.qn"), "" },
        { "so", {}, "preset name \"so\" is ambiguous; it matches Soft Clip Loud (factory), Soften Attacks (factory)" },
        { "Kick S", factory.getChildFile("Kick Snare Cymbals.qn"), "" },
        { "tight snare", {}, "matches Tight Snare (factory), Tight Snare (user)" },
        { "no such preset", {}, "no preset file or preset named \"no such preset\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        const auto byName = runCli({ "render", input.getFullPathName(), file("by-name.wav").getFullPathName(), "--preset", c.preset });
        if (c.expected == juce::File())
        {
            // Name lookup errors exit with 2, like other argument errors.
            EXPECT_EQ(byName.code, 2);
            EXPECT_TRUE(byName.err.contains(c.error)) << byName.err;
            continue;
        }
        ASSERT_EQ(byName.code, 0) << byName.err;
        const auto byPath = runCli({ "render", input.getFullPathName(), file("by-path.wav").getFullPathName(), "--preset",
                                     c.expected.getFullPathName() });
        ASSERT_EQ(byPath.code, 0) << byPath.err;
        // Rendering by name and by the expected path must give identical bytes, which shows the
        // name resolved to that file.
        EXPECT_TRUE(bytesOf(file("by-name.wav")) == bytesOf(file("by-path.wav")));

        // preset show takes the same names and reports the file it resolved to.
        const auto shown = runCli({ "preset", "show", c.preset });
        EXPECT_TRUE(shown.out.contains("file: " + c.expected.getFullPathName())) << shown.out << shown.err;
    }
    // Removes the user presets made here so later scans of the user folder don't see them.
    user.deleteRecursively();
}

TEST(CommandLineHelp, VersionHelpAndUsageErrors)
{
    struct Case
    {
        juce::StringArray arguments;
        int code;
        // When inErr is false, standard output must start with this text; when it is true,
        // standard error must contain it.
        const char* out; // the start of standard output, or a text standard error holds
        bool inErr;
    };
    const Case cases[] = {
        { { "--version" }, 0, "vorel 1.1.7 (Vorel by Quelmar)\nbuild: ", false },
        { { "-V" }, 0, "vorel 1.1.7 (Vorel by Quelmar)\nbuild: ", false },
        { { "help" }, 0, "usage: vorel COMMAND", false },
        { { "--help" }, 0, "usage: vorel COMMAND", false },
        { { "help", "render" }, 0, "usage: vorel render IN OUT", false },
        { { "render", "--help" }, 0, "usage: vorel render IN OUT", false },
        { { "render", "in.wav", "--set", "X=1", "-h" }, 0, "usage: vorel render IN OUT", false },
        { { "help", "preset", "make" }, 0, "usage: vorel preset make OUT.qn", false },
        { { "preset", "make", "--help" }, 0, "usage: vorel preset make OUT.qn", false },
        { { "preset", "help", "show" }, 0, "usage: vorel preset show PRESET", false },
        { { "help", "params" }, 0, "usage: vorel params", false },
        { { "demo", "--help" }, 0, "usage: vorel demo", false },
        { { "screenshot", "--help" }, 0, "usage: vorel screenshot", false },
        { {}, 2, "usage: vorel COMMAND", true },
        { { "help", "frobnicate" }, 2, "vorel help: no command 'frobnicate'", true },
        { { "help", "preset", "frobnicate" }, 2, "no command 'preset frobnicate'", true },
        { { "render", "--bogus" }, 2, "vorel render: unknown option --bogus", true },
        { { "params", "extra" }, 2, "vorel params: takes no arguments", true },
        { { "demo", "a", "b" }, 2, "takes at most one folder", true },
        { { "screenshot", "--size", "x3", "out.png" }, 2, "--size is x1, x2 or x4", true },
        { { "screenshot", "--compensate", "out.png" }, 2, "unknown option --compensate", true },
        { { "render", "--compensate=yes", "a", "b" }, 2, "--compensate takes no value", true },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli(c.arguments);
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        EXPECT_EQ(result.code, c.code) << result.err;
        if (c.inErr)
            EXPECT_TRUE(result.err.contains(c.out)) << result.err;
        else
            EXPECT_TRUE(result.out.startsWith(c.out)) << result.out;
    }
}

// The demo shows what the product does: the crest factor rises with the attacks up and falls
// with them down, and neither render reaches full scale.
TEST_F(RenderCli, DemoShowsAttackUpAndDown)
{
    // The demo writes its three files into the given folder, and the test reads them from there.
    const auto result = runCli({ "demo", temp.folder.getFullPathName() });
    ASSERT_EQ(result.code, 0) << result.err;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto statsOf = [&](const char* name)
    {
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file(name)));
        EXPECT_NE(reader, nullptr) << name;
        // Reads two channels, so the demo's files are taken to be stereo.
        juce::AudioBuffer<float> buffer(2, (int) reader->lengthInSamples);
        reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return vorel::cli::measure(buffer);
    };
    const auto original = statsOf("drum-loop.wav");
    const auto up = statsOf("drum-loop-attack-up.wav");
    const auto down = statsOf("drum-loop-attack-down.wav");
    // A margin of 1 dB either way keeps small changes from passing as an attack up or down.
    EXPECT_GT(up.crestDb(), original.crestDb() + 1.0f);
    EXPECT_LT(down.crestDb(), original.crestDb() - 1.0f);
    // Both renders must peak below -0.5 dBFS, that is, short of full scale.
    EXPECT_LT(up.peakDb(), -0.5f);
    EXPECT_LT(down.peakDb(), -0.5f);
    EXPECT_TRUE(result.out.contains("attack up")) << result.out;
    EXPECT_TRUE(result.out.contains("attack down")) << result.out;
}
