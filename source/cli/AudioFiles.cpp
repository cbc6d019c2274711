/*
 * Maps between the texts and types that describe an output: sample formats parsed from text, file
 * types from a name's extension, and which sample formats each type can store, with a fallback for
 * the ones it cannot.
 */
#include "cli/AudioFiles.h"

namespace vorel::cli::audio
{
//==============================================================================
juce::String SampleFormat::describe() const
{
    // bits is not shown for floats, which parseBits only makes as 32-bit.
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
    // juce::File expects an absolute path, so a bare or relative name is given a leading slash;
    // only its extension is looked at.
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

// For example, 8-bit into FLAC gives 16-bit, and 32-bit integer or float into FLAC or AIFF gives
// 24-bit. Ogg keeps what was asked, since canHold accepts every format for it.
SampleFormat closestSampleFormat(FileType type, SampleFormat wanted)
{
    if (canHold(type, wanted))
        return wanted;
    if (type == FileType::flac && wanted.bits < 16)
        return { 16, false };
    return { 24, false }; // 32-bit integer or float into FLAC or AIFF
}
} // namespace vorel::cli::audio
