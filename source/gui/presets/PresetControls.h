#pragma once

#include "gui/controls/BaseButton.h"
#include "presets/FilesBrowserComponent.h"
#include "presets/FilesBrowserService.h"
#include "presets/PresetsFileService.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::components
{
/** A combo box that shows the sections of a file browser service as submenus. */
class BrowserComboBox : public juce::ComboBox, public zel::services::FilesBrowserComponent
{
public:
    BrowserComboBox();

    void selectItemByText(const juce::String& text, juce::NotificationType notification) override;
    void selectItemById(int id, juce::NotificationType notification) override;
    int getSelectedId() override { return juce::ComboBox::getSelectedId(); }
    int getNumItems() override { return juce::ComboBox::getNumItems(); }

    virtual void selectFirstItem();
};

/** The preset list of the main window. A mark after the name shows that the settings changed
    since the preset was loaded or saved; it goes when they are set back. */
class PresetsComboBox : public BrowserComboBox, private juce::ValueTree::Listener
{
public:
    PresetsComboBox(std::shared_ptr<zel::services::PresetsFileService> serviceToUse, std::string extensionToUse);
    ~PresetsComboBox() override;

    void updateItems(const std::vector<std::shared_ptr<zel::services::ItemsList>>& lists) override;
    void onSelectionChanged() override;
    void paintOverChildren(juce::Graphics&) override;

    /** Follows the settings of this state for the modified mark. */
    void watchState(std::shared_ptr<juce::AudioProcessorValueTreeState> stateToWatch);
    /** True while the settings differ from those of the preset last loaded or saved. */
    bool isModified() const noexcept { return modified; }
    /** Takes the current settings as the preset's own (after a load or a save). */
    void takeSettingsAsSaved();

    std::shared_ptr<zel::services::PresetsFileService> service;
    std::string extension;

private:
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override;
    void updateMark();
    /** Every parameter's value, by id. */
    std::map<juce::String, double> currentSettings() const;

    std::shared_ptr<juce::AudioProcessorValueTreeState> state;
    std::map<juce::String, double> savedSettings;
    bool modified = false;
};

class PresetSaveButton : public BaseButton
{
public:
    explicit PresetSaveButton(std::shared_ptr<zel::services::PresetsFileService> serviceToUse) : service(std::move(serviceToUse)) {}
    void clicked(const juce::ModifierKeys&) override;

    std::shared_ptr<zel::services::PresetsFileService> service;
};

/** Steps the browser's selection forwards or backwards, wrapping around. */
class ChangeItemBrowserButton : public BaseButton
{
public:
    ChangeItemBrowserButton(std::shared_ptr<zel::services::FilesBrowserComponent> targetToUse, int stepToUse)
        : target(std::move(targetToUse)), step(stepToUse)
    {
    }
    void clicked(const juce::ModifierKeys&) override;

    std::shared_ptr<zel::services::FilesBrowserComponent> target;
    int step;
};

class RescanButton : public BaseButton
{
public:
    explicit RescanButton(std::vector<std::shared_ptr<zel::services::FilesBrowserService>> servicesToUse)
        : services(std::move(servicesToUse))
    {
    }
    void clicked(const juce::ModifierKeys&) override;

    std::vector<std::shared_ptr<zel::services::FilesBrowserService>> services;
};

class ShowDirectoryButton : public BaseButton
{
public:
    explicit ShowDirectoryButton(std::shared_ptr<zel::services::FilesBrowserService> serviceToUse) : service(std::move(serviceToUse)) {}
    void clicked(const juce::ModifierKeys&) override;

    std::shared_ptr<zel::services::FilesBrowserService> service;
};
} // namespace zel::components
