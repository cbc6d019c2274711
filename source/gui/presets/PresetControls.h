#pragma once

#include "gui/controls/BaseButton.h"
#include "presets/FilesBrowserComponent.h"
#include "presets/FilesBrowserService.h"
#include "presets/PresetsFileService.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

/** The preset list of the main window. */
class PresetsComboBox : public BrowserComboBox
{
public:
    PresetsComboBox(std::shared_ptr<zel::services::PresetsFileService> serviceToUse, std::string extensionToUse);

    void updateItems(const std::vector<std::shared_ptr<zel::services::ItemsList>>& lists) override;
    void onSelectionChanged() override;

    std::shared_ptr<zel::services::PresetsFileService> service;
    std::string extension;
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
