#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace components
{
/** Lets the editor's displays redraw together, about 30 times a second. Each display keeps its
    timer for reading its data, and asks for its repaints from the window's vertical-blank
    callback, in the first blank of each new frame. Every display of a window hears the same
    blank, so the window draws all their changes in one pass rather than one pass each. */
class DisplayFrames
{
public:
    static constexpr juce::uint32 frameMilliseconds = 33;

    /** True the first time it is asked within a frame. */
    bool isNewFrame() noexcept
    {
        const auto frame = juce::Time::getMillisecondCounter() / frameMilliseconds;
        if (frame == lastFrame)
            return false;
        lastFrame = frame;
        return true;
    }

private:
    juce::uint32 lastFrame = 0;
};
} // namespace components
