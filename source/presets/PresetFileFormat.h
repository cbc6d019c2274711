#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

namespace vorel::presets
{
/** Largest preset file we read; real presets are a few kilobytes. */
inline constexpr juce::int64 maximumPresetFileBytes = 1024 * 1024;

/** Limits on a tree read from outside. A real state has one root with about thirty children of
    two properties each; these are far above that and keep the cost of reading, merging and
    converting any input small. */
inline constexpr int maximumTreeDepth = 32;
inline constexpr int maximumTreeNodes = 4096;
inline constexpr int maximumPropertiesPerNode = 256;
inline constexpr int maximumArrayItems = 65536;

/** Reads a value tree in JUCE's stream form (what juce::ValueTree::writeToStream writes) from
    untrusted bytes. Unlike juce::ValueTree::readFromStream it checks every count and length
    against the bytes that are left, requires valid UTF-8 names, non-empty types and names,
    finite numbers and no bytes after the tree, and keeps within the limits above, so no input can
    make it allocate without bound, recurse deeply or loop for long. Returns nothing for malformed
    or truncated data. */
std::optional<juce::ValueTree> parseValueTree(const void* data, size_t numBytes);

/** Why a preset file gave no tree. */
enum class ReadProblem
{
    none,
    cannotOpen, // missing, unreadable or a folder
    empty,
    tooLarge,
    malformed
};

struct ReadResult
{
    std::optional<juce::ValueTree> tree;
    ReadProblem problem = ReadProblem::none;
};

/** Reads a preset file; no tree when it cannot be read, is empty, too large or malformed. */
ReadResult readStateFile(const juce::File& file);

/** Writes a tree to a temporary file beside the target and renames it into place, so a failed
    write never damages the file that was there. Refuses an empty path or a folder. */
bool writeStateFile(const juce::File& file, const juce::ValueTree& tree);

/** Largest host state blob we parse; a real one is a few kilobytes. */
// Our state is a few kilobytes. JUCE's XML parser rescans the rest of the text at every tag, so
// the time it takes grows with tags x length: this bound keeps a hostile blob to a fraction of a
// second (the fuzzer found 4 MB blobs that stalled it for minutes).
inline constexpr int maximumStateBlobBytes = 256 * 1024;
/** Most '<' characters that can open an element in a blob's XML. The parser's recursion depth
    never exceeds this count, so it bounds the stack a hostile blob can take. */
inline constexpr int maximumXmlTagOpenings = 1024;

/** Largest settings file we let JUCE read. */
inline constexpr juce::int64 maximumSettingsFileBytes = 1024 * 1024;

/** Whether XML text (up to its first zero byte) is safe to hand to juce::XmlDocument: no more
    possible element openings than the limit, no document type declaration, no processing
    instruction other than the XML declaration at the start, and no entity reference other than
    the five predefined ones and complete numeric character references. */
bool isXmlTextSafeToParse(const void* text, size_t numBytes);

/** Reads the XML of a host state blob (JUCE's copyXmlToBinary form) as
    juce::AudioProcessor::getXmlFromBinary does, but first rejects what could make JUCE's XML
    parser recurse too deeply, expand entities, loop or take long: blobs over the size limit, XML
    with a document type declaration, a processing instruction after the start, a malformed or
    unknown entity reference, or more possible element openings than the limit. The
    parsed document must also stay within the tree limits above and name no attribute twice in
    one element. */
std::unique_ptr<juce::XmlElement> parseStateBlob(const void* data, int sizeInBytes);

/** Drops from a loaded tree every child whose "value" property is present but not a finite
    number (NaN or infinity would pass straight into a parameter); those parameters keep their
    live values. Applies to the whole tree. */
void removeNonFiniteValues(juce::ValueTree& tree);
} // namespace vorel::presets
