#pragma once

#include "cli/CommandLine.h"

#include <juce_core/juce_core.h>

#include <sstream>

namespace vorel::test
{
/** What a run of the command line gave: its exit code and what it printed. */
struct CliResult
{
    int code;
    juce::String out, err;
};

/** Runs the command line in this process, as `vorel ARGUMENTS...` would. */
inline CliResult runCli(const juce::StringArray& arguments)
{
    std::ostringstream out, err;
    const int code = vorel::cli::run(arguments, out, err);
    return { code, juce::String(out.str()), juce::String(err.str()) };
}
} // namespace vorel::test
