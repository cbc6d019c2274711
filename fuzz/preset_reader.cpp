// Preset files are user data that people download and share: whatever their bytes, reading one
// must not crash, hang or take unbounded memory, and what it sets must be valid.
#include "FuzzSupport.h"
#include "presets/PresetFileFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto tree = vorel::presets::parseValueTree(data, size);

    // Whatever we accept, JUCE's writer gives back in a form we accept again, unchanged.
    if (tree.has_value())
    {
        juce::MemoryOutputStream written;
        tree->writeToStream(written);
        auto again = vorel::presets::parseValueTree(written.getData(), written.getDataSize());
        if (! again.has_value() || ! again->isEquivalentTo(*tree))
            std::abort();
    }

    // The whole path the plug-in takes: file, migration, merge into the live state.
    static const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                 .getNonexistentChildFile("vorel-fuzz-preset-", ".qn");
    if (! file.replaceWithData(data, size))
        return 0;
    vorel::fuzz::resetState();
    vorel::fuzz::processor().getServices()->paramsService->loadStateFromFile(file.getFullPathName());
    vorel::fuzz::checkParameters();
    return 0;
}
