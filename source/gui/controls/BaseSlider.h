#pragma once

#include "gui/framework/CustomImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zel::components
{
/** A rotary knob drawn from a strip of square frames stacked vertically. */
class BaseSlider : public juce::Slider, public CustomImage
{
public:
    /** With `shiftForFineDrag`, holding Shift while dragging switches to fine, velocity-based
        adjustment. */
    explicit BaseSlider(bool shiftForFineDrag);

    void paint(juce::Graphics&) override;
    void valueChanged() override;
    void modifierKeysChanged(const juce::ModifierKeys&) override;

    /** Called with the new value on every change. */
    std::vector<std::function<void(double)>> valueCallbacks;
};

/** A linear slider drawn from frames laid side by side, each as wide as the control. */
class LinearSlider : public juce::Slider, public CustomImage
{
public:
    LinearSlider(int style, bool shiftForFineDrag);

    void paint(juce::Graphics&) override;
};
} // namespace zel::components
