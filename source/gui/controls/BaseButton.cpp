/*
 * Draws the editor's image buttons and routes their clicks to the callbacks they hold. Each button
 * image is a horizontal strip of frames; drawButtonFrame cuts one frame out of it, and the frame
 * index comes from buttonFrame, using the toggle, hover and pressed state. Plain buttons pass
 * clicks to clickCallbacks with no argument, and toggle buttons pass their new state. Some buttons
 * first act on the GUI definition that contains them, by changing its state or its editor size,
 * and only then run their callbacks.
 */
#include "gui/controls/BaseButton.h"

#include "gui/framework/GUIDefinitionBase.h"

namespace zel::components
{
// The frame width is the image width divided by the frame count. For example, a 90-pixel strip
// with three frames gives 30-pixel frames, and frame 2 is copied from x = 60 at full height.
void drawButtonFrame(juce::Graphics& g, const juce::Image& image, bool threeFrames, int frame, int x, int y)
{
    if (image.isNull())
        return;
    const int frameWidth = image.getWidth() / (threeFrames ? 3 : 2);
    const int frameHeight = image.getHeight();
    g.drawImage(image, x, y, frameWidth, frameHeight, frame * frameWidth, 0, frameWidth, frameHeight);
}

BaseButton::BaseButton() : juce::Button({}) {}

// Forwards to the no-argument clicked, so subclasses that override only that one still react.
void BaseButton::clicked(const juce::ModifierKeys&)
{
    clicked();
}

void BaseButton::clicked()
{
    for (auto& callback : clickCallbacks)
        if (callback)
            callback();
}

void BaseButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    drawButtonFrame(g, image, threeFrames, buttonFrame(threeFrames, getToggleState(), isHighlighted, isDown));
}

ChangeStateButton::ChangeStateButton(std::string targetStateToUse) : targetState(std::move(targetStateToUse)) {}

// The GUI state is switched and applied before the click callbacks run.
void ChangeStateButton::clicked()
{
    if (auto definition = findGuiDefinition(this))
    {
        definition->guiState = targetState;
        definition->apply();
    }
    BaseButton::clicked();
}

BaseBool::BaseBool()
{
    value = getToggleState();
}

void BaseBool::refresh()
{
    value = getToggleState();
}

// The callbacks receive the toggle state, which the base toggle handling has already flipped by
// this point.
void BaseBool::clicked()
{
    const bool state = getToggleState();
    for (auto& callback : clickCallbacks)
        if (callback)
            callback(state);
}

void BaseBool::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // When invertFrames is set, the "off" frame shows while the button is on.
    const bool on = getToggleState() != invertFrames;
    drawButtonFrame(g, image, threeFrames, buttonFrame(threeFrames, on, isHighlighted, isDown), drawX, drawY);
}

void BaseBool::buttonStateChanged()
{
    const bool state = getToggleState();
    for (auto& callback : stateCallbacks)
        if (callback)
            callback(state);
}

void BaseBool::internalClickCallback(const juce::ModifierKeys& modifiers)
{
    // When canTurnOff is false, a click on a button that is already on is ignored, so clicking can
    // turn it on but never off.
    if (getToggleState() && ! canTurnOff)
        return;
    juce::ToggleButton::internalClickCallback(modifiers);
}

ChangeSizeBool::ChangeSizeBool(std::string sizeKeyToUse, const std::string& currentEditorSize)
    : sizeKey(std::move(sizeKeyToUse))
{
    // The button starts on only when its size key matches the editor's current size, and refresh
    // then copies that into value.
    setToggleState(sizeKey == currentEditorSize, juce::dontSendNotification);
    refresh();
}

void ChangeSizeBool::clicked()
{
    if (auto definition = findGuiDefinition(this))
        definition->chooseEditorSize(sizeKey);
    BaseBool::clicked();
}

UrlButton::UrlButton(const juce::String& address, const juce::String& buttonText)
    : juce::HyperlinkButton(buttonText, juce::URL(address))
{
    // The tooltip shows the link target, and the text is replaced only when a non-empty one was
    // given.
    setTooltip(juce::URL(address).toString(false));
    if (buttonText.isNotEmpty())
        setButtonText(buttonText);
}

void UrlButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    if (image.isNull())
    {
        juce::HyperlinkButton::paintButton(g, isHighlighted, isDown);
        return;
    }
    drawButtonFrame(g, image, threeFrames, buttonFrame(threeFrames, getToggleState(), isHighlighted, isDown));
}
} // namespace zel::components

namespace components
{
SettingsButton::SettingsButton(std::string targetStateToUse, std::string backStateToUse)
    : ChangeStateButton(std::move(targetStateToUse)), backState(std::move(backStateToUse))
{
}

void SettingsButton::clicked(const juce::ModifierKeys&)
{
    ChangeStateButton::clicked();
}

// The image is read as a grid two frames wide and two frames high, but only its top row is used:
// the left frame normally and the right frame while pressed. For example, a 100 by 100 image draws
// a 50 by 50 frame from x = 0 or x = 50.
void SettingsButton::paintButton(juce::Graphics& g, bool, bool isDown)
{
    if (image.isNull())
        return;
    const int frameWidth = image.getWidth() / 2;
    const int frameHeight = image.getHeight() / 2;
    g.drawImage(image, 0, 0, frameWidth, frameHeight, isDown ? frameWidth : 0, 0, frameWidth, frameHeight);
}
} // namespace components
