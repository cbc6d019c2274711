#include "presets/FileLoader.h"
#include "presets/FilesBrowserService.h"

namespace zel::services
{
FileLoader::FileLoader(std::shared_ptr<ParametersTreeStateService> service) : paramsService(std::move(service)) {}

FileLoader::~FileLoader() = default;

juce::String FileLoader::itemTextFor(int) const
{
    return {};
}

void FileLoader::loadFinished() {}

void FileLoader::beginUndoStep()
{
    auto valueTreeState = paramsService != nullptr ? paramsService->getValueTreeState() : nullptr;
    auto undoManager = paramsService != nullptr ? paramsService->getUndoManager() : nullptr;
    if (valueTreeState == nullptr || undoManager == nullptr)
        return;
    // Parameter values reach the tree on a timer; bring the pending ones in first, so that they
    // stay with the change they belong to.
    valueTreeState->copyState();
    undoManager->beginNewTransaction();
}

void FileLoader::load(int itemId)
{
    // Built-in ids are -1 until the first scan; no item can have that id.
    if (itemId > 0 && itemId == noPresetItemId)
    {
        currentPath = noPresetText;
        return;
    }

    auto valueTreeState = paramsService != nullptr ? paramsService->getValueTreeState() : nullptr;

    if (itemId > 0 && itemId == initItemId)
    {
        currentPath = noPresetText;
        beginUndoStep();
        // applyState may rearrange the loaded tree; the initial state must stay as it was.
        if (valueTreeState != nullptr && initialState.isValid())
            paramsService->applyState(initialState.createCopy(), valueTreeState->state);
        loadFinished();
        return;
    }

    const auto path = itemTextFor(itemId);
    if (samePath(path, currentPath))
        return;

    currentPath = path;
    if (paramsService != nullptr && path.isNotEmpty())
    {
        beginUndoStep();
        paramsService->loadStateFromFile(path);
    }
    loadFinished();
}
} // namespace zel::services
