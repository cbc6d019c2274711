/*
 * Combo boxes and buttons that drive a file browser service. BrowserComboBox holds each section as
 * a submenu and finds items through itemAt, which counts across submenus in menu order, and each
 * selection runs onSelectionChanged directly. PresetsComboBox loads the chosen preset, then takes
 * a snapshot of the parameter tree so that updateMark can show a star while the settings differ
 * from that snapshot. The buttons step the selection, save, rescan or open the folder through
 * their services.
 */
#include "gui/presets/PresetControls.h"

namespace zel::components
{
namespace
{
/** The item at a position of the whole menu, submenus included, in menu order. */
const juce::PopupMenu::Item* itemAt(juce::PopupMenu& menu, int index)
{
    // Shared by every level of the walk, so counting carries on across submenus: if submenu A
    // holds ids 4 and 7 and submenu B holds id 9, index 2 is the item with id 9.
    int position = 0;
    // Held in a std::function so the lambda can call itself for nested submenus.
    std::function<const juce::PopupMenu::Item*(juce::PopupMenu&)> walk = [&](juce::PopupMenu& m) -> const juce::PopupMenu::Item* {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
        {
            auto& item = it.getItem();
            // A submenu entry is not counted as an item; its contents are walked in place, and
            // items with id 0, such as separators, are passed over uncounted.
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
    // The item spelt exactly so first: "My Snap" and "MY SNAP" are two presets.
    auto* menu = getRootMenu();
    // A case-insensitive match is tried only if no item matches exactly; if neither pass finds a
    // match, the selection stays as it was.
    for (const bool exact : { true, false })
        for (int i = 0; i < getNumItems(); ++i)
        {
            const auto* item = itemAt(*menu, i);
            if (item != nullptr && (exact ? item->text == text : item->text.equalsIgnoreCase(text)))
            {
                setSelectedId(item->itemID, notification);
                // onSelectionChanged runs here whatever notification is asked for, so the item's
                // action happens even with dontSendNotification.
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
        // Id 0 means nothing is selected, so it is never chosen; an id absent from the menu leaves
        // the selection unchanged.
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
    // Picks id 1 and runs the handler directly, since no notification is sent.
    setSelectedId(1, juce::dontSendNotification);
    onSelectionChanged();
}

PresetsComboBox::PresetsComboBox(std::shared_ptr<zel::services::PresetsFileService> serviceToUse, std::string extensionToUse)
    : service(std::move(serviceToUse)), extension(std::move(extensionToUse))
{
}

void PresetsComboBox::updateItems(const std::vector<std::shared_ptr<zel::services::ItemsList>>& lists)
{
    // The name is reset first, so it stays "No Preset" if nothing ends up loaded.
    if (service != nullptr)
        service->setPresetName("No Preset");
    clear(juce::dontSendNotification);
    for (auto& list : lists)
    {
        if (list == nullptr)
            continue;
        juce::PopupMenu section;
        for (auto& [id, text] : list->items)
            section.addItem(id, zel::services::itemSavedName(text, extension), true, false);
        // Each non-null list becomes one submenu with its name in capitals.
        getRootMenu()->addSubMenu(list->name.toUpperCase(), section);
    }
    selectFirstItem();
}

PresetsComboBox::~PresetsComboBox()
{
    if (state != nullptr)
        state->state.removeListener(this);
}

void PresetsComboBox::onSelectionChanged()
{
    const int id = getSelectedId();
    // Id 0 means nothing is selected; then nothing loads and the mark is kept.
    if (id <= 0 || service == nullptr)
        return;
    service->load(id);
    service->setPresetName(getText().toStdString());
    // The loaded preset's settings become the reference, which clears the star.
    takeSettingsAsSaved();
}

void PresetsComboBox::watchState(std::shared_ptr<juce::AudioProcessorValueTreeState> stateToWatch)
{
    // Moving the listener from the old state to the new one means at most one tree notifies this
    // box.
    if (state != nullptr)
        state->state.removeListener(this);
    state = std::move(stateToWatch);
    if (state != nullptr)
        state->state.addListener(this);
    takeSettingsAsSaved();
}

std::map<juce::String, double> PresetsComboBox::currentSettings() const
{
    // From the tree, which this box hears change (the parameters may follow it later).
    std::map<juce::String, double> settings;
    // Only children with both an id and a value property count; with no state the map is empty.
    if (state != nullptr)
        for (const auto& child : state->state)
            if (child.hasProperty("id") && child.hasProperty("value"))
                settings[child.getProperty("id").toString()] = (double) child.getProperty("value");
    return settings;
}

void PresetsComboBox::takeSettingsAsSaved()
{
    if (state != nullptr)
        state->copyState(); // brings the parameters' latest values into the tree
    savedSettings = currentSettings();
    updateMark();
}

void PresetsComboBox::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&)
{
    updateMark();
}

void PresetsComboBox::updateMark()
{
    bool changed = false;
    for (const auto& [id, value] : currentSettings())
    {
        const auto saved = savedSettings.find(id);
        // A setting counts as changed if it is new or has moved by more than 1e-6, so 0.5 against
        // a saved 0.5000005 is unchanged; ids found only in the snapshot change nothing.
        changed = changed || saved == savedSettings.end() || std::abs(saved->second - value) > 1.0e-6;
    }
    // The tooltip and repaint happen only when the mark flips, not on every property change.
    if (changed == modified)
        return;
    modified = changed;
    setTooltip(modified ? "Presets. The settings have changed since this preset was loaded or saved (*)" : "Presets");
    repaint();
}

void PresetsComboBox::paintOverChildren(juce::Graphics& g)
{
    if (! modified)
        return;
    // A star right after the centred name.
    auto font = getLookAndFeel().getComboBoxFont(*this);
    const auto nameWidth = font.getStringWidthFloat(getText());
    // Half the sum of the width and the name's width is the right end of the centred name: a
    // 200-pixel box and an 80-pixel name put it at 140, and the star sits 0.15 font heights past
    // that.
    const float x = ((float) getWidth() + nameWidth) * 0.5f + font.getHeight() * 0.15f;
    g.setFont(font);
    g.setColour(juce::Colour(0xffeda960));
    g.drawText("*", juce::Rectangle<float>(x, 0.0f, font.getHeight(), (float) getHeight()), juce::Justification::centredLeft, false);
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
    // With fewer than two items there is nothing to step to.
    if (count < 2)
        return;
    int id = target->getSelectedId() + step;
    // Ids are taken to run from 1 to count: with 5 items, stepping +1 from 5 gives 6, which wraps
    // to 1, and stepping -1 from 1 gives 0, which becomes 5.
    if (id > count)
        id = id % count;
    else if (id < 1)
        id += count;
    target->selectItemById(id, juce::sendNotification);
}

void RescanButton::clicked(const juce::ModifierKeys&)
{
    // Every non-null service rescans, in vector order.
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
