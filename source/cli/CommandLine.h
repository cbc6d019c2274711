#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

namespace vorel::cli
{
/** Runs the `vorel` command line with the arguments after the program name. Normal output goes
    to `out`, errors (one clear line each) and progress to `err`. Returns the exit code. */
int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
