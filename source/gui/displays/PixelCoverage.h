#pragma once

#include <juce_graphics/juce_graphics.h>

namespace components
{
/** Lays a premultiplied colour over one pixel of an RGB or ARGB picture, `coverage` (0..1) of
    which the shape being drawn covers. */
template <typename Pixel>
inline void cover(Pixel& pixel, juce::PixelARGB colour, float coverage) noexcept
{
    const auto amount = (juce::uint32) juce::roundToInt(juce::jlimit(0.0f, 1.0f, coverage) * 255.0f);
    if (amount >= 255 && colour.getAlpha() == 255)
        pixel.set(colour);
    else if (amount > 0)
        pixel.blend(colour, amount);
}
} // namespace components
