/*
 * Binds parameters to sliders: one attachment drives a single-value slider, and one listener
 * drives one thumb of a two-value slider. Each copies the parameter's range, text conversion and
 * default onto the slider, then passes values both ways through a juce::ParameterAttachment. An
 * ignoreCallbacks flag keeps a value pushed from the parameter from being written back. Drags open
 * and close gestures. On the single-value attachment, a run of quick wheel notches shares one undo
 * step: it records the undo count when the run begins and compares it with the count on each later
 * notch.
 */
#include "gui/listeners/Attachments.h"

#include "gui/controls/BaseSlider.h"

namespace zel::listeners
{
namespace
{
/** The slider's range follows the parameter's, mapped with the slider's current end points. */
juce::NormalisableRange<double> sliderRangeFor(const juce::RangedAudioParameter& parameter)
{
    // The parameter's range is copied by value into each lambda. JUCE passes the slider's current
    // start and end to each call, so these are written into the copy before it is used, and the
    // parameter's own mapping then applies within those end points.
    auto range = parameter.getNormalisableRange();
    auto from0To1 = [range](double start, double end, double normalised) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertFrom0to1((float) normalised);
    };
    auto to0To1 = [range](double start, double end, double mapped) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertTo0to1((float) mapped);
    };
    auto snap = [range](double start, double end, double mapped) mutable {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.snapToLegalValue((float) mapped);
    };
    juce::NormalisableRange<double> sliderRange { (double) range.start, (double) range.end, std::move(from0To1),
                                                  std::move(to0To1), std::move(snap) };
    // The constructor that takes mapping functions sets no interval or skew, so these are copied
    // over afterwards.
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    return sliderRange;
}

/** How many steps the history holds up to the current one. */
int stepsIn(const juce::UndoManager* undoManager)
{
    // Counts the undo descriptions, and adds 1000000 whenever a redo is possible. Example: 3
    // descriptions and nothing to redo gives 3; the same history with a redo pending gives
    // 1000003. A null manager counts as 0.
    return undoManager != nullptr ? undoManager->getUndoDescriptions().size() + (undoManager->canRedo() ? 1000000 : 0) : 0;
}
} // namespace

BaseSliderAttachment::BaseSliderAttachment(juce::RangedAudioParameter& parameterToUse, juce::Slider& sliderToUse,
                                           juce::UndoManager* undoManagerToUse)
    : parameter(parameterToUse), slider(sliderToUse), undoManager(undoManagerToUse),
      attachment(parameterToUse, [this](float f) { setValue(f); }, undoManagerToUse)
{
    // The text and value lambdas keep a reference to the parameter, so the parameter must outlive
    // the slider's use of them.
    auto& p = parameter;
    slider.valueFromTextFunction = [&p](const juce::String& text) { return (double) p.convertFrom0to1(p.getValueForText(text)); };
    slider.textFromValueFunction = [&p](double value) { return p.getText(p.convertTo0to1((float) value), 0); };
    slider.setDoubleClickReturnValue(true, p.convertFrom0to1(p.getDefaultValue()));
    slider.setNormalisableRange(sliderRangeFor(p));
    if (auto* control = dynamic_cast<zel::components::ControlSlider*>(&slider))
        control->parameter = &p;

    // The initial update reaches the slider through setValue while ignoreCallbacks is set. The
    // listener is added only after it, so setting up writes nothing back to the parameter.
    attachment.sendInitialUpdate();
    // Runs the slider's own virtual valueChanged hook once, so anything it derives from the value
    // reflects the initial state.
    slider.valueChanged();
    slider.addListener(this);
}

BaseSliderAttachment::~BaseSliderAttachment()
{
    slider.removeListener(this);
    // The pointer is cleared only if it still points at this attachment's parameter, so a newer
    // binding on the same control is left alone.
    if (auto* control = dynamic_cast<zel::components::ControlSlider*>(&slider); control != nullptr && control->parameter == &parameter)
        control->parameter = nullptr;
}

void BaseSliderAttachment::setValue(float newValue)
{
    // setValue notifies synchronously, so sliderValueChanged runs inside this scope and sees the
    // flag set.
    const juce::ScopedValueSetter<bool> svs(ignoreCallbacks, true);
    slider.setValue(newValue, juce::sendNotificationSync);
}

void BaseSliderAttachment::sliderValueChanged(juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture((float) slider.getValue());
}

bool BaseSliderAttachment::continuesWheelBurst() const
{
    // The burst's step is the last one in the history (or none was needed): nothing else began.
    const int steps = stepsIn(undoManager);
    // steps is either the burst base itself (no step was recorded yet) or one more (the burst's
    // own step). The unsigned millisecond difference stays correct when the counter wraps.
    // Example: base 4, steps 5, last notch 300 ms ago gives true.
    return burstBase >= 0 && steps >= burstBase && steps <= burstBase + 1
           && juce::Time::getMillisecondCounter() - lastNotchTime < burstMilliseconds;
}

void BaseSliderAttachment::sliderDragStarted(juce::Slider*)
{
    auto* control = dynamic_cast<zel::components::ControlSlider*>(&slider);
    // Only a ControlSlider can report a wheel turn; any other slider always takes the normal
    // gesture path below.
    inWheelNotch = control != nullptr && control->isTurningWheel();
    if (inWheelNotch && continuesWheelBurst())
    {
        // The same undo step goes on: the host hears a gesture, the history no new step.
        parameter.beginChangeGesture();
        // endGesture in sliderDragEnded then closes this host gesture.
        return;
    }
    // A new burst records the undo count before its own step. For a mouse drag, -1 ends any burst,
    // so the next notch starts a new one.
    burstBase = inWheelNotch ? stepsIn(undoManager) : -1;
    // beginGesture opens a new undo transaction as well as the host gesture.
    attachment.beginGesture();
}

void BaseSliderAttachment::sliderDragEnded(juce::Slider*)
{
    attachment.endGesture();
    if (inWheelNotch)
        lastNotchTime = juce::Time::getMillisecondCounter();
    inWheelNotch = false;
}

ThumbSliderListener::ThumbSliderListener(Thumb thumbToUse, juce::RangedAudioParameter& parameter,
                                         std::shared_ptr<juce::Slider> sliderToUse, juce::UndoManager* undoManager)
    : thumb(thumbToUse), slider(std::move(sliderToUse))
{
    // The attachment is built here, after slider is set, because its callback setThumb uses
    // slider.
    attachment = std::make_unique<juce::ParameterAttachment>(parameter, [this](float f) { setThumb(f); }, undoManager);

    slider->valueFromTextFunction = [&parameter](const juce::String& text) {
        return (double) parameter.convertFrom0to1(parameter.getValueForText(text));
    };
    slider->textFromValueFunction = [&parameter](double v) {
        return parameter.getText(parameter.convertTo0to1((float) v), 0);
    };
    // A double-click returns the thumb to the parameter's default, mapped from 0..1 into the
    // parameter's range.
    slider->setDoubleClickReturnValue(true, parameter.convertFrom0to1(parameter.getDefaultValue()));

    slider->setNormalisableRange(sliderRangeFor(parameter));

    attachment->sendInitialUpdate();
    slider->valueChanged();
    slider->addListener(this);
}

ThumbSliderListener::~ThumbSliderListener()
{
    // The listener is removed first so no slider callback reaches a half-destroyed object. The
    // attachment is then dropped so it no longer calls setThumb.
    slider->removeListener(this);
    attachment.reset();
}

void ThumbSliderListener::setThumb(float newValue)
{
    const juce::ScopedValueSetter<bool> svs(ignoreCallbacks, true);
    if (thumb == Thumb::minimum)
        slider->setMinValue(newValue, juce::sendNotificationAsync, true);
    else
        slider->setMaxValue(newValue, juce::sendNotificationAsync, true);
}

double ThumbSliderListener::thumbValue() const
{
    return thumb == Thumb::minimum ? slider->getMinValue() : slider->getMaxValue();
}

void ThumbSliderListener::sliderValueChanged(juce::Slider*)
{
    if (ignoreCallbacks || juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    attachment->setValueAsPartOfGesture((float) thumbValue());
}

void ThumbSliderListener::sliderDragStarted(juce::Slider*)
{
    attachment->beginGesture();
}

void ThumbSliderListener::sliderDragEnded(juce::Slider*)
{
    attachment->endGesture();
}
} // namespace zel::listeners
