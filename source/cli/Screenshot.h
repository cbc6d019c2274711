#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <iosfwd>
#include <string>

namespace vorel::cli
{
/** `vorel screenshot --size x1|x2|x4 OUT.png`: a gallery of every control drawn from its
    artwork at that editor size. */
int runScreenshot(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

/** The gallery picture for one editor size, from the artwork in `sharedDataFolder`; null when
    the window background artwork is missing. */
juce::Image renderGallery(const std::string& size, const juce::File& sharedDataFolder);
} // namespace vorel::cli
