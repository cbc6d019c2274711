#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel::gui
{
/** Draws the area (sx, sy, sw, sh) of `image` into (dx, dy, dw, dh), with exactly the pixels of
    `Graphics::drawImage` with the same arguments.

    Drawing at full size into JUCE's software renderer, JUCE turns the clip into an edge table
    for the image's area and blends every pixel, opaque or not. Here, when the context draws whole
    pixels under a clip of plain rectangles at full opacity, the rows are copied straight into the
    target: runs of opaque pixels as one copy, clear pixels skipped and the others blended by the
    same per-pixel blend JUCE uses. Any other case (a scaled draw, a path in the clip, an opacity,
    another kind of context) is handed to `Graphics::drawImage`. */
void drawImage(juce::Graphics& g, const juce::Image& image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);

/** `drawImage` of the whole image at full size with its top left at (x, y). */
void drawImageAt(juce::Graphics& g, const juce::Image& image, int x, int y);

/** The row copy alone: draws the area `source` of `image` with its top left at `at` and returns
    true, or draws nothing and returns false when the context or the images do not allow it
    (exposed for tests). */
bool copyImageRows(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, juce::Point<int> at);
} // namespace zel::gui
