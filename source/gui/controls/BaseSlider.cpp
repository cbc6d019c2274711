#include "gui/controls/BaseSlider.h"

#include "gui/controls/FilmStrip.h"

namespace zel::components
{
namespace
{
void setUpFineDrag(juce::Slider& slider, bool shiftForFineDrag)
{
    if (shiftForFineDrag)
        slider.setVelocityModeParameters(1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
}
} // namespace

BaseSlider::BaseSlider(bool shiftForFineDrag)
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setUpFineDrag(*this, shiftForFineDrag);
}

void BaseSlider::paint(juce::Graphics& g)
{
    if (image.isNull())
        return;

    const int side = image.getWidth();
    const int frame = filmStripFrame(image.getHeight() / side, valueToProportionOfLength(getValue()));
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, frame * side, side, side);
}

void BaseSlider::valueChanged()
{
    const auto value = getValue();
    for (auto& callback : valueCallbacks)
        if (callback)
            callback(value);
}

void BaseSlider::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    juce::Slider::modifierKeysChanged(modifiers);
    // juce::Slider keeps the keys to itself; the parent may want them too.
    juce::Component::modifierKeysChanged(modifiers);
}

LinearSlider::LinearSlider(int style, bool shiftForFineDrag)
{
    setSliderStyle((juce::Slider::SliderStyle) style);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setPopupDisplayEnabled(true, false, nullptr, -1);
    setUpFineDrag(*this, shiftForFineDrag);
}

void LinearSlider::paint(juce::Graphics& g)
{
    if (image.isNull())
        return;

    const int width = getWidth();
    const int frame = filmStripFrame(image.getWidth() / width, valueToProportionOfLength(getValue()));
    g.drawImage(image, 0, 0, width, image.getHeight(), frame * width, 0, width, image.getHeight());
}
} // namespace zel::components
