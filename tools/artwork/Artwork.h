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
} // namespace vorel::artwork
