#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace components
{
/** Paints, within `area` of `component` (its own coordinates), what the window draws behind it:
    the paint of the nearest editor above it (the window's own background). Lets a display with
    rounded corners be opaque, so the window does not draw its background under the whole
    display at every redraw, only under the corners. Draws nothing when the component is not
    inside another. */
void paintBackdrop(const juce::Component& component, juce::Graphics& g, const juce::RectangleList<int>& area);

/** The four corner squares of a rectangle of the given size that a rounded clip of radius
    `corner` may leave uncovered (top and bottom chosen separately). */
juce::RectangleList<int> cornerSquares(int width, int height, float corner, bool top, bool bottom);
} // namespace components
