/*
 * Manages saving and naming presets on top of the file browser and loader bases. A save opens an
 * asynchronous dialog in the user folder, turns the chosen name into a preset file name, asks
 * before replacing an existing file, writes the live state, rescans and selects the new item. The
 * `alive` token and the open question box are shared between the dialog callbacks and the
 * destructor, so an answer that arrives after destruction writes nothing. Load callbacks
 * registered here run after each finished load.
 */
#include "presets/PresetsFileService.h"

#include "core/Log.h"

#include <cstring>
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
    // The default question is a modal box; it can be swapped for another asker, since
    // `saveToChosenFile` only calls through this member.
    askToReplace = [this](const juce::File& file, std::function<void(bool)> answer) {
        showReplaceQuestion(file, std::move(answer));
    };
}

PresetsFileService::~PresetsFileService()
{
    // The token expires before the box is closed, so any answer delivered while the box leaves
    // sees an expired token and writes nothing.
    alive.reset();
    if (replaceQuestion != nullptr)
        replaceQuestion->exitModalState(0);
}

void PresetsFileService::addBuiltInItems(int& nextId)
{
    // The built-in items take two consecutive ids from the shared counter: with `nextId` 1, "No
    // Preset" gets 1, "Init" gets 2, and later lists start at 3.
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
    // The callbacks run in ascending key order because `loadCallbacks` is a std::map; null
    // pointers and empty functions are skipped.
    for (const auto& [key, callback] : loadCallbacks)
        if (callback != nullptr && *callback)
            (*callback)();
}

void PresetsFileService::addLoadCallback(int key, std::shared_ptr<std::function<void()>> callback)
{
    // A second callback with the same key replaces the first.
    loadCallbacks[key] = std::move(callback);
}

juce::File PresetsFileService::getUserFolder() const
{
    // Only the first root is used; with no roots the folder is empty.
    if (rootFolders.empty())
        return {};
    return juce::File(rootFolders.front()).getChildFile(userFolderName);
}

void PresetsFileService::beforeSave(const juce::FileChooser&) {}
void PresetsFileService::afterSave() {}

juce::String PresetsFileService::proposedName() const
{
    const auto& path = getCurrentPath();
    if (juce::File::isAbsolutePath(path) && path.endsWith(extension))
        return juce::File(path).getFileName().dropLastCharacters((int) std::strlen(extension));
    return "New preset";
}

void PresetsFileService::save()
{
    // Dropping the previous chooser first leaves at most one save dialog alive.
    saveChooser.reset();

    try
    {
        const auto folder = getUserFolder();
        ensureDirectoryExists(folder);

        // The dialog proposes a file name; given only the folder, some dialogs propose the
        // folder's own name ("User").
        saveChooser = std::make_unique<juce::FileChooser>("Save preset", folder.getChildFile(proposedName() + extension),
                                                          juce::String("*") + extension, true);
        // No overwrite warning from the dialog: it would check the name before the extension is
        // added. saveToChosenFile asks about the file that would really be replaced.
        saveChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                 [this](const juce::FileChooser& chooser)
                                 {
                                     // The hooks run around the save and do nothing here, so
                                     // subclasses can act before and after it.
                                     beforeSave(chooser);
                                     saveToChosenFile(chooser.getResult());
                                     afterSave();
                                 });
    }
    catch (const std::runtime_error& error)
    {
        // A std::runtime_error thrown while preparing the folder or the dialog is logged, and no
        // dialog opens.
        logError(error.what());
    }
}

juce::File PresetsFileService::presetFileFor(const juce::File& chosen) const
{
    if (chosen == juce::File())
        return {};

    const auto fileName = chosen.getFileName();
    // The match is anywhere in the name, so "x.qnotes" with ".qn" becomes "x.qn".
    if (fileName.contains(extension))
        return chosen.getParentDirectory().getChildFile(fileName.upToFirstOccurrenceOf(extension, true, false));
    return chosen.getParentDirectory().getChildFile(fileName + extension);
}

void PresetsFileService::saveToChosenFile(const juce::File& chosen)
{
    const auto file = presetFileFor(chosen);
    if (file == juce::File())
    {
        // A cancelled dialog still rescans, and id 0 clears the selection.
        rescan();
        if (attachedComponent != nullptr)
            attachedComponent->selectItemById(0, juce::sendNotification);
        return;
    }

    if (file.isDirectory())
    {
        logError("Not saved: " + file.getFullPathName() + " is a folder");
        return;
    }

    // A new file, or no asker set, is written at once with no question.
    if (! file.existsAsFile() || ! askToReplace)
    {
        writePreset(file);
        return;
    }

    // The file is captured by value and the token weakly, so a late answer touches neither a dead
    // service nor a changed choice.
    askToReplace(file, [this, file, token = std::weak_ptr<bool>(alive)](bool replace) {
        if (replace && ! token.expired())
            writePreset(file);
    });
}

void PresetsFileService::writePreset(const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (paramsService != nullptr && ! paramsService->saveStateToFile(path))
        logError("Could not write preset file " + path);

    // The rescan comes before the lookup so the new file has an id to select.
    rescan();

    if (attachedComponent != nullptr)
        attachedComponent->selectItemById(findItemId(path), juce::sendNotification);
}

void PresetsFileService::showReplaceQuestion(const juce::File& file, std::function<void(bool)> answer)
{
    // An earlier question still open is dismissed with the Cancel result, so at most one is shown.
    if (replaceQuestion != nullptr)
        replaceQuestion->exitModalState(0);

    // If the attached control is not a Component the cast yields null, and the box is not tied to
    // any component.
    auto* associated = dynamic_cast<juce::Component*>(attachedComponent.get());
    auto box = std::make_unique<juce::AlertWindow>("Replace preset?",
                                                   "A preset named \"" + file.getFileNameWithoutExtension()
                                                       + "\" already exists in " + file.getParentDirectory().getFileName()
                                                       + ". Replace it with the current settings?",
                                                   juce::MessageBoxIconType::QuestionIcon, associated);
    box->addButton("Replace", 1, juce::KeyPress(juce::KeyPress::returnKey));
    box->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    box->setEscapeKeyCancels(true);

    // The SafePointer is taken before ownership passes to the box, which deletes itself when
    // dismissed because of the final `true`.
    replaceQuestion = box.get();
    // Result 1 is the Replace button, reached with Return; Cancel and Escape give 0, which answers
    // false.
    box.release()->enterModalState(true, juce::ModalCallbackFunction::create([answer = std::move(answer)](int result) {
                                       if (answer)
                                           answer(result == 1);
                                   }),
                                   true);
}

void PresetsFileService::setPresetName(const std::string& name)
{
    auto valueTreeState = paramsService != nullptr ? paramsService->getValueTreeState() : nullptr;
    if (valueTreeState == nullptr)
        return;

    // The child is created or changed without an undo manager, and the name is read as UTF-8.
    auto child = valueTreeState->state.getOrCreateChildWithName(presetType, nullptr);
    if (child.isValid())
        child.setProperty(nameProperty, juce::String::fromUTF8(name.c_str()), nullptr);
}

juce::String PresetsFileService::getPresetName() const
{
    auto valueTreeState = paramsService != nullptr ? paramsService->getValueTreeState() : nullptr;
    if (valueTreeState == nullptr)
        return {};
    // With no "Preset" child the lookup gives an invalid tree, whose missing property converts to
    // an empty string.
    return valueTreeState->state.getChildWithName(presetType).getProperty(nameProperty).toString();
}
} // namespace zel::services
