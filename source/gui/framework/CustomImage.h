#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel::components
{
/** Mixin of every control that paints a film strip: the image actions store the artwork for the
    current editor size here. */
class CustomImage
{
public:
    virtual ~CustomImage() = default;

    /** Called right after an image action replaced `image`. */
    virtual void imageChanged() {}

    /** The artwork; null when the file was missing or could not be decoded. */
    juce::Image image;
};
} // namespace zel::components
