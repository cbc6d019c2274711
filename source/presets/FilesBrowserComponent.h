#pragma once

#include "presets/ItemsList.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace zel::services
{
/** A control that shows the sections of a FilesBrowserService and lets the user pick an item. */
class FilesBrowserComponent
{
public:
    virtual ~FilesBrowserComponent() = default;

    /** Rebuilds the control's items from the service's sections. */
    virtual void updateItems(const std::vector<std::shared_ptr<ItemsList>>& lists) = 0;
    /** Selects the first item whose text equals `text`, ignoring case, and acts on it. */
    virtual void selectItemByText(const juce::String& text, juce::NotificationType notification) = 0;
    /** Selects the item with this id and acts on it; an unknown id changes nothing. */
    virtual void selectItemById(int id, juce::NotificationType notification) = 0;
    /** Id of the selected item, 0 when none. */
    virtual int getSelectedId() = 0;
    /** Number of items in all sections. */
    virtual int getNumItems() = 0;
    /** Acts on the current selection. */
    virtual void onSelectionChanged() = 0;
};
} // namespace zel::services
