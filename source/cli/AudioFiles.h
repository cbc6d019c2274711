#pragma once

// Reading and writing audio files for the command line (render, analyze): formats, standard input
// and output, temporary files and their removal on signals. Reading is in AudioInput.cpp, writing
// in AudioOutput.cpp, temporary files and signals in TemporaryFiles.cpp.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace vorel::cli::audio
{
/** Files that must not outlive the program: temporary outputs and copies of standard input. When
    the program is interrupted (SIGINT, SIGTERM, SIGHUP) they are removed and it exits with 128 +
    the signal's number, as shells expect (130 for Ctrl-C, 143 for SIGTERM). */
class TemporaryPath
{
public:
    TemporaryPath() = default;
    /** Makes a new empty file "PREFIX.XXXXXX" in `folder` and takes charge of it. */
    static std::optional<TemporaryPath> create(const juce::File& folder, const juce::String& prefix, juce::String& error);
    ~TemporaryPath();
    TemporaryPath(TemporaryPath&& other) noexcept;
    TemporaryPath& operator=(TemporaryPath&& other) noexcept;
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;

    const juce::File& getFile() const { return file; }
    /** Moves the file over `target` (same file system); afterwards this no longer owns it. */
    bool renameTo(const juce::File& target, juce::String& error);

private:
    explicit TemporaryPath(const juce::File& f);
    void release();

    juce::File file;
    char* registered = nullptr;
};

/** Installs the signal handlers that remove the temporary files; the command-line program calls
    it once at start. SIGPIPE is ignored, so a closed pipe is a write error like any other. */
void installSignalCleanup();

/** The file formats written. */
enum class FileType
{
    wav,
    flac,
    aiff,
    ogg
};

/** How samples are stored. */
struct SampleFormat
{
    int bits = 16;        // 8, 16, 24 or 32
    bool isFloat = false; // 32-bit float

    bool operator==(const SampleFormat& other) const { return bits == other.bits && isFloat == other.isFloat; }
    juce::String describe() const;
};

/** "16", "24", "32" (integer) or "float"; nothing for anything else. */
std::optional<SampleFormat> parseBits(const juce::String& text);

/** An audio file opened for reading, with its length checked against the data really there. */
struct AudioInput
{
    juce::String name; // the path, or "standard input"
    juce::File file;   // what is read (for standard input, a temporary copy)
    std::unique_ptr<juce::AudioFormatReader> reader;
    FileType type = FileType::wav;
    SampleFormat sampleFormat;
    juce::int64 length = 0; // samples per channel that the file holds
    std::optional<TemporaryPath> copy;

    /** The file's chunks (WAV), tag blocks (FLAC) or JUCE metadata (AIFF) worth carrying over. */
    juce::MemoryBlock wavChunks;   // WAV: every chunk other than fmt, data, fact, JUNK, ds64, in order
    int wavFormatTag = 1;          // 1 PCM, 3 float, 0xFFFE extensible
    juce::uint32 wavChannelMask = 0;
    juce::Array<juce::MemoryBlock> flacBlocks; // FLAC: VORBIS_COMMENT, PICTURE, CUESHEET, APPLICATION
    juce::StringPairArray metadata;
};

/** Opens `argument` ("-" is standard input, copied to a temporary file first; so is any input that
    is not a regular file, such as a pipe). On failure returns why, naming the file. A file shorter
    than its header says is an error; a header of unknown length (what piped WAV files carry) takes
    the data that is there. */
std::optional<juce::String> openInput(const juce::String& argument, AudioInput& input);

/** The type an output name asks for by its extension (.wav, .flac, .aif/.aiff, .ogg); nothing for
    another or no extension. */
std::optional<FileType> fileTypeForName(const juce::String& name);
juce::String fileTypeName(FileType type);

/** What to write. */
struct OutputSettings
{
    FileType type = FileType::wav;
    SampleFormat sampleFormat;
    int channels = 2;
    double sampleRate = 44100.0;
    bool noClobber = false; // refuse to replace an existing file
};

/** The sample format closest to `wanted` that `type` can hold. */
SampleFormat closestSampleFormat(FileType type, SampleFormat wanted);
bool canHold(FileType type, SampleFormat format);

/** An audio file being written. A regular file (or a new name, or a link to either) is written
    into a hidden temporary file beside it, which replaces it, with the old file's permissions,
    only when complete. Pipes, devices and "-" (standard output) are written directly; a WAV
    stream that cannot seek back carries a header of unknown length. */
class AudioOutput
{
public:
    /** On failure returns nothing and sets `error`. */
    static std::unique_ptr<AudioOutput> open(const juce::String& argument, const OutputSettings& settings,
                                             const AudioInput& source, juce::String& error);
    ~AudioOutput();

    bool write(const juce::AudioBuffer<float>& buffer, int start, int count);
    /** Completes the file and puts it in place; on failure returns why. */
    std::optional<juce::String> finish();

    /** The full path, or "standard output". */
    const juce::String& getName() const { return name; }
    bool isStandardOutput() const { return standardOutput; }

private:
    AudioOutput() = default;
    struct Sink;
    struct WavEncoder;

    juce::String name;
    bool standardOutput = false;
    OutputSettings settings;
    std::unique_ptr<Sink> sink;
    std::unique_ptr<WavEncoder> wav;
    std::optional<TemporaryPath> spool;            // other formats: JUCE's writer writes here first
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::Array<juce::MemoryBlock> flacBlocks;
    bool failed = false;
};
} // namespace vorel::cli::audio
