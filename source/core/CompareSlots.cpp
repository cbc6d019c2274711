/*
 * Keeps the A/B compare state: which slot is live, and a copy of the other slot's settings. Every
 * change runs through set, the one place that stores the letter and the tree and fires onChange.
 * Switching and copying go through a SlotChange that records the current pair when it is built, so
 * perform and undo just call set with the after or before pair. writeTo and readFrom carry the
 * slots through the host's saved state. readFrom clears the undo history because its earlier steps
 * describe slots that have just been replaced.
 */
#include "core/CompareSlots.h"

namespace vorel
{
/** The change of slot letter and stored settings, as a step of the undo history (the live
    parameters change beside it, in the same step). */
struct CompareSlots::SlotChange : juce::UndoableAction
{
    // Built before perform runs, so before and otherBefore are the slots as they stood when the
    // step was made.
    SlotChange(CompareSlots& slotsToUse, char activeAfter, juce::ValueTree otherAfter)
        : slots(slotsToUse), before(slotsToUse.active), after(activeAfter), otherBefore(slotsToUse.other),
          otherAfterChange(std::move(otherAfter))
    {
    }

    bool perform() override
    {
        slots.set(after, otherAfterChange);
        return true;
    }

    bool undo() override
    {
        slots.set(before, otherBefore);
        return true;
    }

    CompareSlots& slots;
    char before, after;
    juce::ValueTree otherBefore, otherAfterChange;
};

CompareSlots::CompareSlots(std::shared_ptr<zel::services::ParametersTreeStateService> parametersToUse)
    : parameters(std::move(parametersToUse))
{
}

CompareSlots::~CompareSlots()
{
    // The history may hold steps that refer to the slots.
    if (parameters != nullptr)
        if (auto history = parameters->getUndoManager())
            history->clearUndoHistory();
}

juce::ValueTree CompareSlots::liveSettings() const
{
    auto state = parameters != nullptr ? parameters->getValueTreeState() : nullptr;
    return state != nullptr ? state->copyState() : juce::ValueTree();
}

void CompareSlots::set(char newActive, juce::ValueTree newOther)
{
    active = newActive;
    other = std::move(newOther);
    if (onChange)
        onChange();
}

void CompareSlots::switchSlots()
{
    auto state = parameters != nullptr ? parameters->getValueTreeState() : nullptr;
    auto history = parameters != nullptr ? parameters->getUndoManager() : nullptr;
    if (state == nullptr)
        return;

    const auto current = liveSettings();
    // An empty other slot counts as a copy of the active one. Switching then reapplies the live
    // settings unchanged and only the letter flips.
    const auto incoming = other.isValid() ? other : current;
    if (history != nullptr)
    {
        // The slot step is performed after the transaction opens and before applyState changes the
        // parameters.
        history->beginNewTransaction("A/B");
        history->perform(new SlotChange(*this, active == 'A' ? 'B' : 'A', current));
    }
    else
        set(active == 'A' ? 'B' : 'A', current);
    // incoming may be the very tree the undo step keeps as otherBefore; a deep copy keeps the two
    // apart.
    parameters->applyState(incoming.createCopy(), state->state);
}

void CompareSlots::copyToOther()
{
    auto history = parameters != nullptr ? parameters->getUndoManager() : nullptr;
    const auto current = liveSettings();
    if (history != nullptr)
    {
        history->beginNewTransaction("Copy A/B");
        // The letter stays the same; only the other slot takes the live settings.
        history->perform(new SlotChange(*this, active, current));
    }
    else
        set(active, current);
}

void CompareSlots::writeTo(juce::ValueTree& savedState) const
{
    if (! savedState.isValid())
        return;
    juce::ValueTree compare(compareType);
    // Stored as the text A or B.
    compare.setProperty(activeProperty, juce::String::charToString((juce::juce_wchar) active), nullptr);
    if (other.isValid())
        compare.appendChild(other.createCopy(), nullptr);
    savedState.appendChild(compare, nullptr);
}

void CompareSlots::readFrom(juce::ValueTree& loadedState)
{
    char newActive = 'A';
    juce::ValueTree newOther;
    if (loadedState.isValid())
        if (auto compare = loadedState.getChildWithName(compareType); compare.isValid())
        {
            // Anything other than B, including a missing property, reads as A.
            newActive = compare.getProperty(activeProperty).toString() == "B" ? 'B' : 'A';
            // The other slot is a whole state of ours, or nothing.
            const auto slot = compare.getChild(0);
            if (slot.isValid() && slot.getType() == loadedState.getType())
                newOther = slot.createCopy();
            // The Compare child is taken out, so what remains is a plain parameter state for the
            // caller.
            loadedState.removeChild(compare, nullptr);
        }
    // The history's steps refer to slots that are gone.
    if (auto history = parameters != nullptr ? parameters->getUndoManager() : nullptr)
        history->clearUndoHistory();
    set(newActive, newOther);
}
} // namespace vorel
