#pragma once

#include "cli/Arguments.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iosfwd>
#include <string>

namespace vorel::cli
{
const CommandSyntax& screenshotCommand();

/** `vorel screenshot --size x1|x2|x4 [--state STATE] OUT.png`: without a state, a gallery of every
    control drawn from its artwork at that editor size; with one, the real editor in that state. */
int runScreenshot(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

/** The gallery picture for one editor size, from the artwork in `sharedDataFolder`; null when
    the window background artwork is missing. */
juce::Image renderGallery(const std::string& size, const juce::File& sharedDataFolder);

/** The real editor at an editor size and GUI state, after `seconds` of the demo drum loop went
    through the processor, so that the graphs and meters show signal. */
juce::Image renderEditor(const std::string& size, const std::string& state, double seconds);
} // namespace vorel::cli
