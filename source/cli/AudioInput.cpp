/*
 * Opens an audio input for reading. Standard input and non-regular files are first copied to a
 * temporary file, and the JUCE reader is then chosen by content. The length the header declares is
 * checked against the data actually present: WAV and AIFF chunk walks find the data's byte extent,
 * while FLAC is probed by seeking. The checked length is written back into the reader, and a file
 * shorter than its header promises is reported as an error. The same passes collect the WAV chunks
 * and FLAC blocks kept for carrying over.
 */
#include "cli/AudioFileBytes.h"
#include "cli/AudioFiles.h"

#include <FLAC/stream_decoder.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorel::cli::audio
{
using namespace detail;

namespace
{
/** Where a file's samples are and how many bytes its header promises. */
struct DataExtent
{
    // Byte offset of the first sample in the file.
    juce::int64 start = 0;
    // Data size in bytes as the header states it, before it is checked against the file size.
    juce::uint64 declaredBytes = 0;
    // Set when the header's sizes cannot be trusted, so that the length is taken from the file
    // size instead.
    bool unknownLength = false;
};

/** Reads a WAV file's chunk list: the data's extent, the format tag and the chunks to carry. */
std::optional<DataExtent> scanWav(juce::InputStream& in, AudioInput& input)
{
    // Returns nothing when the header is not RIFF or RF64 WAVE, or when no data chunk is found;
    // openInput then keeps the reader's own length. The format tag, channel mask and chunks are
    // written into input even in that case.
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
    // Chunks start right after the 12-byte header, and each one is padded to an even size. A
    // 7-byte chunk at 36, for example, has its body at 44, and the next chunk starts at 52.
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
            // In RF64 an all-ones 32-bit size means the real size is in ds64, which is known here
            // only if ds64 came before data in the walk.
            extent.declaredBytes = rf64 && size == 0xffffffffu ? ds64DataSize : size;
            // What a writer that could not seek back leaves: the sizes it never knew.
            extent.unknownLength = (! rf64 && size == 0xffffffffu)
                                   || (size == 0 && (riffSize == 0 || riffSize == 0xffffffffu) && fileSize > body);
            data = extent;
            // The walk continues past a data chunk that ends inside the file, so chunks after the
            // samples are still collected.
            if (extent.unknownLength || body + (juce::int64) extent.declaredBytes >= fileSize)
                break;
            position = body + (juce::int64) extent.declaredBytes + (extent.declaredBytes & 1);
            continue;
        }

        // A chunk that runs past the end of the file stops the walk, and what was found so far is
        // kept.
        if (body + (juce::int64) size > fileSize)
            break;
        juce::MemoryBlock content((size_t) size);
        if (size > 0 && ! readExactly(in, content.getData(), (int) size))
            break;
        const auto* bytes = static_cast<const juce::uint8*>(content.getData());

        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The format tag is the first field of fmt; for the extensible tag the channel mask
            // sits at byte 20.
            if (size >= 2)
                input.wavFormatTag = le16(bytes);
            if (input.wavFormatTag == 0xfffe && size >= 24)
                input.wavChannelMask = le32(bytes + 20);
        }
        else if (std::memcmp(chunk, "ds64", 4) == 0)
        {
            // The data size is the second 64-bit field of ds64.
            if (size >= 16)
                ds64DataSize = le64(bytes + 8);
        }
        else if (std::memcmp(chunk, "JUNK", 4) != 0 && std::memcmp(chunk, "junk", 4) != 0
                 && std::memcmp(chunk, "fact", 4) != 0 && std::memcmp(chunk, "PAD ", 4) != 0)
        {
            // Kept chunks are stored whole, header included, with the pad byte restored, so that
            // they can be written back in sequence.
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
    // Stops as soon as both COMM and SSND have been seen. The COMM frame count follows its 2-byte
    // channel count. The first field of SSND is an offset, and the samples start that many bytes
    // after 16 bytes past the chunk's start (the 8-byte chunk header plus the offset and
    // block-size fields).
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
    // The declared bytes are frames times frameBytes: 1000 stereo 16-bit frames, for example, give
    // 4000. AIFF has no unknown-length case here.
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
        // Each metadata block header is one byte holding the last-block flag (high bit) and the
        // type, then a 24-bit big-endian length.
        const int type = header[0] & 0x7f;
        const int size = (header[1] << 16) | (header[2] << 8) | header[3];
        // Blocks are kept with their 4-byte header so that they can be written back as they are.
        juce::MemoryBlock block(4 + (size_t) size);
        std::memcpy(block.getData(), header, 4);
        if (! readExactly(in, static_cast<char*>(block.getData()) + 4, size))
            break;
        // Types 2, 4, 5 and 6 are the APPLICATION, VORBIS_COMMENT, CUESHEET and PICTURE blocks.
        if (type == 2 || type == 4 || type == 5 || type == 6)
            blocks.add(block);
        // The last-block flag ends the metadata; a short read also ends it, keeping the blocks
        // gathered so far.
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
    // Owns the libFLAC decoder and also serves as the error callback's client data, so the
    // callback can mark a failed seek.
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

    // Decoded audio is discarded; only whether a seek lands matters.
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
        // After a failed seek, libFLAC leaves the decoder in a seek-error state that must be
        // flushed before it can seek again.
        if (FLAC__stream_decoder_get_state(flac.decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
            FLAC__stream_decoder_flush(flac.decoder);
        return reached;
    };
    // When the last sample is reached, the file is whole and no search runs.
    if (reaches(total - 1))
        return total;
    if (! reaches(0))
        return 0;
    // Binary search for the last reachable sample. With total 1000, sample 0 reachable and sample
    // 999 not, the range halves on each step until high is low + 1, and low + 1 is then the count
    // of reachable samples.
    juce::int64 low = 0, high = total - 1; // low is reached, high is not
    while (high - low > 1)
    {
        const auto middle = low + (high - low) / 2;
        (reaches(middle) ? low : high) = middle;
    }
    return low + 1;
}


// For example, 88200 samples at 44100 Hz give "2.00 s".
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
    // The file already exists after create, so it is opened without O_CREAT.
    const int out = ::open(copy->getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0)
        return "cannot copy " + name + " to a temporary file: " + systemError(errno);
    std::vector<char> buffer(1 << 16);
    std::optional<juce::String> problem;
    for (;;)
    {
        // Reads in 64 KiB pieces until end of stream; EINTR retries the read instead of ending the
        // copy.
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
        // write may take fewer bytes than offered, so this loops until the whole piece is written;
        // a return of zero or an error stops the copy.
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
    // A close error is reported only when nothing failed earlier, so the first cause is the one
    // returned.
    if (::close(out) != 0 && ! problem)
        problem = "cannot copy " + name + " to a temporary file: " + systemError(errno);
    if (problem)
        return problem;
    // input.file and input.copy are set only when the whole stream was copied.
    input.file = copy->getFile();
    input.copy = std::move(copy);
    return std::nullopt;
}
} // namespace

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
        // stat comes first so that a missing file gets its own message and a folder is refused
        // before any open.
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
    // Only mono and stereo pass, and Analyze's block reads rely on that.
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return juce::String((int) reader.numChannels) + " channels in " + input.name + "; only mono and stereo are supported";
    if (reader.lengthInSamples < 0 || ! (reader.sampleRate > 0.0))
        return input.name + " has no valid length or sample rate";

    // Float is recorded only for 32-bit data; any other width keeps isFloat false.
    input.sampleFormat = { (int) reader.bitsPerSample, reader.usesFloatingPointData && reader.bitsPerSample == 32 };
    input.length = reader.lengthInSamples;
    input.metadata = reader.metadataValues;

    const auto formatName = reader.getFormatName();
    // The type comes from the reader's format name, and any name not matching FLAC, AIFF or Ogg
    // counts as WAV.
    input.type = formatName.containsIgnoreCase("flac")   ? FileType::flac
                 : formatName.containsIgnoreCase("aiff") ? FileType::aiff
                 : formatName.containsIgnoreCase("ogg")  ? FileType::ogg
                                                         : FileType::wav;
    // Vorbis has no bit depth, so 16-bit is recorded.
    if (input.type == FileType::ogg)
        input.sampleFormat = { 16, false };

    // The header's length against the bytes really there.
    juce::FileInputStream stream(input.file);
    if (! stream.openedOk())
        return "cannot read " + input.name;
    // Bytes per sample frame: stereo 24-bit, for example, gives 2 × 24 / 8 = 6. It is 0 only when
    // bitsPerSample is 0, a case the extent check below skips.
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
        // FLAC gives no byte extent to compare, so whether its samples are there is tested by
        // seeking.
        const auto present = reachableFlacSamples(input.file, input.length);
        if (present < input.length)
            return input.name + " is cut short: its header promises " + juce::String(input.length) + " samples ("
                   + seconds(input.length, reader.sampleRate) + ") but only about " + juce::String(present) + " are there; "
                   + juce::String(input.length - present) + " samples (" + seconds(input.length - present, reader.sampleRate)
                   + ") are missing";
    }

    // Ogg and FLAC never have an extent, and neither does a WAV or AIFF whose chunks were not
    // found, so their length stays the reader's.
    if (extent && frameBytes > 0)
    {
        const juce::int64 available = juce::jmax((juce::int64) 0, stream.getTotalLength() - extent->start);
        if (extent->unknownLength)
        {
            // With an unknown length the samples run to the end of the file, and integer division
            // drops a partial trailing frame: 4003 bytes of 4-byte frames give 1000.
            input.length = available / frameBytes;
        }
        else if ((juce::uint64) available < extent->declaredBytes)
        {
            // Example: 600 declared bytes, 450 present and 6-byte frames give 100 promised
            // samples, 75 present, 25 missing and 150 missing bytes.
            const auto declared = (juce::int64) (extent->declaredBytes / (juce::uint64) frameBytes);
            const auto present = available / frameBytes;
            return input.name + " is cut short: its header promises " + juce::String(declared) + " samples ("
                   + seconds(declared, reader.sampleRate) + ") but only " + juce::String(present) + " are there; "
                   + juce::String(declared - present) + " samples (" + seconds(declared - present, reader.sampleRate)
                   + ", " + juce::String((juce::int64) extent->declaredBytes - available) + " bytes) are missing";
        }
        else
        {
            // Takes the smaller of the reader's length and the header's, so the result runs past
            // neither.
            input.length = juce::jmin(reader.lengthInSamples, (juce::int64) (extent->declaredBytes / (juce::uint64) frameBytes));
        }
        // Writing the checked length back into the reader keeps its reads within the data that
        // exists.
        reader.lengthInSamples = input.length;
    }
    return std::nullopt;
}
} // namespace vorel::cli::audio
