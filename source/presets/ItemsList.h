#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace zel::services
{
/** One named section of browsable items: item id to item text (a file's full path, or the
    display text of a built-in item). */
struct ItemsList
{
    explicit ItemsList(juce::String sectionName) : name(std::move(sectionName)) {}

    /** Sets items[id] = text, replacing any item with that id. */
    void addItem(const juce::String& text, int id) { items[id] = text; }

    juce::String name;
    std::map<int, juce::String> items;
};

/** The text a browser shows for an item: what follows the last path separator, cut at the last
    occurrence of the extension, in upper case ("/p/Bright Mix.qn" -> "BRIGHT MIX",
    "a.qn.qn" -> "A.QN", "No Preset" -> "NO PRESET"). */
juce::String itemDisplayName(const juce::String& itemText, const juce::String& extension);

/** The name of an item as it was saved: itemDisplayName without the change of case
    ("/p/My Snap.qn" -> "My Snap"), so that names differing only in case stay apart. */
juce::String itemSavedName(const juce::String& itemText, const juce::String& extension);
} // namespace zel::services
