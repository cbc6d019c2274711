#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <map>
#include <optional>
#include <vector>

namespace vorel::cli
{
/** Exit codes of every command. */
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1, // the command ran and something failed (a file, a render)
    exitUsage = 2    // the command line itself is wrong
};

/** One option a command takes: `--name VALUE` (or `--name=VALUE`), or a flag without a value. */
struct OptionSyntax
{
    juce::String name;     // with its dashes: "--block"
    juce::String argument; // what the value is, for messages ("a block size"); empty for a flag
    juce::String shortName; // "-n" for "--no-clobber"; empty for none
};

/** What a command accepts and how it is described. */
struct CommandSyntax
{
    juce::String name;    // as typed after "vorel": "render", "preset make"
    juce::String usage;   // the synopsis and option lines printed by --help
    std::vector<OptionSyntax> options;
};

/** The command line of one command after parsing. Values keep the order they were given in. */
struct ParsedArguments
{
    juce::StringArray positional;
    std::map<juce::String, juce::StringArray> values; // option name -> every value given

    bool has(const juce::String& option) const { return values.count(option) != 0; }
    /** The last value given for an option (a later one overrides an earlier one), or empty. */
    juce::String last(const juce::String& option) const;
    juce::StringArray all(const juce::String& option) const;
};

/** Parses `arguments` against `syntax`. `--help` or `-h` anywhere prints the usage to `out` and
    ends with exitOk; an unknown option or a missing value prints one line to `err` and ends with
    exitUsage. `--` ends the options: what follows is positional even when it starts with a dash.
    Returns the parsed arguments, or the exit code to end with. */
std::optional<ParsedArguments> parseArguments(const CommandSyntax& syntax, const juce::StringArray& arguments,
                                              std::ostream& out, std::ostream& err, int& exitCode);

/** Prints "vorel NAME: message" and a pointer to the command's help to `err`; returns exitUsage. */
int usageError(const CommandSyntax& syntax, const juce::String& message, std::ostream& err);
} // namespace vorel::cli
