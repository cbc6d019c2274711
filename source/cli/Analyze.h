#pragma once

#include "cli/Arguments.h"

#include <iosfwd>

namespace vorel::cli
{
/** The command's description for the argument parser and `vorel help analyze`. */
const CommandSyntax& analyzeCommand();

/** `vorel analyze FILE... [--json]`: loudness, loudness range, true peak, sample peak and crest
    factor of each file. */
int runAnalyze(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
