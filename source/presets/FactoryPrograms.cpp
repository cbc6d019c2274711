/*
 * Presents the factory preset files as host programs. factoryFiles builds a name-sorted list once
 * per process (a function-local static), and the count, name and load functions all index into it.
 * Loading looks the file up among the presets service's scanned items so it takes the same route
 * as the editor menu. Only when the file is not found there is it read straight into the parameter
 * state.
 */
#include "presets/FactoryPrograms.h"

#include "core/DataFolders.h"
#include "core/ServiceContainer.h"
#include "core/VorelAudioProcessor.h"
#include "presets/PresetsFileService.h"

#include <algorithm>

namespace vorel::presets
{
namespace
{
const juce::Array<juce::File>& factoryFiles()
{
    static const juce::Array<juce::File> files = []
    {
        auto found = getSharedDataFolder().getChildFile("Presets/Factory").findChildFiles(juce::File::findFiles, false, "*.qn");
        std::sort(found.begin(), found.end(),
                  [](const juce::File& a, const juce::File& b)
                  {
                      const int order = a.getFileName().compareIgnoreCase(b.getFileName());
                      // Names that differ only in case keep a fixed order. For "Bass.qn" and
                      // "bass.qn", compareIgnoreCase gives 0, and the exact comparison then puts
                      // "Bass.qn" first.
                      return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
                  });
        return found;
    }();
    return files;
}
} // namespace

int numberOfFactoryPrograms()
{
    // The count is never below 1. With no files, index 0 is named "Vorel" and loading it returns
    // false without touching the state.
    return juce::jmax(1, factoryFiles().size());
}

juce::String factoryProgramName(int index)
{
    const auto& files = factoryFiles();
    return juce::isPositiveAndBelow(index, files.size()) ? files.getReference(index).getFileNameWithoutExtension()
                                                         : juce::String("Vorel");
}

bool loadFactoryProgram(VorelAudioProcessor& processor, int index)
{
    const auto& files = factoryFiles();
    if (! juce::isPositiveAndBelow(index, files.size()))
        return false;
    const auto path = files.getReference(index).getFullPathName();

    auto presets = processor.getServices()->presets;
    // The rescan refreshes the item ids before the full path is matched. The match is exact text
    // equality, not samePath.
    presets->rescan();
    for (const auto& list : presets->getLists())
        for (const auto& [id, text] : list->items)
            if (text == path)
            {
                presets->load(id);
                return true;
            }
    // Not in the scan (a folder the scan does not see): straight into the state.
    return processor.getServices()->paramsService->loadStateFromFile(path);
}
} // namespace vorel::presets
