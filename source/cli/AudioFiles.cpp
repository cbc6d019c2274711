#include "cli/AudioFiles.h"

#include <FLAC/stream_decoder.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorel::cli::audio
{
namespace
{
//==============================================================================
// Paths removed when a signal ends the program. A fixed table, so that the handler only reads
// memory and calls unlink(), which is safe in a signal handler.
constexpr size_t maxTemporaryPaths = 1024;
std::array<std::atomic<char*>, maxTemporaryPaths> temporaryPaths {};

char* registerPath(const juce::File& file)
{
    char* copy = ::strdup(file.getFullPathName().toRawUTF8());
    if (copy == nullptr)
        return nullptr;
    for (auto& slot : temporaryPaths)
    {
        char* expected = nullptr;
        if (slot.compare_exchange_strong(expected, copy))
            return copy;
    }
    std::free(copy); // the table is full: this file is only removed by its owner
    return nullptr;
}

void unregisterPath(char* path)
{
    if (path == nullptr)
        return;
    for (auto& slot : temporaryPaths)
    {
        char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr))
            break;
    }
    std::free(path);
}

extern "C" void removeTemporaryFilesAndExit(int signalNumber)
{
    for (auto& slot : temporaryPaths)
        if (const char* path = slot.load())
            ::unlink(path);
    ::_exit(128 + signalNumber);
}

juce::String systemError(int error)
{
    return juce::String::fromUTF8(std::strerror(error)).toLowerCase();
}

mode_t currentUmask()
{
    // Read once, before any worker thread runs: umask() can only be read by setting it.
    static const mode_t mask = []
    {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

//==============================================================================
// Little- and big-endian fields of file headers.
juce::uint32 le32(const juce::uint8* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24); }
juce::uint16 le16(const juce::uint8* p) { return (juce::uint16) (p[0] | (p[1] << 8)); }
juce::uint64 le64(const juce::uint8* p) { return (juce::uint64) le32(p) | ((juce::uint64) le32(p + 4) << 32); }
juce::uint32 be32(const juce::uint8* p) { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3]; }

void putLe32(juce::uint8* p, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}
void putLe16(juce::uint8* p, juce::uint16 v)
{
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
}
void putLe64(juce::uint8* p, juce::uint64 v)
{
    putLe32(p, (juce::uint32) v);
    putLe32(p + 4, (juce::uint32) (v >> 32));
}

bool readExactly(juce::InputStream& in, void* data, int size)
{
    return in.read(data, size) == size;
}

/** Where a file's samples are and how many bytes its header promises. */
struct DataExtent
{
    juce::int64 start = 0;
    juce::uint64 declaredBytes = 0;
    bool unknownLength = false;
};

/** Reads a WAV file's chunk list: the data's extent, the format tag and the chunks to carry. */
std::optional<DataExtent> scanWav(juce::InputStream& in, AudioInput& input)
{
    const juce::int64 fileSize = in.getTotalLength();
    juce::uint8 header[12];
    if (! readExactly(in, header, 12))
        return std::nullopt;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0;
    if ((! rf64 && std::memcmp(header, "RIFF", 4) != 0) || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const juce::uint32 riffSize = le32(header + 4);

    std::optional<DataExtent> data;
    juce::uint64 ds64DataSize = 0;
    juce::int64 position = 12;
    while (position + 8 <= fileSize)
    {
        in.setPosition(position);
        juce::uint8 chunk[8];
        if (! readExactly(in, chunk, 8))
            break;
        const juce::uint32 size = le32(chunk + 4);
        const juce::int64 body = position + 8;

        if (std::memcmp(chunk, "data", 4) == 0)
        {
            DataExtent extent;
            extent.start = body;
            extent.declaredBytes = rf64 && size == 0xffffffffu ? ds64DataSize : size;
            // What a writer that could not seek back leaves: the sizes it never knew.
            extent.unknownLength = (! rf64 && size == 0xffffffffu)
                                   || (size == 0 && (riffSize == 0 || riffSize == 0xffffffffu) && fileSize > body);
            data = extent;
            if (extent.unknownLength || body + (juce::int64) extent.declaredBytes >= fileSize)
                break;
            position = body + (juce::int64) extent.declaredBytes + (extent.declaredBytes & 1);
            continue;
        }

        if (body + (juce::int64) size > fileSize)
            break;
        juce::MemoryBlock content((size_t) size);
        if (size > 0 && ! readExactly(in, content.getData(), (int) size))
            break;
        const auto* bytes = static_cast<const juce::uint8*>(content.getData());

        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (size >= 2)
                input.wavFormatTag = le16(bytes);
            if (input.wavFormatTag == 0xfffe && size >= 24)
                input.wavChannelMask = le32(bytes + 20);
        }
        else if (std::memcmp(chunk, "ds64", 4) == 0)
        {
            if (size >= 16)
                ds64DataSize = le64(bytes + 8);
        }
        else if (std::memcmp(chunk, "JUNK", 4) != 0 && std::memcmp(chunk, "junk", 4) != 0
                 && std::memcmp(chunk, "fact", 4) != 0 && std::memcmp(chunk, "PAD ", 4) != 0)
        {
            input.wavChunks.append(chunk, 8);
            input.wavChunks.append(content.getData(), content.getSize());
            if ((size & 1) != 0)
                input.wavChunks.append("\0", 1);
        }
        position = body + size + (size & 1);
    }
    return data;
}

/** The AIFF sound data's extent, from the frame count in COMM and the start of SSND. */
std::optional<DataExtent> scanAiff(juce::InputStream& in, int frameBytes)
{
    const juce::int64 fileSize = in.getTotalLength();
    juce::uint8 header[12];
    if (! readExactly(in, header, 12) || std::memcmp(header, "FORM", 4) != 0)
        return std::nullopt;

    std::optional<juce::uint32> frames;
    std::optional<juce::int64> start;
    juce::int64 position = 12;
    while (position + 8 <= fileSize && ! (frames && start))
    {
        in.setPosition(position);
        juce::uint8 chunk[8];
        if (! readExactly(in, chunk, 8))
            break;
        const juce::uint32 size = be32(chunk + 4);
        juce::uint8 fields[8];
        if (std::memcmp(chunk, "COMM", 4) == 0 && readExactly(in, fields, 6))
            frames = be32(fields + 2);
        else if (std::memcmp(chunk, "SSND", 4) == 0 && readExactly(in, fields, 8))
            start = position + 16 + be32(fields);
        position += 8 + (juce::int64) size + (size & 1);
    }
    if (! frames || ! start)
        return std::nullopt;
    return DataExtent { *start, (juce::uint64) *frames * (juce::uint64) frameBytes, false };
}

/** A FLAC file's metadata blocks worth carrying: tags, pictures, cue sheets, application data. */
juce::Array<juce::MemoryBlock> flacTagBlocks(juce::InputStream& in)
{
    juce::Array<juce::MemoryBlock> blocks;
    juce::uint8 magic[4];
    if (! readExactly(in, magic, 4) || std::memcmp(magic, "fLaC", 4) != 0)
        return blocks;
    for (;;)
    {
        juce::uint8 header[4];
        if (! readExactly(in, header, 4))
            break;
        const int type = header[0] & 0x7f;
        const int size = (header[1] << 16) | (header[2] << 8) | header[3];
        juce::MemoryBlock block(4 + (size_t) size);
        std::memcpy(block.getData(), header, 4);
        if (! readExactly(in, static_cast<char*>(block.getData()) + 4, size))
            break;
        if (type == 2 || type == 4 || type == 5 || type == 6)
            blocks.add(block);
        if ((header[0] & 0x80) != 0)
            break;
    }
    return blocks;
}

/** How many of the `total` samples a FLAC file's header promises can be decoded: `total` when the
    last one can, else (for a file cut short) the end of the last frame a seek still reaches, found
    by halving. Seeks read a frame or two each, so this costs little whatever the length. */
juce::int64 reachableFlacSamples(const juce::File& file, juce::int64 total)
{
    struct Decoder
    {
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        bool failed = false;
        ~Decoder()
        {
            if (decoder != nullptr)
                FLAC__stream_decoder_delete(decoder);
        }
    } flac;
    if (flac.decoder == nullptr || total <= 0)
        return total;

    const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    { return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; };
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    { static_cast<Decoder*>(data)->failed = true; };
    if (FLAC__stream_decoder_init_file(flac.decoder, file.getFullPathName().toRawUTF8(), write, nullptr, error, &flac)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_metadata(flac.decoder))
        return total; // the reader opened it: let it report what it finds

    const auto reaches = [&flac](juce::int64 sample)
    {
        flac.failed = false;
        const bool reached = FLAC__stream_decoder_seek_absolute(flac.decoder, (FLAC__uint64) sample) && ! flac.failed;
        if (FLAC__stream_decoder_get_state(flac.decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush(flac.decoder);
        return reached;
    };
    if (reaches(total - 1))
        return total;
    if (! reaches(0))
        return 0;
    juce::int64 low = 0, high = total - 1; // low is reached, high is not
    while (high - low > 1)
    {
        const auto middle = low + (high - low) / 2;
        (reaches(middle) ? low : high) = middle;
    }
    return low + 1;
}

/** The encoder quality an Ogg Vorbis file was made with: the nominal bit rate its identification
    header carries, matched to the nearest of the writer's quality options (which name the same
    nominal rates); the writer's own estimate from the file's size when the header has none. */
int oggQualityOf(const juce::File& file, juce::OggVorbisAudioFormat& format)
{
    juce::MemoryBlock head;
    if (auto in = file.createInputStream())
        in->readIntoMemoryBlock(head, 512);
    const auto* bytes = static_cast<const juce::uint8*>(head.getData());
    const char marker[] = "\x01vorbis";
    for (size_t i = 0; i + 27 <= head.getSize(); ++i)
        if (std::memcmp(bytes + i, marker, 7) == 0)
        {
            const auto nominal = (juce::int32) le32(bytes + i + 20);
            if (nominal <= 0)
                break;
            const auto options = format.getQualityOptions();
            int best = 0;
            for (int q = 1; q < options.size(); ++q)
                if (std::abs(options[q].getIntValue() * 1000 - nominal) < std::abs(options[best].getIntValue() * 1000 - nominal))
                    best = q;
            return best;
        }
    return format.estimateOggFileQuality(file);
}

juce::String seconds(juce::int64 samples, double rate)
{
    return juce::String((double) samples / rate, 2) + " s";
}

/** Copies a stream (standard input, a pipe) into a file, so that it can be read like any other. */
std::optional<juce::String> copyToTemporary(int fd, const juce::String& name, AudioInput& input)
{
    juce::String error;
    auto copy = TemporaryPath::create(juce::File::getSpecialLocation(juce::File::tempDirectory), "vorel-input", error);
    if (! copy)
        return "cannot copy " + name + " to a temporary file: " + error;
    const int out = ::open(copy->getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return "cannot copy " + name + " to a temporary file: " + systemError(errno);
    std::vector<char> buffer(1 << 16);
    std::optional<juce::String> problem;
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            problem = "cannot read " + name + ": " + systemError(errno);
            break;
        }
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t put = ::write(out, buffer.data() + done, (size_t) (got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                problem = "cannot copy " + name + " to a temporary file: " + systemError(errno);
                break;
            }
            done += put;
        }
        if (problem)
            break;
    }
    if (::close(out) != 0 && ! problem)
        problem = "cannot copy " + name + " to a temporary file: " + systemError(errno);
    if (problem)
        return problem;
    input.file = copy->getFile();
    input.copy = std::move(copy);
    return std::nullopt;
}
} // namespace

//==============================================================================
TemporaryPath::TemporaryPath(const juce::File& f) : file(f), registered(registerPath(f)) {}

std::optional<TemporaryPath> TemporaryPath::create(const juce::File& folder, const juce::String& prefix, juce::String& error)
{
    auto pattern = folder.getChildFile(prefix + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
    {
        error = systemError(errno);
        return std::nullopt;
    }
    ::close(fd);
    return TemporaryPath(juce::File(juce::String::fromUTF8(pattern.c_str())));
}

TemporaryPath::~TemporaryPath()
{
    if (file != juce::File())
        ::unlink(file.getFullPathName().toRawUTF8());
    release();
}

TemporaryPath::TemporaryPath(TemporaryPath&& other) noexcept : file(other.file), registered(other.registered)
{
    other.file = juce::File();
    other.registered = nullptr;
}

TemporaryPath& TemporaryPath::operator=(TemporaryPath&& other) noexcept
{
    if (this != &other)
    {
        if (file != juce::File())
            ::unlink(file.getFullPathName().toRawUTF8());
        release();
        file = other.file;
        registered = other.registered;
        other.file = juce::File();
        other.registered = nullptr;
    }
    return *this;
}

void TemporaryPath::release()
{
    unregisterPath(registered);
    registered = nullptr;
    file = juce::File();
}

bool TemporaryPath::renameTo(const juce::File& target, juce::String& error)
{
    if (::rename(file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        error = systemError(errno);
        return false;
    }
    release();
    return true;
}

void installSignalCleanup()
{
    currentUmask();
    struct sigaction action {};
    action.sa_handler = removeTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

//==============================================================================
juce::String SampleFormat::describe() const
{
    return isFloat ? juce::String("32-bit float") : juce::String(bits) + "-bit";
}

std::optional<SampleFormat> parseBits(const juce::String& text)
{
    if (text == "16" || text == "24" || text == "32")
        return SampleFormat { text.getIntValue(), false };
    if (text == "float")
        return SampleFormat { 32, true };
    return std::nullopt;
}

std::optional<FileType> fileTypeForName(const juce::String& name)
{
    const juce::File file(name.startsWith("/") ? name : "/" + name);
    if (file.hasFileExtension("wav;wave"))
        return FileType::wav;
    if (file.hasFileExtension("flac"))
        return FileType::flac;
    if (file.hasFileExtension("aif;aiff;aifc"))
        return FileType::aiff;
    if (file.hasFileExtension("ogg;oga"))
        return FileType::ogg;
    return std::nullopt;
}

juce::String fileTypeName(FileType type)
{
    switch (type)
    {
        case FileType::wav: return "WAV";
        case FileType::flac: return "FLAC";
        case FileType::aiff: return "AIFF";
        case FileType::ogg: return "Ogg Vorbis";
    }
    return {};
}

bool canHold(FileType type, SampleFormat format)
{
    switch (type)
    {
        case FileType::wav: return format.isFloat ? format.bits == 32 : (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
        case FileType::flac: return ! format.isFloat && (format.bits == 16 || format.bits == 24);
        case FileType::aiff: return ! format.isFloat && (format.bits == 8 || format.bits == 16 || format.bits == 24);
        case FileType::ogg: return true; // Vorbis has no bit depth
    }
    return false;
}

SampleFormat closestSampleFormat(FileType type, SampleFormat wanted)
{
    if (canHold(type, wanted))
        return wanted;
    if (type == FileType::flac && wanted.bits < 16)
        return { 16, false };
    return { 24, false }; // 32-bit integer or float into FLAC or AIFF
}

//==============================================================================
std::optional<juce::String> openInput(const juce::String& argument, AudioInput& input)
{
    if (argument == "-")
    {
        input.name = "standard input";
        if (auto problem = copyToTemporary(STDIN_FILENO, input.name, input))
            return problem;
    }
    else
    {
        input.file = juce::File::getCurrentWorkingDirectory().getChildFile(argument);
        input.name = input.file.getFullPathName();
        struct stat info {};
        if (::stat(input.name.toRawUTF8(), &info) != 0)
            return errno == ENOENT ? "input file not found: " + input.name
                                   : "cannot read " + input.name + ": " + systemError(errno);
        if (S_ISDIR(info.st_mode))
            return input.name + " is a folder";
        const int fd = ::open(input.name.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return "cannot read " + input.name + ": " + systemError(errno);
        std::optional<juce::String> problem;
        if (! S_ISREG(info.st_mode)) // a pipe or a device: read it through once
            problem = copyToTemporary(fd, input.name, input);
        ::close(fd);
        if (problem)
            return problem;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // By content, whatever the name says (a copy of standard input has no extension).
    input.reader.reset(formats.createReaderFor(input.file.createInputStream()));
    if (input.reader == nullptr)
        return "cannot read " + input.name + ": not a WAV, FLAC, AIFF or Ogg Vorbis file";
    auto& reader = *input.reader;
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return juce::String((int) reader.numChannels) + " channels in " + input.name + "; only mono and stereo are supported";
    if (reader.lengthInSamples < 0 || ! (reader.sampleRate > 0.0))
        return input.name + " has no valid length or sample rate";

    input.sampleFormat = { (int) reader.bitsPerSample, reader.usesFloatingPointData && reader.bitsPerSample == 32 };
    input.length = reader.lengthInSamples;
    input.metadata = reader.metadataValues;

    const auto formatName = reader.getFormatName();
    input.type = formatName.containsIgnoreCase("flac")   ? FileType::flac
                 : formatName.containsIgnoreCase("aiff") ? FileType::aiff
                 : formatName.containsIgnoreCase("ogg")  ? FileType::ogg
                                                         : FileType::wav;
    if (input.type == FileType::ogg)
        input.sampleFormat = { 16, false };

    // The header's length against the bytes really there.
    juce::FileInputStream stream(input.file);
    if (! stream.openedOk())
        return "cannot read " + input.name;
    const int frameBytes = (int) reader.numChannels * (int) reader.bitsPerSample / 8;
    std::optional<DataExtent> extent;
    if (input.type == FileType::wav)
        extent = scanWav(stream, input);
    else if (input.type == FileType::aiff)
        extent = scanAiff(stream, frameBytes);
    else if (input.type == FileType::flac)
        input.flacBlocks = flacTagBlocks(stream);

    if (input.type == FileType::flac)
    {
        const auto present = reachableFlacSamples(input.file, input.length);
        if (present < input.length)
            return input.name + " is cut short: its header promises " + juce::String(input.length) + " samples ("
                   + seconds(input.length, reader.sampleRate) + ") but only about " + juce::String(present) + " are there; "
                   + juce::String(input.length - present) + " samples (" + seconds(input.length - present, reader.sampleRate)
                   + ") are missing";
    }

    if (extent && frameBytes > 0)
    {
        const juce::int64 available = juce::jmax((juce::int64) 0, stream.getTotalLength() - extent->start);
        if (extent->unknownLength)
        {
            input.length = available / frameBytes;
        }
        else if ((juce::uint64) available < extent->declaredBytes)
        {
            const auto declared = (juce::int64) (extent->declaredBytes / (juce::uint64) frameBytes);
            const auto present = available / frameBytes;
            return input.name + " is cut short: its header promises " + juce::String(declared) + " samples ("
                   + seconds(declared, reader.sampleRate) + ") but only " + juce::String(present) + " are there; "
                   + juce::String(declared - present) + " samples (" + seconds(declared - present, reader.sampleRate)
                   + ", " + juce::String((juce::int64) extent->declaredBytes - available) + " bytes) are missing";
        }
        else
        {
            input.length = juce::jmin(reader.lengthInSamples, (juce::int64) (extent->declaredBytes / (juce::uint64) frameBytes));
        }
        reader.lengthInSamples = input.length;
    }
    return std::nullopt;
}

//==============================================================================
/** Where the bytes of an output go: a file descriptor, written through a buffer. */
struct AudioOutput::Sink
{
    int fd = -1;
    bool ownsFd = false;
    bool seekable = false;
    std::optional<TemporaryPath> temporary; // for a regular file: renamed over `target` at the end
    juce::File target;
    mode_t mode = 0644;
    std::vector<char> buffer;
    juce::int64 position = 0;
    int error = 0;

    ~Sink()
    {
        if (ownsFd && fd >= 0)
            ::close(fd);
    }

    bool putAll(const char* data, size_t size)
    {
        while (size > 0)
        {
            const ssize_t put = ::write(fd, data, size);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
            {
                error = put < 0 ? errno : EIO;
                return false;
            }
            data += put;
            size -= (size_t) put;
        }
        return true;
    }

    bool flush()
    {
        if (error != 0)
            return false;
        const bool ok = putAll(buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }

    bool write(const void* data, size_t size)
    {
        if (error != 0)
            return false;
        const auto* bytes = static_cast<const char*>(data);
        buffer.insert(buffer.end(), bytes, bytes + size);
        position += (juce::int64) size;
        return buffer.size() < (1u << 16) || flush();
    }

    /** Rewrites bytes already written (a header), for a sink that can seek. */
    bool writeAt(juce::int64 offset, const void* data, size_t size)
    {
        if (! flush())
            return false;
        const ssize_t put = ::pwrite(fd, data, size, (off_t) offset);
        if (put != (ssize_t) size)
            error = put < 0 ? errno : EIO;
        return error == 0;
    }
};

/** Writes WAV: the input's chunks are carried over, and a stream that cannot seek gets a header
    of unknown length. Above 4 GB the file becomes RF64 (the JUNK chunk reserves the room). */
struct AudioOutput::WavEncoder
{
    SampleFormat format;
    int channels = 2;
    juce::int64 riffSizeOffset = 4, ds64Offset = -1, dataSizeOffset = 0, dataStart = 0;
    juce::uint64 dataBytes = 0;
    std::vector<char> block;

    bool writeHeader(Sink& sink, double rate, const AudioInput& source, bool sourceIsWav)
    {
        juce::MemoryOutputStream header;
        header.write("RIFF", 4);
        header.writeInt(-1);
        header.write("WAVE", 4);
        if (sink.seekable)
        {
            ds64Offset = header.getPosition();
            header.write("JUNK", 4);
            header.writeInt(28);
            header.writeRepeatedByte(0, 28);
        }
        const bool extensible = sourceIsWav && source.wavFormatTag == 0xfffe;
        const int bytesPerSample = format.bits / 8;
        header.write("fmt ", 4);
        header.writeInt(extensible ? 40 : 16);
        header.writeShort((short) (extensible ? 0xfffe : format.isFloat ? 3 : 1));
        header.writeShort((short) channels);
        header.writeInt((int) rate);
        header.writeInt((int) rate * channels * bytesPerSample);
        header.writeShort((short) (channels * bytesPerSample));
        header.writeShort((short) format.bits);
        if (extensible)
        {
            static const juce::uint8 guidTail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            header.writeShort(22);
            header.writeShort((short) format.bits);
            header.writeInt((int) source.wavChannelMask);
            header.writeShort((short) (format.isFloat ? 3 : 1));
            header.write(guidTail, sizeof(guidTail));
        }
        if (sourceIsWav)
            header.write(source.wavChunks.getData(), source.wavChunks.getSize());
        header.write("data", 4);
        dataSizeOffset = (juce::int64) header.getPosition();
        header.writeInt(-1);
        dataStart = (juce::int64) header.getPosition();
        return sink.write(header.getData(), header.getDataSize());
    }

    bool write(Sink& sink, const juce::AudioBuffer<float>& buffer, int start, int count)
    {
        const int bytesPerSample = format.bits / 8;
        block.resize((size_t) count * (size_t) channels * (size_t) bytesPerSample);
        auto* out = reinterpret_cast<juce::uint8*>(block.data());
        const float* sources[2] = { buffer.getReadPointer(0, start), buffer.getReadPointer(juce::jmin(1, buffer.getNumChannels() - 1), start) };
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const float sample = sources[c][i];
                if (format.isFloat)
                {
                    juce::uint32 bits;
                    std::memcpy(&bits, &sample, 4);
                    putLe32(out, bits);
                    out += 4;
                    continue;
                }
                // Full scale as 32-bit, then the top bits: the same values JUCE's writers give.
                const double value = sample;
                const int full = value <= -1.0  ? std::numeric_limits<int>::min()
                                 : value >= 1.0 ? std::numeric_limits<int>::max()
                                                : juce::roundToInt(std::numeric_limits<int>::max() * value);
                switch (format.bits)
                {
                    case 8: *out++ = (juce::uint8) (128 + (full >> 24)); break;
                    case 16: putLe16(out, (juce::uint16) (full >> 16)); out += 2; break;
                    case 24:
                    {
                        const int v = full >> 8;
                        out[0] = (juce::uint8) v;
                        out[1] = (juce::uint8) (v >> 8);
                        out[2] = (juce::uint8) (v >> 16);
                        out += 3;
                        break;
                    }
                    default: putLe32(out, (juce::uint32) full); out += 4; break;
                }
            }
        dataBytes += block.size();
        return sink.write(block.data(), block.size());
    }

    bool finish(Sink& sink)
    {
        if ((dataBytes & 1) != 0 && ! sink.write("\0", 1))
            return false;
        if (! sink.seekable)
            return sink.flush(); // the sizes stay unknown
        const juce::uint64 riffSize = (juce::uint64) dataStart - 8 + dataBytes + (dataBytes & 1);
        juce::uint8 field[4];
        if (riffSize <= 0xffffffffu)
        {
            putLe32(field, (juce::uint32) riffSize);
            if (! sink.writeAt(riffSizeOffset, field, 4))
                return false;
            putLe32(field, (juce::uint32) dataBytes);
            return sink.writeAt(dataSizeOffset, field, 4);
        }
        // RF64: the JUNK chunk becomes ds64 with the real sizes.
        juce::uint8 ds64[36] = {};
        std::memcpy(ds64, "ds64", 4);
        putLe32(ds64 + 4, 28);
        putLe64(ds64 + 8, riffSize);
        putLe64(ds64 + 16, dataBytes);
        return sink.writeAt(0, "RF64", 4) && sink.writeAt(ds64Offset, ds64, sizeof(ds64));
    }
};

std::unique_ptr<AudioOutput> AudioOutput::open(const juce::String& argument, const OutputSettings& settings,
                                               const AudioInput& source, juce::String& error)
{
    std::unique_ptr<AudioOutput> output(new AudioOutput());
    output->settings = settings;
    auto sink = std::make_unique<Sink>();

    if (argument == "-")
    {
        output->name = "standard output";
        output->standardOutput = true;
        sink->fd = STDOUT_FILENO;
        struct stat info {};
        sink->seekable = ::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)
                         && ::lseek(STDOUT_FILENO, 0, SEEK_CUR) == 0;
    }
    else
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(argument);
        output->name = file.getFullPathName();
        const auto path = output->name.toStdString();
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
        {
            if (S_ISDIR(info.st_mode))
            {
                error = output->name + " is a folder";
                return nullptr;
            }
            if (settings.noClobber && S_ISREG(info.st_mode)) // a pipe or a device is not replaced anyway
            {
                error = output->name + " exists (--no-clobber keeps it)";
                return nullptr;
            }
        }
        else if (errno != ENOENT)
        {
            error = "cannot write " + output->name + ": " + systemError(errno);
            return nullptr;
        }
        else
        {
            info.st_mode = 0; // a new name
        }

        if (info.st_mode != 0 && ! S_ISREG(info.st_mode))
        {
            // A pipe, a terminal or another device: written as it is, never replaced.
            sink->fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (sink->fd < 0)
            {
                error = "cannot write " + output->name + ": " + systemError(errno);
                return nullptr;
            }
            sink->ownsFd = true;
            sink->seekable = false;
        }
        else
        {
            // A regular file (through any links) or a new name: a temporary file beside the real
            // file, which replaces it when complete, so a link stays a link.
            juce::File target = file;
            if (info.st_mode != 0)
                if (char* real = ::realpath(path.c_str(), nullptr))
                {
                    target = juce::File(juce::String::fromUTF8(real));
                    std::free(real);
                }
            if (! target.getParentDirectory().isDirectory())
            {
                error = "output folder does not exist: " + target.getParentDirectory().getFullPathName();
                return nullptr;
            }
            juce::String why;
            sink->temporary = TemporaryPath::create(target.getParentDirectory(), "." + target.getFileName() + ".vorel", why);
            if (! sink->temporary)
            {
                error = "cannot write " + output->name + ": " + why;
                return nullptr;
            }
            sink->fd = ::open(sink->temporary->getFile().getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
            if (sink->fd < 0)
            {
                error = "cannot write " + output->name + ": " + systemError(errno);
                return nullptr;
            }
            sink->ownsFd = true;
            sink->seekable = true;
            sink->target = target;
            sink->mode = info.st_mode != 0 ? (info.st_mode & 07777) : (0666 & ~currentUmask());
        }
    }
    output->sink = std::move(sink);

    const bool sourceIsSameType = source.type == settings.type;
    if (settings.type == FileType::wav)
    {
        output->wav = std::make_unique<WavEncoder>();
        output->wav->format = settings.sampleFormat;
        output->wav->channels = settings.channels;
        if (! output->wav->writeHeader(*output->sink, settings.sampleRate, source, sourceIsSameType))
        {
            error = "cannot write " + output->name + ": " + systemError(output->sink->error);
            return nullptr;
        }
        return output;
    }

    // The other formats go through JUCE's writers, which seek back to complete their headers:
    // into a file first, copied to the output at the end.
    const auto spoolFolder = output->sink->temporary ? output->sink->target.getParentDirectory()
                                                     : juce::File::getSpecialLocation(juce::File::tempDirectory);
    juce::String why;
    output->spool = TemporaryPath::create(spoolFolder, ".vorel-encode", why);
    if (! output->spool)
    {
        error = "cannot write " + output->name + ": " + why;
        return nullptr;
    }
    auto stream = std::make_unique<juce::FileOutputStream>(output->spool->getFile());
    if (! stream->openedOk())
    {
        error = "cannot write " + output->name + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormat> format;
    int quality = 0;
    juce::StringPairArray metadata;
    switch (settings.type)
    {
        case FileType::flac:
            format = std::make_unique<juce::FlacAudioFormat>();
            quality = 5;
            output->flacBlocks = sourceIsSameType ? source.flacBlocks : juce::Array<juce::MemoryBlock>();
            break;
        case FileType::aiff:
            format = std::make_unique<juce::AiffAudioFormat>();
            if (sourceIsSameType)
                metadata = source.metadata;
            break;
        case FileType::ogg:
        {
            auto ogg = std::make_unique<juce::OggVorbisAudioFormat>();
            // The input's own bit rate, or a high one for a file that had none.
            quality = sourceIsSameType ? oggQualityOf(source.file, *ogg) : 8;
            if (sourceIsSameType)
                metadata = source.metadata;
            format = std::move(ogg);
            break;
        }
        case FileType::wav: break;
    }
    output->writer.reset(format->createWriterFor(stream.get(), settings.sampleRate, (unsigned int) settings.channels,
                                                 settings.sampleFormat.bits, metadata, quality));
    if (output->writer == nullptr)
    {
        error = "cannot write " + fileTypeName(settings.type) + " at " + settings.sampleFormat.describe();
        return nullptr;
    }
    stream.release(); // the writer owns it now
    return output;
}

AudioOutput::~AudioOutput()
{
    writer.reset();
}

bool AudioOutput::write(const juce::AudioBuffer<float>& buffer, int start, int count)
{
    if (failed)
        return false;
    failed = wav != nullptr ? ! wav->write(*sink, buffer, start, count) : ! writer->writeFromAudioSampleBuffer(buffer, start, count);
    return ! failed;
}

std::optional<juce::String> AudioOutput::finish()
{
    auto writeError = [this]
    {
        const int code = sink->error != 0 ? sink->error : EIO;
        return "writing " + name + " failed: " + (code == EPIPE ? juce::String("the reading end was closed") : systemError(code));
    };
    if (failed)
        return writeError();

    if (wav != nullptr)
    {
        if (! wav->finish(*sink))
            return writeError();
    }
    else
    {
        writer.reset(); // completes the spooled file
        juce::FileInputStream in(spool->getFile());
        if (! in.openedOk())
            return "writing " + name + " failed";
        std::vector<char> chunk(1 << 16);
        if (! flacBlocks.isEmpty())
        {
            // "fLaC", the encoder's blocks (the last one no longer last; its own tags only when the
            // input has none: a file holds one comment block), the input's blocks, then the frames.
            bool inputHasComment = false;
            for (const auto& block : flacBlocks)
                inputHasComment = inputHasComment || (static_cast<const juce::uint8*>(block.getData())[0] & 0x7f) == 4;
            char magic[4];
            if (! readExactly(in, magic, 4) || ! sink->write(magic, 4))
                return writeError();
            for (;;)
            {
                juce::uint8 header[4];
                if (! readExactly(in, header, 4))
                    return "writing " + name + " failed";
                const bool last = (header[0] & 0x80) != 0;
                const int size = (header[1] << 16) | (header[2] << 8) | header[3];
                header[0] &= 0x7f;
                juce::MemoryBlock body((size_t) size);
                if (size > 0 && ! readExactly(in, body.getData(), size))
                    return "writing " + name + " failed";
                if (! (inputHasComment && header[0] == 4) && (! sink->write(header, 4) || ! sink->write(body.getData(), body.getSize())))
                    return writeError();
                if (last)
                    break;
            }
            for (int i = 0; i < flacBlocks.size(); ++i)
            {
                auto block = flacBlocks[i];
                auto* bytes = static_cast<juce::uint8*>(block.getData());
                bytes[0] = (juce::uint8) ((bytes[0] & 0x7f) | (i == flacBlocks.size() - 1 ? 0x80 : 0));
                if (! sink->write(block.getData(), block.getSize()))
                    return writeError();
            }
        }
        for (;;)
        {
            const int got = in.read(chunk.data(), (int) chunk.size());
            if (got <= 0)
                break;
            if (! sink->write(chunk.data(), (size_t) got))
                return writeError();
        }
        if (! sink->flush())
            return writeError();
        spool.reset();
    }

    if (sink->temporary)
    {
        const int fd = sink->fd;
        sink->fd = -1;
        if (::fchmod(fd, sink->mode) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0)
        {
            sink->error = errno;
            return writeError();
        }
        juce::String why;
        if (! sink->temporary->renameTo(sink->target, why))
            return "cannot move the result to " + sink->target.getFullPathName() + ": " + why;
        sink->temporary.reset();
    }
    return std::nullopt;
}
} // namespace vorel::cli::audio
