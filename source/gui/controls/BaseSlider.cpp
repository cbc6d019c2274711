/*
 * Implements the shared slider behaviour and two controls drawn from film strips. ControlSlider
 * rewrites every press and drag before juce::Slider sees it: it keeps its own pointer, which moves
 * a tenth as far while Shift is held, and it removes Shift from the modifiers. Typed text is read
 * through the ValueText set on the slider, or through the parameter's own parsing when the text is
 * a plain number. BaseSlider draws a square frame from a vertical strip and LinearSlider a frame
 * as wide as the control from a horizontal strip, both chosen by filmStripFrame from the value's
 * proportion.
 */
#include "gui/controls/BaseSlider.h"

#include "gui/controls/FilmStrip.h"

namespace zel::components
{
ControlSlider::ControlSlider()
{
    // Dragging is always by position; JUCE's velocity mode (Ctrl, Alt or Cmd held) is off, so
    // Shift is the only key that changes a drag.
    setVelocityBasedMode(false);
    setVelocityModeParameters(1.0, 1, 0.0, false);
}

// dragPointer adds up the movement between events, so a 100 px drag with Shift held reaches the
// base class as 10 px. lastPointer holds the real position so that each delta is measured between
// real events, not from the adjusted point.
juce::MouseEvent ControlSlider::adjusted(const juce::MouseEvent& e)
{
    const auto moved = e.position - lastPointer;
    lastPointer = e.position;
    dragPointer += e.mods.isShiftDown() ? moved * fineDragRatio : moved;
    const auto mods = e.mods.withoutFlags(juce::ModifierKeys::shiftModifier);
    return juce::MouseEvent(e.source, dragPointer, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, e.eventComponent,
                            e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime, e.getNumberOfClicks(),
                            e.mouseWasDraggedSinceMouseDown());
}

void ControlSlider::mouseDown(const juce::MouseEvent& e)
{
    // A right-click returns before juce::Slider::mouseDown, so no drag starts and the value does
    // not move.
    if (e.mods.isPopupMenu())
    {
        if (onContextMenu)
            onContextMenu(*this, e);
        return;
    }
    // Both points restart at the press, so the first drag measures its movement from here.
    lastPointer = dragPointer = e.position;
    juce::Slider::mouseDown(adjusted(e));
}

void ControlSlider::mouseDrag(const juce::MouseEvent& e)
{
    // The press of this gesture never reached the base class, so its drags are dropped too.
    if (e.mods.isPopupMenu())
        return;
    juce::Slider::mouseDrag(adjusted(e));
}

void ControlSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The flag is true only for the length of the base call, so a value change that call sends
    // sees isTurningWheel() as true. The setter restores false when the call returns.
    const juce::ScopedValueSetter<bool> turning(turningWheel, true);
    juce::Slider::mouseWheelMove(e, wheel);
}

void ControlSlider::setValueAsGesture(double newValue)
{
    // The value is set synchronously inside the drag-start and drag-end notifications, so its
    // attachment sees one whole gesture.
    const ScopedDragNotification gesture(*this);
    setValue(newValue, juce::sendNotificationSync);
}

void ControlSlider::setValueText(ValueText text)
{
    valueText = text;
    textFromValueFunction = text.toText;
    // JUCE needs a double here, so a text the parser rejects leaves the slider at its current
    // value.
    valueFromTextFunction = [parse = text.fromText, this](const juce::String& typed) {
        if (auto value = parse(typed))
            return *value;
        return getValue();
    };
}

std::optional<double> ControlSlider::valueForTypedText(const juce::String& text)
{
    if (valueText.fromText)
        return valueText.fromText(text);
    // Without a unit of its own: a number, read as the parameter reads its text.
    if (! parseNumberAndUnit(text))
        return std::nullopt;
    return getValueFromText(text);
}

BaseSlider::BaseSlider(bool)
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
}

void BaseSlider::paint(juce::Graphics& g)
{
    if (image.isNull())
        return;

    // Frames are square with the image's width. For example, a 64 x 6400 strip holds 100 frames;
    // at proportion 0.5 it shows frame ceil(99 x 0.5) = 50, read from y = 3200.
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

LinearSlider::LinearSlider(int style, bool)
{
    setSliderStyle((juce::Slider::SliderStyle) style);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // Without snapping, a press alone leaves the value where it is.
    setSliderSnapsToMousePosition(false);
}

void LinearSlider::resized()
{
    juce::Slider::resized();
    // The value follows the pointer along the track.
    const auto track = isHorizontal() ? getWidth() : getHeight();
    // A drag across the whole track spans the whole range. jmax keeps the value at least 1 before
    // the control has a size.
    setMouseDragSensitivity(juce::jmax(1, track));
}

void LinearSlider::paint(juce::Graphics& g)
{
    if (image.isNull())
        return;

    const int width = getWidth();
    // Each frame is as wide as the control and is drawn at the image's own height.
    const int frame = filmStripFrame(image.getWidth() / width, valueToProportionOfLength(getValue()));
    g.drawImage(image, 0, 0, width, image.getHeight(), frame * width, 0, width, image.getHeight());
}
} // namespace zel::components
