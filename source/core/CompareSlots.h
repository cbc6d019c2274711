#pragma once

#include "core/ParametersTreeStateService.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vorel
{
/** Two complete settings, A and B, to compare. The live parameters are the active slot; the other
    slot's settings are kept here, and both travel in the host's project (a "Compare" child of the
    state tree in the host blob, never in presets). Switching and copying are undo steps of their
    own. A state without the child (an older project) loads as it always did, with A active and B
    a copy of A. Message thread only. */
class CompareSlots
{
public:
    explicit CompareSlots(std::shared_ptr<zel::services::ParametersTreeStateService> parameters);
    ~CompareSlots();

    /** 'A' or 'B'. */
    char getActive() const noexcept { return active; }
    /** Keeps the live settings in the active slot and brings in the other one's: one undo step. */
    void switchSlots();
    /** Copies the live settings into the other slot: one undo step. */
    void copyToOther();
    /** The other slot's settings (a copy of the state tree), invalid while it is a copy of the active one. */
    juce::ValueTree getOther() const { return other; }

    /** Called after every change of slot or of the other slot. */
    std::function<void()> onChange;

    /** Adds the slots to a copy of the state that goes to the host. */
    void writeTo(juce::ValueTree& savedState) const;
    /** Takes the slots out of a state the host hands back (removing them from it); a state
        without them starts again with A active and B a copy of A. */
    void readFrom(juce::ValueTree& loadedState);

    static inline const juce::Identifier compareType { "Compare" };
    static inline const juce::Identifier activeProperty { "active" };

private:
    struct SlotChange;
    void set(char newActive, juce::ValueTree newOther);
    juce::ValueTree liveSettings() const;

    std::shared_ptr<zel::services::ParametersTreeStateService> parameters;
    char active = 'A';
    juce::ValueTree other;
};
} // namespace vorel
