#pragma once

#include "gui/layout/Layout.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace vorel::artwork
{
/** One artwork file: its name and the control whose placement sizes it. */
struct ArtworkItem
{
    std::string name;
    const gui::layout::Control* control = nullptr;
};

/** Every artwork name the screens use, each once, with the first control that names it. */
std::vector<ArtworkItem> listArtwork();

/** Draws one artwork file for an editor size ("x1", "x2", "x4") at that size's own resolution. */
juce::Image drawArtwork(const ArtworkItem& item, const std::string& size);

/** One text an artwork file carries, with the height of its font in pixels (the em square: an
    11 px font has capitals about 8 px tall). */
struct ArtworkText
{
    juce::String text;
    float pixelHeight = 0.0f;
    float width = 0.0f;           ///< of the text in its font
    juce::Rectangle<float> area;  ///< the box it is drawn in
};

/** Every text drawArtwork writes into one file at one size, in the order it draws them. */
std::vector<ArtworkText> textsOf(const ArtworkItem& item, const std::string& size);
} // namespace vorel::artwork
