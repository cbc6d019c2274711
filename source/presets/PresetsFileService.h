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

    /** Opens the save dialog in the user folder; the file is written when it closes. */
    void save();

    /** What happens when the save dialog closes, for the file chosen (juce::File() when it was
        cancelled): a name in which the extension occurs is cut right after its first
        occurrence, the state is written, the folders rescanned and the saved item selected
        (id 0 when the scan doesn't list it). */
    void saveToChosenFile(const juce::File& chosen);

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
    std::unique_ptr<juce::FileChooser> saveChooser;
    std::map<int, std::shared_ptr<std::function<void()>>> loadCallbacks;
    juce::Identifier presetType { "Preset" };
    juce::Identifier nameProperty { "Name" };
    const char* userFolderName;
};
} // namespace zel::services
