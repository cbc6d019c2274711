#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

namespace vorel::cli
{
/** Runs the `vorel` command line with the arguments after the program name. Normal output goes
    to `out`, errors (one clear line each) and progress to `err`. Returns the exit code: 0 done,
    1 failed, 2 wrong command line. */
int run(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

/** What `--version` shows on its "build:" line (the program sets it from its build). */
void setBuildDescription(const juce::String& text);

/** The text of `vorel --version`. */
juce::String versionText();
} // namespace vorel::cli
