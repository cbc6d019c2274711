#pragma once

#include "core/CompareSlots.h"
#include "dsp/effects/LevelMatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zel::components
{
/** A/B: reads "A|B" with the active slot lit, and switches on a click ("copy" set: reads "A>B"
    or "B>A" and copies the live settings into the other slot). Drawn in code, no artwork. */
class CompareButton : public juce::Button
{
public:
    CompareButton(std::shared_ptr<vorel::CompareSlots> slotsToUse, bool copies);

    void clicked() override;
    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;
    /** The text shown now. */
    juce::String getLabel() const;

    std::shared_ptr<vorel::CompareSlots> slots;
    const bool copies;
};
/** Level-matched listening: a click switches it; it reads "MATCH" while off and the gain it
    applies while on ("MATCH -5.8 dB"). Drawn in code, no artwork. */
class LevelMatchButton : public juce::Button, private juce::Timer
{
public:
    LevelMatchButton();

    /** The processor's level matching; set by the editor. */
    ::effects::LevelMatch* levelMatch = nullptr;

    void clicked() override;
    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;
    juce::String getLabel() const;

private:
    void timerCallback() override;
    juce::String shown;
};
} // namespace zel::components
