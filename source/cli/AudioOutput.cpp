/*
 * Writes rendered audio to a file, a device or standard output as WAV, FLAC, AIFF or Ogg Vorbis.
 * AudioOutput::open picks a Sink for the destination. For a regular target that is a temporary
 * file beside it, which finish() renames over it; for a pipe, a device or standard output it is
 * the descriptor itself. WAV is encoded here straight into the Sink, and finish() patches in its
 * sizes when the Sink can seek. The other formats go through a JUCE writer into a spool file,
 * which finish() copies into the Sink, splicing in the input's FLAC metadata blocks on the way.
 * Calls run open, then write any number of times, then finish once.
 */
#include "cli/AudioFileBytes.h"
#include "cli/AudioFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorel::cli::audio
{
using namespace detail;

namespace
{
/** The encoder quality an Ogg Vorbis file was made with: the nominal bit rate its identification
    header carries, matched to the nearest of the writer's quality options (which name the same
    nominal rates); the writer's own estimate from the file's size when the header has none. */
int oggQualityOf(const juce::File& file, juce::OggVorbisAudioFormat& format)
{
    // Only the first 512 bytes are read. An unreadable file leaves the block empty, so the scan
    // finds nothing and the writer's estimate is used.
    juce::MemoryBlock head;
    if (auto in = file.createInputStream())
        in->readIntoMemoryBlock(head, 512);
    const auto* bytes = static_cast<const juce::uint8*>(head.getData());
    const char marker[] = "\x01vorbis";
    // The nominal rate is the 32-bit field 20 bytes after the start of the marker, and the bound
    // keeps a 27-byte window from the marker inside what was read. A zero or negative rate stops
    // the scan and falls through to the estimate.
    for (size_t i = 0; i + 27 <= head.getSize(); ++i)
        if (std::memcmp(bytes + i, marker, 7) == 0)
        {
            const auto nominal = (juce::int32) le32(bytes + i + 20);
            if (nominal <= 0)
                break;
            const auto options = format.getQualityOptions();
            int best = 0;
            // Each option's leading number is scaled by 1000 to compare with the header's bits per
            // second: a nominal 160000 matches an option whose text starts with 160 exactly. Only
            // a strictly smaller difference replaces best, so ties keep the lower index.
            for (int q = 1; q < options.size(); ++q)
                if (std::abs(options[q].getIntValue() * 1000 - nominal) < std::abs(options[best].getIntValue() * 1000 - nominal))
                    best = q;
            return best;
        }
    return format.estimateOggFileQuality(file);
}
} // namespace

//==============================================================================
/** Where the bytes of an output go: a file descriptor, written through a buffer. */
struct AudioOutput::Sink
{
    // Closed by the destructor only when ownsFd says it was opened here, so standard output is
    // never closed.
    int fd = -1;
    bool ownsFd = false;
    // True only where byte offsets in the descriptor equal output positions counted from zero,
    // which writeAt relies on to patch a header.
    bool seekable = false;
    std::optional<TemporaryPath> temporary; // for a regular file: renamed over `target` at the end
    juce::File target;
    // Permission bits applied to the temporary file before it is renamed over the target.
    mode_t mode = 0644;
    // Pending bytes, written out once they reach 64 KB or on flush.
    std::vector<char> buffer;
    // Bytes accepted by write so far, including those still buffered.
    juce::int64 position = 0;
    // The errno of the first failed write. Once it is set, write, flush and writeAt refuse further
    // work.
    int error = 0;

    ~Sink()
    {
        if (ownsFd && fd >= 0)
            ::close(fd);
    }

    // Loops because write may take fewer bytes than asked. An interrupted call is retried, and a
    // call that writes nothing is reported as EIO so the loop cannot spin.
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
        // The buffer is cleared even after a failed write; the recorded error stops every later
        // call.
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
        // A 100-byte write into an empty buffer returns at once; the write that brings the buffer
        // to 65536 bytes or more flushes all of it.
        return buffer.size() < (1u << 16) || flush();
    }

    /** Rewrites bytes already written (a header), for a sink that can seek. */
    bool writeAt(juce::int64 offset, const void* data, size_t size)
    {
        // Flushes first so the bytes being replaced are already in the file. Otherwise a later
        // flush would write the buffered placeholder over the patch.
        if (! flush())
            return false;
        const ssize_t put = ::pwrite(fd, data, size, (off_t) offset);
        // A short pwrite is not retried: it records errno when the call failed, or EIO otherwise.
        if (put != (ssize_t) size)
            error = put < 0 ? errno : EIO;
        return error == 0;
    }
};

/** Writes WAV: the input's chunks are carried over, and a stream that cannot seek gets a header
    of unknown length. Above 4 GB the file becomes RF64 (the JUNK chunk reserves the room). */
struct AudioOutput::WavEncoder
{
    // format and channels are set from the output settings before writeHeader. The offsets are
    // output positions where finish patches sizes; ds64Offset stays -1 when no JUNK room was
    // reserved.
    SampleFormat format;
    int channels = 2;
    juce::int64 riffSizeOffset = 4, ds64Offset = -1, dataSizeOffset = 0, dataStart = 0;
    // Sample bytes written so far, without any pad byte that finish adds.
    juce::uint64 dataBytes = 0;
    std::vector<char> block;

    // Builds the whole header in memory and writes it as the first output bytes, leaving
    // 0xFFFFFFFF in the RIFF and data size fields. For a seekable sink, a 36-byte JUNK chunk (an
    // 8-byte header plus 28 zero bytes) follows WAVE, the exact size of the ds64 chunk finish may
    // put there. With a plain fmt chunk and no carried chunks, dataStart is 12 + 36 + 24 + 8 = 80.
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
        // WAVE_FORMAT_EXTENSIBLE is kept only when the input was a WAV that used it; otherwise the
        // tag is 3 for float and 1 for integer PCM.
        const bool extensible = sourceIsWav && source.wavFormatTag == 0xfffe;
        const int bytesPerSample = format.bits / 8;
        header.write("fmt ", 4);
        header.writeInt(extensible ? 40 : 16);
        header.writeShort((short) (extensible ? 0xfffe : format.isFloat ? 3 : 1));
        header.writeShort((short) channels);
        header.writeInt((int) rate);
        // Average bytes per second and block alignment: at 48000 Hz, 2 channels and 24 bits these
        // are 288000 and 6.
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
        // The input's other chunks go before data, so they count in dataStart and in the RIFF
        // size.
        if (sourceIsWav)
            header.write(source.wavChunks.getData(), source.wavChunks.getSize());
        header.write("data", 4);
        dataSizeOffset = (juce::int64) header.getPosition();
        header.writeInt(-1);
        dataStart = (juce::int64) header.getPosition();
        return sink.write(header.getData(), header.getDataSize());
    }

    // Interleaves count frames from start into block and passes them to the sink. Only two source
    // pointers exist: a mono buffer supplies channel 0 for both, so both sides of a two-channel
    // file get the same samples.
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
                // Float output stores each sample's 32-bit pattern as it is, so values beyond ±1.0
                // are kept.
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
                // Example: 0.5 gives roundToInt(2147483647 × 0.5) = 1073741824. Shifted right,
                // that is 16384 for 16 bits, 4194304 for 24 bits, and 64 + 128 = 192 for 8 bits,
                // which are unsigned around 128. Inputs at or beyond ±1.0 clamp to the int limits
                // first.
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
        // A RIFF chunk of odd length is followed by one pad byte. It is written but not counted in
        // dataBytes, so the data size stays the sample length.
        if ((dataBytes & 1) != 0 && ! sink.write("\0", 1))
            return false;
        if (! sink.seekable)
            return sink.flush(); // the sizes stay unknown
        // The RIFF size counts everything after its own 8-byte header, pad byte included: with
        // dataStart 80 and 1001 data bytes it is 80 - 8 + 1001 + 1 = 1074.
        const juce::uint64 riffSize = (juce::uint64) dataStart - 8 + dataBytes + (dataBytes & 1);
        juce::uint8 field[4];
        // Up to 4294967295 the plain RIFF fields take the sizes; beyond that they keep the
        // 0xFFFFFFFF written by writeHeader.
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
        // The 36 bytes cover the JUNK chunk exactly: id, size 28, the 64-bit RIFF and data sizes,
        // and 12 zero bytes. Only a seekable sink reaches this path, and a seekable sink always
        // reserved that room.
        std::memcpy(ds64, "ds64", 4);
        putLe32(ds64 + 4, 28);
        putLe64(ds64 + 8, riffSize);
        putLe64(ds64 + 16, dataBytes);
        return sink.writeAt(0, "RF64", 4) && sink.writeAt(ds64Offset, ds64, sizeof(ds64));
    }
};

// Resolves the destination and makes the Sink. It then either writes the WAV header at once or
// prepares a JUCE writer over a spool file. Each failure returns null with a one-line message in
// error, and the partly built output is destroyed with it.
std::unique_ptr<AudioOutput> AudioOutput::open(const juce::String& argument, const OutputSettings& settings,
                                               const AudioInput& source, juce::String& error)
{
    std::unique_ptr<AudioOutput> output(new AudioOutput());
    output->settings = settings;
    auto sink = std::make_unique<Sink>();

    // "-" is standard output. It counts as seekable only when it is a regular file at offset 0,
    // because writeAt patches absolute offsets that assume the header began at byte 0.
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
        // stat follows links, so a link to a regular file is handled as that file.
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
            // Any stat failure other than a missing name stops here, for example a permission
            // error on the folder.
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
            // Without seeking, WAV goes out with unknown sizes, and the other formats spool in the
            // system temporary folder.
            sink->seekable = false;
        }
        else
        {
            // A regular file (through any links) or a new name: a temporary file beside the real
            // file, which replaces it when complete, so a link stays a link.
            juce::File target = file;
            // realpath resolves every link, so the temporary file is made in the real file's
            // folder and the rename replaces the real file. If realpath fails, the path as given
            // is used.
            if (info.st_mode != 0)
                if (char* real = ::realpath(path.c_str(), nullptr))
                {
                    target = juce::File(juce::String::fromUTF8(real));
                    std::free(real);
                }
            // A new name in a missing folder is refused; the folder is not created.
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
            // An existing file keeps its permission bits. A new one gets 0666 less the umask, e.g.
            // 0644 under umask 022.
            sink->mode = info.st_mode != 0 ? (info.st_mode & 07777) : (0666 & ~detail::currentUmask());
        }
    }
    output->sink = std::move(sink);

    // Chunks, FLAC blocks and tags carry over only when the input has the same file type as the
    // output.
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
        // WAV needs no spool: its samples go straight to the sink.
        return output;
    }

    // The other formats go through JUCE's writers, which seek back to complete their headers:
    // into a file first, copied to the output at the end.
    const auto spoolFolder = output->sink->temporary ? output->sink->target.getParentDirectory()
                                                     : juce::File::getSpecialLocation(juce::File::tempDirectory);
    juce::String why;
    // The spool sits beside the target when there is one, otherwise in the system temporary
    // folder.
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
            // Passed to createWriterFor as the quality option index.
            quality = 5;
            // Kept for finish, which splices these blocks into the encoded file.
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
        // Unreached, since WAV has already returned above.
        case FileType::wav: break;
    }
    output->writer.reset(format->createWriterFor(stream.get(), settings.sampleRate, (unsigned int) settings.channels,
                                                 settings.sampleFormat.bits, metadata, quality));
    // On failure the local pointer still holds the stream and destroys it.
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
    // Releases the writer, and the stream it holds, before any member is destroyed.
    writer.reset();
}

bool AudioOutput::write(const juce::AudioBuffer<float>& buffer, int start, int count)
{
    if (failed)
        return false;
    // Once a write fails, failed stays set, and each later write and finish reports it without
    // touching the sink.
    failed = wav != nullptr ? ! wav->write(*sink, buffer, start, count) : ! writer->writeFromAudioSampleBuffer(buffer, start, count);
    return ! failed;
}

std::optional<juce::String> AudioOutput::finish()
{
    auto writeError = [this]
    {
        // A failure with no recorded errno, such as a JUCE writer returning false, is reported as
        // EIO; EPIPE gets its own wording.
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
            // Type 4 in the low seven bits of a block's first byte marks a comment block. If any
            // input block is one, the encoder's own is dropped below.
            for (const auto& block : flacBlocks)
                inputHasComment = inputHasComment || (static_cast<const juce::uint8*>(block.getData())[0] & 0x7f) == 4;
            char magic[4];
            if (! readExactly(in, magic, 4) || ! sink->write(magic, 4))
                return writeError();
            for (;;)
            {
                juce::uint8 header[4];
                // Each block header is one byte holding the last flag (bit 7) and the type, then a
                // 24-bit big-endian length: 0x00 0x00 0x22 is 34 bytes.
                if (! readExactly(in, header, 4))
                    return "writing " + name + " failed";
                const bool last = (header[0] & 0x80) != 0;
                const int size = (header[1] << 16) | (header[2] << 8) | header[3];
                // The flag is cleared on every encoder block because the input's blocks follow. A
                // truncated spool ends with an error instead of copying a partial block.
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
                // Only the final input block gets the last flag, whatever flags the stored blocks
                // had.
                bytes[0] = (juce::uint8) ((bytes[0] & 0x7f) | (i == flacBlocks.size() - 1 ? 0x80 : 0));
                if (! sink->write(block.getData(), block.getSize()))
                    return writeError();
            }
        }
        // Whatever remains of the spool is copied in 64 KB chunks: the frames, or the whole file
        // when there are no FLAC blocks.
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
        // The descriptor is taken out of the sink first, so the destructor never closes it again,
        // whether or not the calls below succeed.
        const int fd = sink->fd;
        sink->fd = -1;
        // Mode and fsync come before the rename, so the target name only ever points at finished,
        // synced data.
        if (::fchmod(fd, sink->mode) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0)
        {
            sink->error = errno;
            return writeError();
        }
        juce::String why;
        // The rename is the last step; until it succeeds the target is untouched.
        if (! sink->temporary->renameTo(sink->target, why))
            return "cannot move the result to " + sink->target.getFullPathName() + ": " + why;
        sink->temporary.reset();
    }
    return std::nullopt;
}
} // namespace vorel::cli::audio
