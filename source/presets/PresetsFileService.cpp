#include "presets/PresetsFileService.h"

#include "core/Log.h"

#include <stdexcept>

namespace zel::services
{
PresetsFileService::PresetsFileService(std::shared_ptr<ParametersTreeStateService> paramsServiceToUse,
                                       std::vector<juce::String> roots, const char* extensionToUse,
                                       const char* builtInName, const char* userFolder)
    : FilesBrowserService(std::move(roots), extensionToUse, builtInName),
      FileLoader(std::move(paramsServiceToUse)),
      userFolderName(userFolder)
{
}

PresetsFileService::~PresetsFileService() = default;

void PresetsFileService::addBuiltInItems(int& nextId)
{
    auto builtIn = std::make_shared<ItemsList>(builtInListName);
    noPresetItemId = nextId++;
    builtIn->addItem(noPresetText, noPresetItemId);
    initItemId = nextId++;
    builtIn->addItem(initText, initItemId);
    lists.push_back(builtIn);
}

juce::String PresetsFileService::itemTextFor(int itemId) const
{
    return findItemText(itemId);
}

void PresetsFileService::loadFinished()
{
    for (const auto& [key, callback] : loadCallbacks)
        if (callback != nullptr && *callback)
            (*callback)();
}

void PresetsFileService::addLoadCallback(int key, std::shared_ptr<std::function<void()>> callback)
{
    loadCallbacks[key] = std::move(callback);
}

juce::File PresetsFileService::getUserFolder() const
{
    if (rootFolders.empty())
        return {};
    return juce::File(rootFolders.front()).getChildFile(userFolderName);
}

void PresetsFileService::beforeSave(const juce::FileChooser&) {}
void PresetsFileService::afterSave() {}

void PresetsFileService::save()
{
    saveChooser.reset();

    try
    {
        const auto folder = getUserFolder();
        ensureDirectoryExists(folder);

        saveChooser = std::make_unique<juce::FileChooser>("Save", folder, juce::String("*") + extension, true);
        saveChooser->launchAsync(juce::FileBrowserComponent::saveMode,
                                 [this](const juce::FileChooser& chooser)
                                 {
                                     beforeSave(chooser);
                                     saveToChosenFile(chooser.getResult());
                                     afterSave();
                                 });
    }
    catch (const std::runtime_error& error)
    {
        logError(error.what());
    }
}

void PresetsFileService::saveToChosenFile(const juce::File& chosen)
{
    auto path = chosen.getFullPathName();

    // "name.qn.qn" or "name.qn.backup" is saved as "name.qn". Only the file name is cut, so a
    // folder whose name holds the extension can't redirect the write elsewhere.
    const auto fileName = chosen.getFileName();
    if (path.isNotEmpty() && fileName.contains(extension))
        path = chosen.getParentDirectory()
                   .getChildFile(fileName.upToFirstOccurrenceOf(extension, true, false))
                   .getFullPathName();

    if (path.isNotEmpty() && paramsService != nullptr && ! paramsService->saveStateToFile(path))
        logError("Could not write preset file " + path);

    rescan();

    if (attachedComponent != nullptr)
        attachedComponent->selectItemById(path.isNotEmpty() ? findItemId(path) : 0, juce::sendNotification);
}

void PresetsFileService::setPresetName(const std::string& name)
{
    auto valueTreeState = paramsService != nullptr ? paramsService->getValueTreeState() : nullptr;
    if (valueTreeState == nullptr)
        return;

    auto child = valueTreeState->state.getOrCreateChildWithName(presetType, nullptr);
    if (child.isValid())
        child.setProperty(nameProperty, juce::String::fromUTF8(name.c_str()), nullptr);
}

juce::String PresetsFileService::getPresetName() const
{
    auto valueTreeState = paramsService != nullptr ? paramsService->getValueTreeState() : nullptr;
    if (valueTreeState == nullptr)
        return {};
    return valueTreeState->state.getChildWithName(presetType).getProperty(nameProperty).toString();
}
} // namespace zel::services
