#pragma once

#include "core/ParametersTreeStateService.h"
#include "presets/FileLoader.h"
#include "presets/FilesBrowserService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::services
{
/** The preset service: scans the preset roots (built-in "No Preset" and "Init" first in the
    "Factory" section), loads presets by id, and saves the live state as a preset file. */
class PresetsFileService : public FilesBrowserService, public FileLoader
{
public:
    PresetsFileService(std::shared_ptr<ParametersTreeStateService> paramsService, std::vector<juce::String> rootFolders,
                       const char* extension, const char* builtInListName, const char* userFolderName);
    ~PresetsFileService() override;

    /** Opens the save dialog in the user folder, proposing `proposedName()`; the file is
        written when it closes. */
    void save();

    /** What happens when the save dialog closes, for the file chosen (juce::File() when it was
        cancelled). The name is made a preset file name (`presetFileFor`); when that file exists
        already the user is asked first (`askToReplace`), and nothing is written unless they
        agree. Writing rescans the folders and selects the saved item (id 0 when the scan doesn't
        list it). A cancelled dialog rescans and selects nothing. */
    void saveToChosenFile(const juce::File& chosen);

    /** The file a name chosen in the save dialog is written to. Linux file dialogs don't add the
        filter's extension, so a name without it gets it ("My Mix" -> "My Mix.qn"); a name in
        which it occurs is cut right after its first occurrence ("a.qn.qn" -> "a.qn"). Only the
        file name is looked at, never the folders above it. */
    juce::File presetFileFor(const juce::File& chosen) const;

    /** The name the save dialog proposes: the file name of the preset loaded last, or
        "New preset" when none is. */
    juce::String proposedName() const;

    /** Asks whether `file` may be replaced and calls `answer` with the reply (true: replace).
        By default a modal question box over the attached browser control; replaceable. */
    std::function<void(const juce::File& file, std::function<void(bool)> answer)> askToReplace;

    /** Sets "Name" of the live state's "Preset" child, creating the child when missing. */
    void setPresetName(const std::string& name);
    /** "Name" of the live state's "Preset" child, empty when there is none. */
    juce::String getPresetName() const;

    /** The folder the save dialog opens: "User" in the first root. */
    juce::File getUserFolder() const;

    /** Adds a callback run (in key order) after every load that changed the state. */
    void addLoadCallback(int key, std::shared_ptr<std::function<void()>> callback);

protected:
    void addBuiltInItems(int& nextId) override;
    virtual void beforeSave(const juce::FileChooser& chooser);
    virtual void afterSave();

    juce::String itemTextFor(int itemId) const override;
    void loadFinished() override;

private:
    /** Writes the live state to `file`, rescans and selects the new item. */
    void writePreset(const juce::File& file);
    void showReplaceQuestion(const juce::File& file, std::function<void(bool)> answer);

    std::unique_ptr<juce::FileChooser> saveChooser;
    juce::Component::SafePointer<juce::AlertWindow> replaceQuestion;
    /** Expires with the service, so that a question still open can't call back into it. */
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::map<int, std::shared_ptr<std::function<void()>>> loadCallbacks;
    juce::Identifier presetType { "Preset" };
    juce::Identifier nameProperty { "Name" };
    const char* userFolderName;
};
} // namespace zel::services
