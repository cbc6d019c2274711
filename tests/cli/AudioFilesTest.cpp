// `vorel render` as a Unix tool: what it writes to files, links, pipes and standard output, which
// inputs it refuses, the formats and bit depths it writes, and what an interrupted run leaves.
// Outputs that involve the program's own standard streams or signals run the real program.
#include "cli/AudioFiles.h"
#include "cli/CliTestSupport.h"
#include "cli/DemoLoop.h"
#include "core/DataFolders.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using vorel::test::runCli;

/** Writes a WAV, FLAC or AIFF file (by extension) of the drum loop with JUCE's writers. */
void writeLoop(const juce::File& file, int bits, double seconds = 1.0, const juce::StringPairArray& metadata = {}, int quality = 0)
{
    // Every loop file is 44.1 kHz stereo. One second truncates to 44100 samples, the length the
    // tests below expect.
    const double rate = 44100.0;
    const auto loop = vorel::cli::makeDrumLoop(rate, 1);
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer(2, length);
    // The loop is tiled across the buffer. Each pass copies one loop length, and the last copy is
    // cut to the samples left (length - start). Both of the loop's channels are copied, so the
    // loop needs at least two.
    for (int start = 0; start < length; start += loop.getNumSamples())
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, start, loop, c, 0, juce::jmin(loop.getNumSamples(), length - start));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // JUCE's FileOutputStream appends to an existing file, so a previous file is deleted first to
    // start from empty.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(formats.findFormatForFileExtension(file.getFileExtension())
                                                        ->createWriterFor(stream.get(), rate, 2, bits, metadata, quality));
    ASSERT_NE(writer, nullptr) << file.getFileName();
    stream.release();
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

std::unique_ptr<juce::AudioFormatReader> readerFor(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The result is null when none of the basic formats can read the file. Callers assert on that
    // before using it.
    return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(file));
}

/** The ids of a RIFF file's chunks, in order. */
juce::StringArray wavChunkIds(const juce::MemoryBlock& bytes)
{
    juce::StringArray ids;
    const auto* data = static_cast<const char*>(bytes.getData());
    // Skips the 12-byte RIFF header: "RIFF", a 4-byte size and the form type.
    size_t position = 12;
    while (position + 8 <= bytes.getSize())
    {
        const juce::String id(data + position, 4);
        ids.add(id);
        juce::uint32 size;
        // The chunk size is copied raw, so it is read as little-endian (WAV's byte order) only on
        // a little-endian host.
        std::memcpy(&size, data + position + 4, 4);
        // Stops at the data chunk, so any chunks that follow the audio are not listed.
        if (id == "data")
            break;
        // Each chunk has an 8-byte header and is padded to an even size: a chunk of 3 bytes moves
        // the position on by 8 + 3 + 1 = 12.
        position += 8 + size + (size & 1);
    }
    return ids;
}

/** Names in a folder, hidden ones included. */
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(file.getFileName());
    // Sorted case-sensitively, so comparisons against fixed lists do not depend on the order the
    // directory lists them.
    names.sort(false);
    return names;
}

/** The command-line program, run as a child process with standard output into a pipe. */
struct Child
{
    pid_t pid = -1;
    int stdoutPipe = -1;

    Child(const juce::StringArray& arguments, const juce::File& tmpdir, const juce::File& stdinFile = {})
    {
        int fds[2];
        // If the pipe cannot be made, no process is started and both fields stay -1.
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        // In the child, standard output is pointed at the pipe's write end and both original ends
        // are closed. That way the parent sees end-of-file only once the program closes its
        // standard output.
        if (pid == 0)
        {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            // A default File means the child keeps the test's own standard input.
            if (stdinFile != juce::File())
            {
                const int in = ::open(stdinFile.getFullPathName().toRawUTF8(), O_RDONLY);
                ::dup2(in, STDIN_FILENO);
            }
            ::setenv("TMPDIR", tmpdir.getFullPathName().toRawUTF8(), 1);
            // VOREL_CLI_PROGRAM is both the path passed to execv and the program's argv[0].
            std::vector<std::string> strings { VOREL_CLI_PROGRAM };
            for (const auto& argument : arguments)
                strings.push_back(argument.toStdString());
            std::vector<char*> argv;
            for (auto& s : strings)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        stdoutPipe = fds[0];
    }

    /** Everything it writes to standard output, until it closes it. */
    juce::MemoryBlock readAll()
    {
        juce::MemoryBlock bytes;
        char buffer[65536];
        // Reads until read() returns 0 (end-of-file) or -1 (an error).
        for (ssize_t got; (got = ::read(stdoutPipe, buffer, sizeof(buffer))) > 0;)
            bytes.append(buffer, (size_t) got);
        return bytes;
    }

    /** The exit code (128 + the signal's number when a signal ended it). */
    int wait()
    {
        // The read end is closed before waiting. A child still writing to standard output then
        // gets a broken pipe instead of blocking on a full pipe forever.
        if (stdoutPipe >= 0)
            ::close(stdoutPipe);
        stdoutPipe = -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // For example, a child ended by SIGTERM (15) gives 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// Each test gets a fresh temporary folder holding a one-second 24-bit stereo WAV input, an empty
// output folder and an empty folder used as the program's TMPDIR.
struct RenderFiles : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    juce::File input = temp.folder.getChildFile("in.wav");
    juce::File outDir = temp.folder.getChildFile("out");
    juce::File tmpdir = temp.folder.getChildFile("tmp");

    void SetUp() override
    {
        writeLoop(input, 24);
        outDir.createDirectory();
        tmpdir.createDirectory();
    }
};
} // namespace

TEST_F(RenderFiles, OutputsOfEveryKind)
{
    // A regular file is replaced with its permissions kept; a new name is made; a link to a file
    // keeps being a link and its target gets the result.
    {
        const auto existing = outDir.getChildFile("existing.wav");
        existing.replaceWithText("old");
        ::chmod(existing.getFullPathName().toRawUTF8(), 0640);
        const auto target = outDir.getChildFile("target.wav");
        target.replaceWithText("old");
        const auto link = outDir.getChildFile("link.wav");
        // This makes link.wav a symbolic link to target.wav, replacing anything already there.
        ASSERT_TRUE(target.createSymbolicLink(link, true));

        for (const auto& name : { "existing.wav", "new.wav", "link.wav" })
        {
            const auto result = runCli({ "render", input.getFullPathName(), outDir.getChildFile(name).getFullPathName() });
            EXPECT_EQ(result.code, 0) << name << ": " << result.err;
        }
        struct stat info {};
        ASSERT_EQ(::stat(existing.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_TRUE(link.isSymbolicLink());
        for (const auto& file : { existing, outDir.getChildFile("new.wav"), target })
        {
            const auto reader = readerFor(file);
            ASSERT_NE(reader, nullptr) << file.getFileName();
            EXPECT_EQ(reader->lengthInSamples, 44100);
        }
        // Only these four names may remain: no temporary file is left behind, and the link is not
        // replaced by a regular file.
        EXPECT_EQ(namesIn(outDir), juce::StringArray({ "existing.wav", "link.wav", "new.wav", "target.wav" }));

        // --no-clobber leaves an existing file alone and fails.
        existing.replaceWithText("keep");
        // -n is the short form of --no-clobber.
        const auto refused = runCli({ "render", input.getFullPathName(), existing.getFullPathName(), "-n" });
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains("exists")) << refused.err;
        EXPECT_EQ(existing.loadFileAsString(), "keep");
    }

    // A FIFO is written into, never replaced by a file; the WAV stream there has a header of
    // unknown length, which the reader takes as "up to the end".
    {
        const auto fifo = outDir.getChildFile("fifo");
        ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
        juce::MemoryBlock received;
        // Opening a FIFO for writing blocks until a reader opens it. The reader therefore runs on
        // its own thread while runCli writes, and keeps reading until the writer closes.
        std::thread reader([&]
                           {
                               const int fd = ::open(fifo.getFullPathName().toRawUTF8(), O_RDONLY);
                               char buffer[65536];
                               for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;)
                                   received.append(buffer, (size_t) got);
                               ::close(fd);
                           });
        const auto result = runCli({ "render", input.getFullPathName(), fifo.getFullPathName() });
        reader.join();
        EXPECT_EQ(result.code, 0) << result.err;
        struct stat info {};
        // lstat examines the path itself, so this checks that a FIFO still stands there rather
        // than a file put in its place.
        ASSERT_EQ(::lstat(fifo.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));

        const auto copy = temp.folder.getChildFile("from-fifo.wav");
        copy.replaceWithData(received.getData(), received.getSize());
        vorel::cli::audio::AudioInput parsed;
        // The bytes received are saved and opened with the program's own input code, which must
        // report nothing and give the full 44100 samples.
        ASSERT_FALSE(vorel::cli::audio::openInput(copy.getFullPathName(), parsed).has_value());
        EXPECT_EQ(parsed.length, 44100);
        ::unlink(fifo.getFullPathName().toRawUTF8());
    }

    // "-" is standard output (the figures go to standard error), and "-" as input is standard input.
    {
        // The fixture's input becomes the child's standard input, and its standard output goes
        // into the pipe.
        Child child({ "render", "-", "-" }, tmpdir, input);
        const auto bytes = child.readAll();
        EXPECT_EQ(child.wait(), 0);
        // 44100 frames × 2 channels × 3 bytes (24-bit) = 264600 = 44100 × 6, so the stream must
        // hold at least the whole audio plus a header.
        EXPECT_GT(bytes.getSize(), (size_t) 44100 * 6);
        EXPECT_EQ(juce::String(static_cast<const char*>(bytes.getData()), 4), "RIFF");
        // "-" must not be taken as a file name in the current folder.
        EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("-").exists());
        // The temporary copy of standard input must be gone once the program exits.
        EXPECT_TRUE(namesIn(tmpdir).isEmpty()) << namesIn(tmpdir).joinIntoString(" ");
    }
}

TEST_F(RenderFiles, BadInputsFailAndWriteNothing)
{
    juce::MemoryBlock whole;
    input.loadFileAsData(whole);

    const auto truncated = temp.folder.getChildFile("truncated.wav");
    // Keeps only the first 1000 bytes, so the header promises 44100 samples but little audio
    // follows.
    truncated.replaceWithData(whole.getData(), 1000);
    const auto unknownLength = temp.folder.getChildFile("unknown-length.wav");
    {
        // What a writer that cannot seek leaves: RIFF and data sizes of 0xFFFFFFFF.
        juce::MemoryBlock bytes(whole);
        auto* data = static_cast<char*>(bytes.getData());
        // Bytes 4 to 7 hold the RIFF size.
        std::memset(data + 4, 0xff, 4);
        // The data chunk's size field comes 4 bytes after its "data" id.
        for (size_t i = 12; i + 8 < bytes.getSize(); ++i)
            if (std::memcmp(data + i, "data", 4) == 0)
            {
                std::memset(data + i + 4, 0xff, 4);
                break;
            }
        unknownLength.replaceWithData(bytes.getData(), bytes.getSize());
    }
    const auto flac = temp.folder.getChildFile("whole.flac");
    writeLoop(flac, 24);
    juce::MemoryBlock flacBytes;
    flac.loadFileAsData(flacBytes);
    const auto truncatedFlac = temp.folder.getChildFile("truncated.flac");
    // Cuts the FLAC file at half its size.
    truncatedFlac.replaceWithData(flacBytes.getData(), flacBytes.getSize() / 2);
    const auto notAudio = temp.folder.getChildFile("text.wav");
    notAudio.replaceWithText("not audio");
    const auto unreadable = temp.folder.getChildFile("unreadable.wav");
    input.copyFileTo(unreadable);
    ::chmod(unreadable.getFullPathName().toRawUTF8(), 0);
    const bool canReadAnything = ::geteuid() == 0; // root reads whatever the mode says

    struct Case
    {
        juce::File file;
        int code;
        const char* message;
        // The length is compared only when the code is 0.
        juce::int64 length; // of the output, when it succeeds
    };
    const Case cases[] = {
        { truncated, 1, "truncated.wav is cut short: its header promises 44100 samples (1.00 s) but only ", 0 },
        { unknownLength, 0, "", 44100 },
        { truncatedFlac, 1, "truncated.flac is cut short: its header promises 44100 samples (1.00 s) but only about ", 0 },
        { flac, 0, "", 44100 },
        { notAudio, 1, "not a WAV, FLAC, AIFF or Ogg Vorbis file", 0 },
        { unreadable, canReadAnything ? 0 : 1, canReadAnything ? "" : "permission denied", 44100 },
        { temp.folder, 1, "is a folder", 0 },
        { temp.folder.getChildFile("missing.wav"), 1, "input file not found", 0 },
    };
    for (const auto& c : cases)
    {
        const auto out = outDir.getChildFile("out.wav");
        // The previous case's output is removed. Without that, a successful case would leave
        // out.wav behind, and the emptiness check for a following failure would see it.
        out.deleteFile();
        const auto result = runCli({ "render", c.file.getFullPathName(), out.getFullPathName() });
        EXPECT_EQ(result.code, c.code) << c.file.getFileName() << ": " << result.err;
        // Each message is a substring of standard error. The empty ones match any output.
        EXPECT_TRUE(result.err.contains(c.message)) << result.err;
        if (c.code == 0)
        {
            const auto reader = readerFor(out);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->lengthInSamples, c.length) << c.file.getFileName();
        }
        else
        {
            // A failing render must leave the output folder entirely empty: no partial file and no
            // temporary file.
            EXPECT_TRUE(namesIn(outDir).isEmpty()) << c.file.getFileName() << ": " << namesIn(outDir).joinIntoString(" ");
        }
    }
}

TEST_F(RenderFiles, FormatsBitDepthsAndMetadata)
{
    struct Case
    {
        const char* input;
        int inputBits;
        juce::StringArray extra; // options
        const char* output;
        const char* format; // JUCE's name for the output's format
        int bits;
        bool isFloat;
    };
    // The output format follows the output's extension. Its depth follows the input unless --bits
    // is given, and "float" means 32-bit floating point.
    const Case cases[] = {
        { "int32.wav", 32, {}, "int32-out.wav", "WAV file", 32, false },
        { "int16.wav", 16, {}, "as-flac.flac", "FLAC file", 16, false },
        { "int24.flac", 24, {}, "from-flac.aiff", "AIFF file", 24, false },
        { "int24.aiff", 24, {}, "same.aiff", "AIFF file", 24, false },
        { "int24.wav", 24, { "--bits", "16" }, "to16.wav", "WAV file", 16, false },
        { "int24.wav", 24, { "--bits", "float" }, "tofloat.wav", "WAV file", 32, true },
        { "int16.wav", 16, { "--bits", "32" }, "to32.wav", "WAV file", 32, false },
    };
    for (const auto& c : cases)
    {
        const auto in = temp.folder.getChildFile(c.input);
        // Inputs are made only once: int24.wav serves two cases, and the second one reuses the
        // existing file.
        if (! in.existsAsFile())
        {
            if (juce::String(c.input) == "int32.wav") // JUCE writes 32 bits as float: render one as integer
                ASSERT_EQ(runCli({ "render", input.getFullPathName(), in.getFullPathName(), "--bits", "32", "--set", "Bypass=0" }).code, 0);
            else
                writeLoop(in, c.inputBits, 0.25);
        }
        const auto out = outDir.getChildFile(c.output);
        auto arguments = juce::StringArray { "render", in.getFullPathName(), out.getFullPathName() };
        arguments.addArray(c.extra);
        const auto result = runCli(arguments);
        ASSERT_EQ(result.code, 0) << c.output << ": " << result.err;
        const auto reader = readerFor(out);
        ASSERT_NE(reader, nullptr) << c.output;
        EXPECT_EQ(reader->getFormatName(), c.format) << c.output;
        EXPECT_EQ((int) reader->bitsPerSample, c.bits) << c.output;
        EXPECT_EQ(reader->usesFloatingPointData, c.isFloat) << c.output;
        // Converting format or depth must not change the number of samples.
        EXPECT_EQ(reader->lengthInSamples, readerFor(in)->lengthInSamples) << c.output;
    }

    // A depth the output type cannot hold is refused, and nothing is written.
    const auto refused = runCli({ "render", input.getFullPathName(), outDir.getChildFile("x.flac").getFullPathName(), "--bits", "float" });
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("FLAC cannot hold 32-bit float")) << refused.err;
    EXPECT_FALSE(outDir.getChildFile("x.flac").exists());
    // 20 bits is not a depth --bits accepts, so it is a usage error (2), not a failed render (1).
    EXPECT_EQ(runCli({ "render", input.getFullPathName(), outDir.getChildFile("y.wav").getFullPathName(), "--bits", "20" }).code, 2);

    // A WAV's chunks come through as they were, and no others are added: a cue list stays, no
    // sampler chunk appears.
    {
        // JUCE's WAV writer turns these metadata keys into a cue chunk in the input file.
        juce::StringPairArray cues;
        cues.set("NumCuePoints", "1");
        cues.set("Cue0Identifier", "1");
        cues.set("Cue0Offset", "1000");
        const auto cued = temp.folder.getChildFile("cued.wav");
        writeLoop(cued, 24, 0.25, cues);
        juce::MemoryBlock inBytes, outBytes;
        cued.loadFileAsData(inBytes);
        const auto out = outDir.getChildFile("cued-out.wav");
        ASSERT_EQ(runCli({ "render", cued.getFullPathName(), out.getFullPathName() }).code, 0);
        out.loadFileAsData(outBytes);
        auto expected = wavChunkIds(inBytes);
        // JUNK chunks are ignored on both sides, so padding is the only difference allowed. The
        // remaining ids must match in order.
        expected.removeString("JUNK");
        auto actual = wavChunkIds(outBytes);
        actual.removeString("JUNK");
        EXPECT_EQ(actual, expected);
        EXPECT_TRUE(actual.contains("cue ")) << actual.joinIntoString(",");
    }

    // Ogg Vorbis is written at about the input's bit rate (256 kbit/s here), not the encoder's lowest.
    {
        const auto ogg = temp.folder.getChildFile("rich.ogg");
        // Quality index 8 is written at 16 bits, 4 seconds long, so the file is large enough for
        // its size to show the bit rate.
        writeLoop(ogg, 16, 4.0, {}, 8);
        const auto out = outDir.getChildFile("rich-out.ogg");
        const auto result = runCli({ "render", ogg.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ(result.code, 0) << result.err;
        // The output must be at least 70% of the input's size. An encoder run at its lowest rate
        // would come out far smaller.
        EXPECT_GT((double) out.getSize(), 0.7 * (double) ogg.getSize()) << out.getSize() << " bytes from " << ogg.getSize();
    }

    // FLAC tags are carried: a Vorbis comment block put into the input comes out in the output.
    {
        const auto plain = temp.folder.getChildFile("plain.flac");
        writeLoop(plain, 16, 0.25);
        juce::MemoryBlock bytes;
        plain.loadFileAsData(bytes);
        // After "fLaC" and STREAMINFO (4 + 34 bytes), which JUCE may mark as the last block.
        auto* data = static_cast<juce::uint8*>(bytes.getData());
        // Byte 4 is STREAMINFO's block header, and its top bit marks the last metadata block.
        const bool streamInfoWasLast = (data[4] & 0x80) != 0;
        // The flag is cleared on STREAMINFO and given to the new block instead. That keeps exactly
        // as many blocks marked last as before.
        data[4] &= 0x7f;
        const char vendor[] = "test";
        const char comment[] = "TITLE=Snare take 3";
        juce::MemoryOutputStream block;
        // Block type 4 is a Vorbis comment.
        block.writeByte((char) (4 | (streamInfoWasLast ? 0x80 : 0)));
        // The size is 4 (vendor length) + 4 ("test") + 4 (comment count) + 4 (comment length) + 18
        // (the comment) = 34.
        const int size = 4 + (int) std::strlen(vendor) + 4 + 4 + (int) std::strlen(comment);
        // A metadata block's length is 24-bit big-endian. The lengths inside a Vorbis comment are
        // little-endian, which is what writeInt produces.
        block.writeByte((char) (size >> 16));
        block.writeByte((char) (size >> 8));
        block.writeByte((char) size);
        block.writeInt((int) std::strlen(vendor));
        block.write(vendor, std::strlen(vendor));
        block.writeInt(1);
        block.writeInt((int) std::strlen(comment));
        block.write(comment, std::strlen(comment));
        juce::MemoryBlock tagged;
        // The first 42 bytes are "fLaC" plus STREAMINFO's 4-byte header and 34 bytes of data. The
        // new block goes straight after them.
        tagged.append(data, 42);
        tagged.append(block.getData(), block.getDataSize());
        tagged.append(data + 42, bytes.getSize() - 42);
        const auto in = temp.folder.getChildFile("tagged.flac");
        in.replaceWithData(tagged.getData(), tagged.getSize());

        const auto out = outDir.getChildFile("tagged-out.flac");
        const auto result = runCli({ "render", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ(result.code, 0) << result.err;
        juce::MemoryBlock outBytes;
        out.loadFileAsData(outBytes);
        const auto* begin = static_cast<const char*>(outBytes.getData());
        const std::string tag = "TITLE=Snare take 3";
        // The tag text must appear somewhere in the output file's bytes.
        EXPECT_NE(std::search(begin, begin + outBytes.getSize(), tag.begin(), tag.end()), begin + outBytes.getSize());
        const auto reader = readerFor(out);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, readerFor(in)->lengthInSamples);
    }
}

TEST_F(RenderFiles, SignalsRemoveTemporaryFiles)
{
    // Slow enough to be caught in the middle: single samples at 8x oversampling.
    const auto longInput = temp.folder.getChildFile("long.wav");
    // A 20-second input.
    writeLoop(longInput, 24, 20.0);
    const auto second = temp.folder.getChildFile("second.wav");
    longInput.copyFileTo(second);

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        int signalNumber;
    };
    // Combined with the 20-second input, one-sample blocks at 8x oversampling keep the render
    // running long enough to be interrupted.
    const juce::StringArray slow { "--block", "1", "--set", "Oversampling=8", "--set", "L/SC=0" };
    // Appends the slow options to a case's own arguments.
    auto with = [&](juce::StringArray arguments)
    {
        arguments.addArray(slow);
        return arguments;
    };
    const Case cases[] = {
        { "single, SIGINT", with({ "render", longInput.getFullPathName(), outDir.getChildFile("one.wav").getFullPathName() }), SIGINT },
        { "single, SIGTERM", with({ "render", longInput.getFullPathName(), outDir.getChildFile("one.flac").getFullPathName() }), SIGTERM },
        { "batch, SIGTERM", with({ "render", longInput.getFullPathName(), second.getFullPathName(), "--out-dir", outDir.getFullPathName(), "--jobs", "2" }), SIGTERM },
        { "batch, SIGINT", with({ "render", longInput.getFullPathName(), second.getFullPathName(), "--out-dir", outDir.getFullPathName(), "--jobs", "2" }), SIGINT },
    };
    for (const auto& c : cases)
    {
        Child child(c.arguments, tmpdir);
        // Wait until it is writing, then interrupt it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls for up to 30 seconds until a first name appears in the output folder, which means
        // writing has begun.
        while (namesIn(outDir).isEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(namesIn(outDir).isEmpty()) << c.what << ": never started writing";
        // Waits a little longer so the signal arrives in the middle of writing, not at its first
        // step.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(child.pid, c.signalNumber);
        // The exit status must report the signal itself, 128 plus its number, rather than an
        // ordinary failure code.
        EXPECT_EQ(child.wait(), 128 + c.signalNumber) << c.what;
        // Both partial outputs and temporary files must be removed: in batch runs with two jobs
        // this covers both files in progress.
        EXPECT_TRUE(namesIn(outDir).isEmpty()) << c.what << ": " << namesIn(outDir).joinIntoString(" ");
        EXPECT_TRUE(namesIn(tmpdir).isEmpty()) << c.what << ": " << namesIn(tmpdir).joinIntoString(" ");
    }

    // Waiting for standard input: its temporary copy goes too.
    {
        const auto fifo = temp.folder.getChildFile("stdin-fifo");
        ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
        // The writer sends only "RIFF" and then holds the FIFO open for 800 ms. The program is
        // left waiting for more input, with its temporary copy of standard input already started.
        std::thread writer([&]
                           {
                               const int fd = ::open(fifo.getFullPathName().toRawUTF8(), O_WRONLY);
                               const char bytes[] = "RIFF";
                               (void) ! ::write(fd, bytes, 4);
                               std::this_thread::sleep_for(std::chrono::milliseconds(800));
                               ::close(fd);
                           });
        // The FIFO becomes the child's standard input. Opening it also releases the writer thread,
        // which was blocked in open.
        Child child({ "render", "-", outDir.getChildFile("x.wav").getFullPathName() }, tmpdir, fifo);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls until the temporary copy of standard input appears in the program's TMPDIR.
        while (namesIn(tmpdir).isEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(namesIn(tmpdir).isEmpty());
        ::kill(child.pid, SIGTERM);
        // 143 is 128 + SIGTERM (15).
        EXPECT_EQ(child.wait(), 143);
        // The writer closes its end after 800 ms either way, so joining does not hang.
        writer.join();
        EXPECT_TRUE(namesIn(tmpdir).isEmpty()) << namesIn(tmpdir).joinIntoString(" ");
        EXPECT_TRUE(namesIn(outDir).isEmpty());
    }
}

TEST(DataFolders, TheLoadedFileIsFoundWhateverTheCurrentFolder)
{
    const auto before = getLoadedModuleFile();
    EXPECT_TRUE(before.getFullPathName().startsWith("/"));
    EXPECT_TRUE(before.existsAsFile());
    // In the test executable, the file found must be absolute, must exist, and must be the binary
    // /proc/self/exe points to.
    EXPECT_EQ(before, juce::File("/proc/self/exe").getLinkedTarget());
}
