#include "gui/presets/PresetControls.h"

namespace zel::components
{
namespace
{
/** The item at a position of the whole menu, submenus included, in menu order. */
const juce::PopupMenu::Item* itemAt(juce::PopupMenu& menu, int index)
{
    int position = 0;
    std::function<const juce::PopupMenu::Item*(juce::PopupMenu&)> walk = [&](juce::PopupMenu& m) -> const juce::PopupMenu::Item* {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
        {
            auto& item = it.getItem();
            if (item.subMenu != nullptr)
            {
                if (auto* found = walk(*item.subMenu))
                    return found;
            }
            else if (item.itemID != 0)
            {
                if (position == index)
                    return &item;
                ++position;
            }
        }
        return nullptr;
    };
    return walk(menu);
}
} // namespace

BrowserComboBox::BrowserComboBox() : juce::ComboBox(juce::String())
{
    onChange = [this] { onSelectionChanged(); };
}

void BrowserComboBox::selectItemByText(const juce::String& text, juce::NotificationType notification)
{
    auto* menu = getRootMenu();
    for (int i = 0; i < getNumItems(); ++i)
    {
        const auto* item = itemAt(*menu, i);
        if (item != nullptr && item->text.equalsIgnoreCase(text))
        {
            setSelectedId(item->itemID, notification);
            onSelectionChanged();
            return;
        }
    }
}

void BrowserComboBox::selectItemById(int id, juce::NotificationType notification)
{
    auto* menu = getRootMenu();
    for (int i = 0; i < getNumItems(); ++i)
    {
        const auto* item = itemAt(*menu, i);
        if (item != nullptr && item->itemID == id && id != 0)
        {
            setSelectedId(id, notification);
            onSelectionChanged();
            return;
        }
    }
}

void BrowserComboBox::selectFirstItem()
{
    setSelectedId(1, juce::dontSendNotification);
    onSelectionChanged();
}

PresetsComboBox::PresetsComboBox(std::shared_ptr<zel::services::PresetsFileService> serviceToUse, std::string extensionToUse)
    : service(std::move(serviceToUse)), extension(std::move(extensionToUse))
{
}

void PresetsComboBox::updateItems(const std::vector<std::shared_ptr<zel::services::ItemsList>>& lists)
{
    if (service != nullptr)
        service->setPresetName("No Preset");
    clear(juce::dontSendNotification);
    for (auto& list : lists)
    {
        if (list == nullptr)
            continue;
        juce::PopupMenu section;
        for (auto& [id, text] : list->items)
            section.addItem(id, zel::services::itemDisplayName(text, extension), true, false);
        getRootMenu()->addSubMenu(list->name.toUpperCase(), section);
    }
    selectFirstItem();
}

void PresetsComboBox::onSelectionChanged()
{
    const int id = getSelectedId();
    if (id <= 0 || service == nullptr)
        return;
    service->load(id);
    service->setPresetName(getText().toStdString());
}

void PresetSaveButton::clicked(const juce::ModifierKeys&)
{
    if (service != nullptr)
        service->save();
}

void ChangeItemBrowserButton::clicked(const juce::ModifierKeys&)
{
    if (target == nullptr)
        return;
    const int count = target->getNumItems();
    if (count < 2)
        return;
    int id = target->getSelectedId() + step;
    if (id > count)
        id = id % count;
    else if (id < 1)
        id += count;
    target->selectItemById(id, juce::sendNotification);
}

void RescanButton::clicked(const juce::ModifierKeys&)
{
    for (auto& service : services)
        if (service != nullptr)
            service->rescan();
}

void ShowDirectoryButton::clicked(const juce::ModifierKeys&)
{
    if (service != nullptr)
        service->showDirectory();
}
} // namespace zel::components
