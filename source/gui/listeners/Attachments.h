#pragma once

#include "gui/controls/BaseAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zel::listeners
{
/** Binds a slider to a parameter as JUCE's slider attachment does (the slider takes the
    parameter's range, texts and default; a drag is one undo step), and further: a burst of wheel
    notches on one control is one undo step (a notch within `burstMilliseconds` of the last one,
    with no other step begun in between, joins it), and a `ControlSlider` learns its parameter. */
class BaseSliderAttachment : public juce::Slider::Listener, public BaseAttachment
{
public:
    BaseSliderAttachment(juce::RangedAudioParameter& parameter, juce::Slider& sliderToUse, juce::UndoManager* undoManager);
    ~BaseSliderAttachment() override;

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    static constexpr juce::uint32 burstMilliseconds = 600;

private:
    void setValue(float newValue);
    /** True when this wheel notch continues the burst of the notches before it. */
    bool continuesWheelBurst() const;

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    juce::UndoManager* undoManager;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;
    bool inWheelNotch = false;
    juce::uint32 lastNotchTime = 0;
    int burstBase = -1; ///< steps in the history before the burst's own, -1 outside a burst
};

/** JUCE's button attachment, storable in the state service's attachment list. */
class BaseButtonAttachment : public juce::ButtonParameterAttachment, public BaseAttachment
{
public:
    BaseButtonAttachment(juce::RangedAudioParameter& parameter, juce::Button& buttonToUse, juce::UndoManager* undoManager)
        : juce::ButtonParameterAttachment(parameter, buttonToUse, undoManager)
    {
    }
};

/** Binds one thumb of a two-value slider to a parameter, as JUCE's slider attachment does for
    single-value sliders: one undo transaction per drag; right-button drags write nothing. */
class ThumbSliderListener : public juce::Slider::Listener, public BaseAttachment
{
public:
    enum class Thumb
    {
        minimum,
        maximum
    };

    ThumbSliderListener(Thumb thumbToUse, juce::RangedAudioParameter& parameter, std::shared_ptr<juce::Slider> slider,
                        juce::UndoManager* undoManager);
    ~ThumbSliderListener() override;

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    const Thumb thumb;
    std::shared_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool ignoreCallbacks = false;

private:
    void setThumb(float newValue);
    double thumbValue() const;
};

class MinValueSliderListener : public ThumbSliderListener
{
public:
    MinValueSliderListener(juce::RangedAudioParameter& parameter, std::shared_ptr<juce::Slider> sliderToUse,
                           juce::UndoManager* undoManager)
        : ThumbSliderListener(Thumb::minimum, parameter, std::move(sliderToUse), undoManager)
    {
    }
};

class MaxValueSliderListener : public ThumbSliderListener
{
public:
    MaxValueSliderListener(juce::RangedAudioParameter& parameter, std::shared_ptr<juce::Slider> sliderToUse,
                           juce::UndoManager* undoManager)
        : ThumbSliderListener(Thumb::maximum, parameter, std::move(sliderToUse), undoManager)
    {
    }
};
} // namespace zel::listeners
