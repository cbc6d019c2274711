#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace vorel::presets
{
/** Largest preset file we read; real presets are a few kilobytes. */
inline constexpr juce::int64 maximumPresetFileBytes = 1024 * 1024;

/** Reads a value tree in JUCE's stream form (what juce::ValueTree::writeToStream writes) from
    untrusted bytes. Unlike juce::ValueTree::readFromStream it checks every count and length
    against the bytes that are left and limits nesting, so no input can make it allocate without
    bound, recurse deeply or loop for long. Returns nothing for malformed or truncated data. */
std::optional<juce::ValueTree> parseValueTree(const void* data, size_t numBytes);

/** Reads a preset file; nothing when it cannot be read, is empty, too large or malformed. */
std::optional<juce::ValueTree> readStateFile(const juce::File& file);

/** Writes a tree to a temporary file beside the target and renames it into place, so a failed
    write never damages the file that was there. */
bool writeStateFile(const juce::File& file, const juce::ValueTree& tree);
} // namespace vorel::presets
