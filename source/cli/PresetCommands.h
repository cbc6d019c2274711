#pragma once

#include "cli/Arguments.h"

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <map>
#include <optional>

class VorelAudioProcessor;

namespace vorel::cli
{
/** The preset a command-line argument names, or why none. */
struct PresetLookup
{
    juce::File file;
    juce::String error; // empty when `file` is set or `isInit`
    bool isInit = false; // the built-in Init item: every parameter at its default
};

/** Finds the preset `text` names: a file path (absolute, or relative to the current folder; a
    text with a '/' or ending in .qn is always taken as a path), else the name of a factory or
    user preset as `vorel preset list` shows it, ignoring case. A unique start of a name is
    enough; a start that several names share is an error that lists them, as is an exact name
    that both sections hold. */
PresetLookup findPreset(VorelAudioProcessor& processor, const juce::String& text);

/** Loads a preset file into a processor the way the plug-in does. On failure returns the reason
    (missing, damaged, foreign...), and the processor is unchanged. */
std::optional<juce::String> loadPresetFile(VorelAudioProcessor& processor, const juce::File& file);

/** A preset written as text: a display name and parameter values in their own units. */
struct TextPreset
{
    juce::String name;
    std::map<juce::String, float> values;
};

/** Reads the text form: "name = Display Name", then one "parameter id = value" per line; blank
    lines and lines starting with '#' are ignored. Every id and value is checked against the
    processor's parameters. On failure returns "FILE:LINE: reason". */
std::optional<juce::String> readTextPreset(VorelAudioProcessor& processor, const juce::File& file, TextPreset& result);

/** The descriptions of `vorel preset` and its subcommands, for the parser and `vorel help`. */
const CommandSyntax& presetCommand();

/** Prints the usage of `vorel preset SUBCOMMAND`; exitUsage when there is no such subcommand. */
int printPresetHelp(const juce::String& subcommand, std::ostream& out, std::ostream& err);

/** `vorel preset list | show FILE.qn | make OUT.qn [--from FILE.qn] [--text FILE] [--name NAME]
    [--set ID=VALUE ...]` */
int runPreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
