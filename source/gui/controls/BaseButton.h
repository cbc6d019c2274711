#pragma once

#include "gui/framework/CustomImage.h"
#include "gui/framework/ValueHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace zel::components
{
/** The frame of a button strip: with three frames normal, hover, pressed/on; with two frames
    normal, pressed/on. */
inline int buttonFrame(bool threeFrames, bool on, bool isHighlighted, bool isDown)
{
    if (isDown || on)
        return threeFrames ? 2 : 1;
    return threeFrames && isHighlighted ? 1 : 0;
}

/** Draws one frame of a button strip at `(x, y)` with the frame's own size. */
void drawButtonFrame(juce::Graphics& g, const juce::Image& image, bool threeFrames, int frame, int x = 0, int y = 0);

/** A push button drawn from a strip of 3 (or 2) frames side by side. */
class BaseButton : public juce::Button, public CustomImage
{
public:
    BaseButton();

    void clicked(const juce::ModifierKeys& modifiers) override;
    void clicked() override;
    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;

    bool threeFrames = true;
    std::vector<std::function<void()>> clickCallbacks;
};

/** Switches the window to another GUI state. */
class ChangeStateButton : public BaseButton
{
public:
    explicit ChangeStateButton(std::string targetStateToUse);

    void clicked() override;

    std::string targetState;
};

/** A toggle drawn from a strip of 3 (or 2) frames, with callbacks on clicks and state changes. */
class BaseBool : public juce::ToggleButton, public CustomImage, public ValueHolder<bool>
{
public:
    BaseBool();

    void refresh() override;
    void clicked() override;
    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;
    void buttonStateChanged() override;
    void internalClickCallback(const juce::ModifierKeys&) override;

    int drawX = 0;
    int drawY = 0;
    bool threeFrames = true;
    /** Shows the "on" frame while off and the other way round. */
    bool invertFrames = false;
    /** When false, a click on the button while it is on is ignored. */
    bool canTurnOff = true;

    std::vector<std::function<void(bool)>> clickCallbacks;
    std::vector<std::function<void(bool)>> stateCallbacks;
};

/** Selects one editor size for the whole window and remembers it in the settings. */
class ChangeSizeBool : public BaseBool
{
public:
    ChangeSizeBool(std::string sizeKeyToUse, const std::string& currentEditorSize);

    void clicked() override;

    std::string sizeKey;
};

/** A link button; without artwork it draws its text like JUCE's hyperlink button. */
class UrlButton : public juce::HyperlinkButton, public CustomImage
{
public:
    UrlButton(const juce::String& address, const juce::String& buttonText);

    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;

    bool threeFrames = true;
};
} // namespace zel::components

namespace components
{
/** The main window's options button: opens "options" from a band state and returns to the band
    state from "options". Its artwork is a 2 x 2 grid; the top row is drawn. */
class SettingsButton : public zel::components::ChangeStateButton
{
public:
    SettingsButton(std::string targetStateToUse, std::string backStateToUse);

    void clicked(const juce::ModifierKeys& modifiers) override;
    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;

    std::string backState;
};
} // namespace components
