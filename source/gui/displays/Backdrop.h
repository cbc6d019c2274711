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

/** Runs `draw` clipped to `shape`, a rectangle whose corners are rounded within `corners`. The
    body is drawn under a clip of plain rectangles and only the corner squares under the shape
    itself: a clip by a path covering the whole display would make every drawing operation go
    through a full-size edge table. */
template <typename Draw>
void drawWithRoundedCorners(juce::Graphics& g, const juce::RectangleList<int>& corners, const juce::Path& shape, Draw&& draw)
{
    {
        const juce::Graphics::ScopedSaveState saved(g);
        for (const auto& square : corners)
            g.excludeClipRegion(square);
        if (! g.isClipEmpty())
            draw();
    }
    for (const auto& square : corners)
    {
        const juce::Graphics::ScopedSaveState saved(g);
        if (g.reduceClipRegion(square))
        {
            g.reduceClipRegion(shape);
            if (! g.isClipEmpty())
                draw();
        }
    }
}
} // namespace components
