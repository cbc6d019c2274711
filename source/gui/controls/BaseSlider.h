#pragma once

#include "gui/controls/ValueText.h"
#include "gui/framework/CustomImage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace zel::components
{
/** What every knob and slider of the editor does alike: Shift slows a drag to a tenth (the
    modifier is the same everywhere; no other key changes the drag), Alt+click and a double-click
    reset, a right-click opens `onContextMenu`, and a wheel notch is marked so that its attachment
    can join a burst of notches into one undo step. */
class ControlSlider : public juce::Slider
{
public:
    ControlSlider();

    /** How much of the pointer's movement a drag with Shift held passes on. */
    static constexpr float fineDragRatio = 0.1f;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** True while the slider handles one notch of the wheel. */
    bool isTurningWheel() const noexcept { return turningWheel; }

    /** Sets the value as one complete gesture of its own (one undo step), as a typed value or a
        reset from the menu does. A two-value slider sets the thumb its menu was opened on. */
    virtual void setValueAsGesture(double newValue);
    /** The value the menu types over and its default (a two-value slider: its menu's thumb's). */
    virtual double getMenuValue() { return getValue(); }
    virtual double getMenuDefault() { return getDoubleClickReturnValue(); }

    /** Shows and reads values in the control's unit (also the text of the value bubble and of the
        information line). */
    void setValueText(ValueText text);
    /** The value a typed text stands for, in the control's unit; nullopt when it is not one. */
    std::optional<double> valueForTypedText(const juce::String& text);

    /** The parameter the slider is bound to, null while unbound (set by its attachment). */
    juce::RangedAudioParameter* parameter = nullptr;
    /** Called on a right-click instead of starting a drag. */
    std::function<void(ControlSlider&, const juce::MouseEvent&)> onContextMenu;

private:
    /** The event with the pointer where the drag has taken it (Shift passing on a tenth of the
        movement) and without Shift, which JUCE's two-value sliders would read as "move both". */
    juce::MouseEvent adjusted(const juce::MouseEvent&);

    ValueText valueText;
    juce::Point<float> lastPointer, dragPointer;
    bool turningWheel = false;
};

/** A rotary knob drawn from a strip of square frames stacked vertically. */
class BaseSlider : public ControlSlider, public CustomImage
{
public:
    /** The argument is kept for the screens that pass it: every knob drags fine with Shift. */
    explicit BaseSlider(bool shiftForFineDrag = true);

    void paint(juce::Graphics&) override;
    void valueChanged() override;
    void modifierKeysChanged(const juce::ModifierKeys&) override;

    /** Called with the new value on every change. */
    std::vector<std::function<void(double)>> valueCallbacks;
};

/** A linear slider drawn from frames laid side by side, each as wide as the control. A drag moves
    the value by as much as the pointer moves along the track; a press alone changes nothing. */
class LinearSlider : public ControlSlider, public CustomImage
{
public:
    explicit LinearSlider(int style, bool shiftForFineDrag = true);

    void paint(juce::Graphics&) override;
    void resized() override;
};
} // namespace zel::components
