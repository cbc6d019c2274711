#pragma once

#include "core/DataFolders.h"
#include "core/VorelAudioProcessor.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vorel::test
{
/** The log written so far (log.txt in the temporary user data folder). */
inline juce::String readLog()
{
    return getUserDataFolder().getChildFile("log.txt").loadFileAsString();
}

/** The log lines written after `before` (the log's text at some earlier point). */
inline juce::String logSince(const juce::String& before)
{
    const auto now = readLog();
    return now.startsWith(before) ? now.substring(before.length()) : now;
}

/** The stream form of a tree, as a preset file holds it. */
inline juce::MemoryBlock streamBytes(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

/** A state tree of the given root type holding one PARAM child per (id, value). */
inline juce::ValueTree stateTree(const juce::String& rootType, std::initializer_list<std::pair<const char*, juce::var>> values)
{
    juce::ValueTree root { juce::Identifier(rootType) };
    for (const auto& [id, value] : values)
        root.appendChild(juce::ValueTree("PARAM").setProperty("id", id, nullptr).setProperty("value", value, nullptr), nullptr);
    return root;
}

inline void writeBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.getData(), bytes.getSize());
}
} // namespace vorel::test
