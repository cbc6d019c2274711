#pragma once

#include "gui/framework/GUIDefinitionBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <memory>

namespace juce
{
// JUCE's own one-message step of its dispatch loop (this build has no modal loops).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace vorel::test::gui
{
/** Delivers the messages queued so far (asynchronous updates, modal callbacks). */
inline void deliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

/** Events as the window system delivers them: through the peer of the window a component lies
    in, at a point of the component, so that JUCE finds the target, moves the focus and runs its
    own mouse and key handling exactly as for a user. The window must be on the desktop. */
namespace peer
{
inline juce::ComponentPeer& of(juce::Component& component)
{
    auto* found = component.getPeer();
    jassert(found != nullptr);
    return *found;
}

inline juce::Point<float> inPeer(juce::Component& component, juce::Point<float> local)
{
    return of(component).globalToLocal(component.localPointToGlobal(local));
}

inline void mouse(juce::Component& component, juce::Point<float> local, juce::ModifierKeys mods)
{
    of(component).handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer(component, local), mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   juce::Time::currentTimeMillis());
}

/** Moves there, presses and releases the left button. */
inline void click(juce::Component& component, juce::Point<float> local)
{
    mouse(component, local, {});
    mouse(component, local, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    mouse(component, local, {});
}

inline void click(juce::Component& component)
{
    click(component, component.getLocalBounds().getCentre().toFloat());
}

/** Presses at `from`, drags in steps to `to` and releases there. */
inline void drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                 juce::ModifierKeys extra = {})
{
    // Keys held during a drag reach JUCE as the window system's key state, not with the mouse.
    const auto keysBefore = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = keysBefore.withFlags(extra.withoutMouseButtons().getRawFlags());
    const juce::ModifierKeys held(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    mouse(component, from, extra);
    mouse(component, from, held);
    for (int step = 1; step <= 8; ++step)
        mouse(component, from + (to - from) * ((float) step / 8.0f), held);
    mouse(component, to, extra);
    juce::ModifierKeys::currentModifiers = keysBefore.withoutFlags(juce::ModifierKeys::allKeyboardModifiers)
                                               .withFlags(keysBefore.withoutMouseButtons().getRawFlags());
}

/** Turns the wheel by `notches` (positive: away from the user) over a point of the component. */
inline void wheel(juce::Component& component, juce::Point<float> local, int notches)
{
    mouse(component, local, {});
    // Each notch at a time of its own: JUCE's sliders take two events of one time for a repeat.
    static juce::int64 lastTime = 0;
    for (int i = 0; i < std::abs(notches); ++i)
    {
        lastTime = juce::jmax(lastTime + 1, juce::Time::currentTimeMillis());
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = (notches > 0 ? 50.0f : -50.0f) / 256.0f; // one notch, as JUCE reports it on X11
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        of(component).handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, inPeer(component, local), lastTime,
                                       details);
    }
}

/** Types a key into the window; true when something in it used the key (false: it goes on to
    the host). */
inline bool key(juce::Component& component, const juce::KeyPress& press)
{
    return of(component).handleKeyPress(press);
}
} // namespace peer

/** WCAG's relative luminance of an opaque colour. */
inline double luminance(juce::Colour colour)
{
    const auto channel = [](juce::uint8 value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.getRed()) + 0.7152 * channel(colour.getGreen()) + 0.0722 * channel(colour.getBlue());
}

/** WCAG's contrast ratio of two opaque colours (1 to 21). */
inline double contrast(juce::Colour a, juce::Colour b)
{
    const auto la = luminance(a), lb = luminance(b);
    return (juce::jmax(la, lb) + 0.05) / (juce::jmin(la, lb) + 0.05);
}

/** A colour that names a frame: frame i of a coded strip is filled with it. */
inline juce::Colour frameColour(int frame)
{
    return juce::Colour::fromRGB((juce::uint8) (frame * 3 + 1), (juce::uint8) (200 - frame), 77);
}

/** Which frame a coded colour names, or -1. */
inline int frameOf(juce::Colour colour)
{
    if (colour.getAlpha() != 255 || colour.getBlue() != 77 || (colour.getRed() - 1) % 3 != 0)
        return -1;
    const int frame = (colour.getRed() - 1) / 3;
    return colour.getGreen() == 200 - frame ? frame : -1;
}

/** A strip of `columns` x `rows` frames of `frameWidth` x `frameHeight`, each in its own colour,
    numbered row by row. */
inline juce::Image codedStrip(int columns, int rows, int frameWidth, int frameHeight)
{
    juce::Image image(juce::Image::ARGB, columns * frameWidth, rows * frameHeight, true);
    juce::Graphics g(image);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            g.setColour(frameColour(row * columns + column));
            g.fillRect(column * frameWidth, row * frameHeight, frameWidth, frameHeight);
        }
    return image;
}

/** The frame a component shows at a point after painting itself. */
inline int frameShownAt(juce::Component& component, int x = 1, int y = 1)
{
    const auto snapshot = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    return frameOf(snapshot.getPixelAt(x, y));
}

inline juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                   bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, position, now, 1, dragged);
}

/** Delivers a left click to a component: enter, press and release at its centre. */
inline void click(juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    component.mouseEnter(mouseEvent(component, centre, {}));
    component.mouseDown(mouseEvent(component, centre, left));
    component.mouseUp(mouseEvent(component, centre, left));
}

/** A window that owns a top-level screen definition, as the editor does. */
class MasterWindow : public juce::Component, public ::gui::definitions::GuiDefinitionMasterComponent
{
public:
    std::shared_ptr<zel::components::GUIDefinitionBase> getGuiDefinition() override { return definition; }

    std::shared_ptr<zel::components::GUIDefinitionBase> definition;
};

/** A screen whose layout is given by a function. */
class Screen : public zel::components::GUIDefinitionBase
{
public:
    using Build = std::function<void(Screen&, std::shared_ptr<juce::Component>)>;

    Screen(std::shared_ptr<zel::services::AppPropertiesService> settings, Build buildToUse = {})
        : GUIDefinitionBase(std::move(settings), "Black", "x1"), build(std::move(buildToUse))
    {
    }

    void buildLayout(std::shared_ptr<juce::Component> owner) override
    {
        if (build)
            build(*this, owner);
    }
    void layoutBuilt(std::shared_ptr<juce::Component>) override { ++builtCalls; }

    Build build;
    int builtCalls = 0;
};

/** A shared pointer to a component that someone else owns. */
template <typename T>
std::shared_ptr<juce::Component> notOwned(T& component)
{
    return std::shared_ptr<juce::Component>(&component, [](juce::Component*) {});
}
} // namespace vorel::test::gui
