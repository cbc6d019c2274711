#pragma once

// What the audio-file unit's parts share: byte order of file headers and error texts.
#include <juce_core/juce_core.h>

#include <cstring>
#include <sys/types.h>

namespace vorel::cli::audio::detail
{
//==============================================================================
// Little- and big-endian fields of file headers.
inline juce::uint32 le32(const juce::uint8* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24); }
inline juce::uint16 le16(const juce::uint8* p) { return (juce::uint16) (p[0] | (p[1] << 8)); }
inline juce::uint64 le64(const juce::uint8* p) { return (juce::uint64) le32(p) | ((juce::uint64) le32(p + 4) << 32); }
inline juce::uint32 be32(const juce::uint8* p) { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3]; }

inline void putLe32(juce::uint8* p, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}
inline void putLe16(juce::uint8* p, juce::uint16 v)
{
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
}
inline void putLe64(juce::uint8* p, juce::uint64 v)
{
    putLe32(p, (juce::uint32) v);
    putLe32(p + 4, (juce::uint32) (v >> 32));
}

inline bool readExactly(juce::InputStream& in, void* data, int size)
{
    return in.read(data, size) == size;
}

/** The system's text for an errno value, in lower case for the middle of a sentence. */
inline juce::String systemError(int error)
{
    return juce::String::fromUTF8(std::strerror(error)).toLowerCase();
}

/** The process's file creation mask (read once, before any worker thread runs). */
mode_t currentUmask();
} // namespace vorel::cli::audio::detail
