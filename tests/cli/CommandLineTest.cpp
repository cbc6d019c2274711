/*
 * Runs the command line in-process through vorel::cli::run and checks the parameter listing,
 * render error messages, name and preset spellings, quiet and progress output, and the format of
 * rendered files. Each run gets fresh string streams, so a Result holds only that run's exit code,
 * standard output and standard error. CliFixture makes a temporary folder before each test and
 * writes in.wav there: the drum loop from makeDrumLoop(44100.0, 1), as a 24-bit WAV at 44.1 kHz.
 * out.wav names a render target beside it. Tests check exit codes, substrings of the captured
 * text, and the written files read back through JUCE's readers.
 */
#include "cli/CommandLine.h"
#include "cli/DemoLoop.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Uses std::string rather than juce::String so tests can call find and std::count on the captured
// text.
struct Result
{
    int code;
    std::string out, err;
};

Result runCli(juce::StringArray arguments)
{
    std::ostringstream out, err;
    const int code = vorel::cli::run(arguments, out, err);
    return { code, out.str(), err.str() };
}

// ASSERT_NE can only return from a void function, so a failed writer ends this helper early and
// the calling test goes on.
void writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    // Once createWriterFor succeeds, the writer owns the stream. The unique_ptr keeps it only
    // until then, so a failed call still frees the stream and a successful one is not deleted
    // twice.
    stream.release();
    // The writer finishes the WAV header when its unique_ptr destroys it as the function returns.
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

struct CliFixture : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    // Members are initialised in declaration order, so temp exists before input and output ask for
    // its folder.
    juce::File input = temp.folder.getChildFile("in.wav");
    juce::File output = temp.folder.getChildFile("out.wav");

    void SetUp() override
    {
        writeWav(input, vorel::cli::makeDrumLoop(44100.0, 1), 44100.0, 24);
    }
};
} // namespace

TEST(CommandLine, ParamsListsTheCatalogueInOrder)
{
    // Rows are tab-separated: id, name, range, default and a yes/no column. The header is row 0,
    // so parameter n is row n and 31 parameters give 32 lines.
    const auto result = runCli({ "params" });
    ASSERT_EQ(result.code, 0) << result.err;
    auto lines = juce::StringArray::fromLines(juce::String(result.out));
    // Drops the empty element a trailing newline leaves, so the count is of real rows only.
    lines.removeEmptyStrings();
    ASSERT_EQ(lines.size(), 32); // header + 31
    EXPECT_TRUE(lines[1].startsWith("Bypass\tBypass\t"));
    // Row 19 has an id that differs from its name, so the first two columns are not always equal.
    EXPECT_TRUE(lines[19].startsWith("Length MB 1\tTail MB 1\t"));
    EXPECT_TRUE(lines[29].startsWith("Output Gain\tOutput Gain\t-40..15\t0 (0.00 dB)\tyes"));
    EXPECT_TRUE(lines[5].endsWith("\tno")) << lines[5];
    // Oversampling's range is a list of factors, not a min..max span, and its default shows the
    // text for factor 1.
    EXPECT_TRUE(lines[30].startsWith("Oversampling\tOversampling\t1|2|4|8 (factor)\t1 (Off)\tyes")) << lines[30];
    EXPECT_TRUE(lines[31].startsWith("True Peak\tTrue Peak\t0..1 (switch)\t0 (Off)\tyes")) << lines[31];
}

TEST_F(CliFixture, RenderErrors)
{
    // The output already holds text, so the last check can prove that no failing case overwrote or
    // truncated it.
    output.replaceWithText("precious");
    const auto textFile = temp.folder.getChildFile("notes.wav");
    // The .wav extension is not enough: unreadable content must give "cannot read" rather than a
    // crash or an empty render.
    textFile.replaceWithText("this is not audio");
    const auto linkToInput = temp.folder.getChildFile("link-to-input.wav");
    // A symbolic link to the input must also be refused as output, so the same-file check has to
    // look past the path text. The true argument replaces any existing link.
    ASSERT_TRUE(input.createSymbolicLink(linkToInput, true));

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Each case must fail with a nonzero code and a message holding the given text. The Loudness
    // case also checks that the error goes on to list the valid ids, starting with Bypass.
    const Case cases[] = {
        { { "render", temp.folder.getChildFile("missing.wav").getFullPathName(), output.getFullPathName() }, "input file not found" },
        { { "render", textFile.getFullPathName(), output.getFullPathName() }, "cannot read" },
        { { "render", input.getFullPathName(), output.getFullPathName(), "--set", "Loudness=1" }, "unknown parameter \"Loudness\" (neither an id nor a name); valid ids are: \"Bypass\"" },
        { { "render", input.getFullPathName(), output.getFullPathName(), "--set", "Mix=1.5" }, "outside its range" },
        { { "render", input.getFullPathName(), output.getFullPathName(), "--set", "Mix=abc" }, "is not a number" },
        { { "render", input.getFullPathName(), output.getFullPathName(), "--set" }, "--set needs ID=VALUE" },
        { { "render", input.getFullPathName(), output.getFullPathName(), "--block", "0" }, "--block needs" },
        { { "render", input.getFullPathName(), input.getFullPathName() }, "must not be the input" },
        { { "render", input.getFullPathName(), linkToInput.getFullPathName() }, "must not be the input" },
        { { "render", input.getFullPathName() }, "needs an input and an output" },
        { { "frobnicate" }, "unknown command" },
    };

    for (const auto& c : cases)
    {
        const auto result = runCli(c.arguments);
        EXPECT_NE(result.code, 0) << c.arguments.joinIntoString(" ");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Every error message ends with a newline, so it stands as whole line(s) on standard
        // error.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n') >= 1, true);
    }
    EXPECT_EQ(output.loadFileAsString(), juce::String("precious")) << "a failed render leaves the existing file alone";
}

// A parameter by its name, the built-in Init preset by name, help about help, quiet and
// progress lines: each as the usual spellings of a Unix tool expect.
TEST_F(CliFixture, NamesInitHelpAndOutputConventions)
{
    // Renders into a named file in the temporary folder and returns the run's Result with the
    // file's bytes. If no file was written, the bytes are empty.
    auto render = [this](const juce::String& name, juce::StringArray extra)
    {
        const auto file = temp.folder.getChildFile(name);
        juce::StringArray arguments { "render", input.getFullPathName(), file.getFullPathName() };
        arguments.addArray(extra);
        auto result = runCli(arguments);
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return std::make_pair(result, bytes);
    };
    // Length SB and Mix are set by id here; the next line sets the same parameters by name (Tail
    // SB) and in lower case (mix).
    const auto [byId, idBytes] = render("id.wav", { "--set", "Length SB=-0.6", "--set", "Mix=0.7" });
    const auto [byName, nameBytes] = render("name.wav", { "--set", "Tail SB=-0.6", "--set", "mix=0.7" });
    ASSERT_EQ(byId.code, 0) << byId.err;
    ASSERT_EQ(byName.code, 0) << byName.err;
    // Compares whole files byte for byte, headers included, so the two spellings must produce
    // identical output.
    EXPECT_TRUE(idBytes == nameBytes) << "a name sets the same parameter as its id";

    // Init is every default: the same as no preset at all. Quiet prints nothing.
    const auto [plain, plainBytes] = render("plain.wav", {});
    // The preset is named in lower case, and -q must leave both streams empty while the file is
    // still written.
    const auto [init, initBytes] = render("init.wav", { "--preset", "init", "-q" });
    ASSERT_EQ(init.code, 0) << init.err;
    EXPECT_TRUE(plainBytes == initBytes);
    EXPECT_TRUE(init.out.empty() && init.err.empty()) << init.out << init.err;
    // Without -q, a normal render reports on standard output with a line containing "wrote".
    EXPECT_NE(plain.out.find("wrote"), std::string::npos);

    // Progress lines when standard error is not a terminal (as here), only when asked.
    const auto [progress, progressBytes] = render("progress.wav", { "--progress" });
    // A finished run with --progress reports 100% on standard error.
    EXPECT_NE(progress.err.find("vorel render: 100%"), std::string::npos) << progress.err;
    EXPECT_EQ(plain.err.find('%'), std::string::npos) << plain.err;

    // Asking help about its own flags, or about analyze, still prints a usage text and exits 0.
    for (const auto& arguments : { juce::StringArray { "help", "--help" }, juce::StringArray { "help", "-h" }, juce::StringArray { "help", "analyze" } })
    {
        const auto help = runCli(arguments);
        EXPECT_EQ(help.code, 0) << arguments.joinIntoString(" ") << ": " << help.err;
        EXPECT_NE(help.out.find("usage: vorel"), std::string::npos);
    }
    // The built-in preset is also found by show when its name is given in upper case.
    const auto show = runCli({ "preset", "show", "INIT" });
    ASSERT_EQ(show.code, 0) << show.err;
    EXPECT_NE(show.out.find("name: Init"), std::string::npos) << show.out;
}

TEST_F(CliFixture, RenderKeepsFormatLengthAndRate)
{
    // A block size of 333 does not divide the loop evenly, so the last block is a partial one.
    const auto result = runCli({ "render", input.getFullPathName(), output.getFullPathName(), "--set", "Transient SB=0.5",
                                 "--block", "333" });
    ASSERT_EQ(result.code, 0) << result.err;
    // A successful render prints a summary that includes the crest factor.
    EXPECT_NE(result.out.find("crest"), std::string::npos);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> in(formats.createReaderFor(input));
    std::unique_ptr<juce::AudioFormatReader> out(formats.createReaderFor(output));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getFormatName(), in->getFormatName());
    EXPECT_EQ(out->lengthInSamples, in->lengthInSamples);
    EXPECT_EQ(out->sampleRate, in->sampleRate);
    EXPECT_EQ(out->bitsPerSample, in->bitsPerSample);
    EXPECT_EQ(out->numChannels, in->numChannels);
    // No stray temporary files are left beside the output.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    // The wildcard ".*" matches dot-named files, so any hidden temporary file left by the render
    // would be counted here.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, ".*"), 0);
}

TEST_F(CliFixture, CompensatedBypassedRenderReturnsTheInput)
{
    // --compensate with Bypass=0 must give back the input, which also requires that the output is
    // not shifted in time against it.
    const auto result = runCli({ "render", input.getFullPathName(), output.getFullPathName(), "--set", "Bypass=0", "--compensate" });
    ASSERT_EQ(result.code, 0) << result.err;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> in(formats.createReaderFor(input));
    std::unique_ptr<juce::AudioFormatReader> out(formats.createReaderFor(output));
    // Both buffers are read as two channels. Each is sized from its own file, and the loop below
    // runs over the input's length.
    juce::AudioBuffer<float> a(2, (int) in->lengthInSamples), b(2, (int) out->lengthInSamples);
    in->read(&a, 0, a.getNumSamples(), 0, true, true);
    out->read(&b, 0, b.getNumSamples(), 0, true, true);
    // Checks every 97th sample of both channels rather than every sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); i += 97)
            ASSERT_NEAR(a.getSample(c, i), b.getSample(c, i), 3.0e-7f) << i; // one 24-bit step
}
