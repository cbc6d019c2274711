#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>

namespace zel::components
{
/** The highest peak since the last click, as a number above a level meter ("-3.2", "-inf"; over
    0 dBFS in red). A click starts the hold again. */
class PeakReadout : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    PeakReadout();

    /** Returns the highest linear peak since the last call (set when an editor binds the meter). */
    std::function<float()> takePeak;
    /** The unit written after the number ("dB", or "dBTP" for a true peak). */
    std::function<juce::String()> unit;

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void visibilityChanged() override;

    /** Reads the source now (the timer does so 15 times a second). */
    void update();
    float getHeldDecibels() const noexcept { return heldDecibels; }
    juce::String getText() const;

private:
    void timerCallback() override { update(); }

    float heldDecibels = -std::numeric_limits<float>::infinity();
};

/** The gain reduction of the limiter or soft clipper: a bar from the top of the meter's scale
    down (0 to -24 dB), and above it the largest reduction since the last click as a number. */
class ReductionMeter : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    ReductionMeter();

    /** Returns the largest reduction in dB (positive) since the last call. */
    std::function<float()> takeReduction;

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    bool hitTest(int x, int y) override;
    void visibilityChanged() override;

    void update();
    float getHeldReduction() const noexcept { return heldReduction; }
    juce::String getText() const;

    static constexpr float scaleDecibels = 24.0f;

private:
    void timerCallback() override { update(); }
    juce::Rectangle<int> numberArea() const;
    juce::Rectangle<float> barArea() const;

    float shownReduction = 0.0f; ///< the bar: jumps up, falls back at 20 dB/s
    float heldReduction = 0.0f;
};
} // namespace zel::components
