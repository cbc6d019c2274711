#include "gui/listeners/Attachments.h"

namespace zel::listeners
{
ThumbSliderListener::ThumbSliderListener(Thumb thumbToUse, juce::RangedAudioParameter& parameter,
                                         std::shared_ptr<juce::Slider> sliderToUse, juce::UndoManager* undoManager)
    : thumb(thumbToUse), slider(std::move(sliderToUse))
{
    attachment = std::make_unique<juce::ParameterAttachment>(parameter, [this](float f) { setThumb(f); }, undoManager);

    slider->valueFromTextFunction = [&parameter](const juce::String& text) {
        return (double) parameter.convertFrom0to1(parameter.getValueForText(text));
    };
    slider->textFromValueFunction = [&parameter](double v) {
        return parameter.getText(parameter.convertTo0to1((float) v), 0);
    };
    slider->setDoubleClickReturnValue(true, parameter.convertFrom0to1(parameter.getDefaultValue()));

    // The slider's range follows the parameter's, mapped with the slider's current end points.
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
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider->setNormalisableRange(sliderRange);

    attachment->sendInitialUpdate();
    slider->valueChanged();
    slider->addListener(this);
}

ThumbSliderListener::~ThumbSliderListener()
{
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
