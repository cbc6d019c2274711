#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <map>
#include <optional>

class VorelAudioProcessor;

namespace vorel::cli
{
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

/** `vorel preset list | show FILE.qn | make OUT.qn [--from FILE.qn] [--text FILE] [--name NAME]
    [--set ID=VALUE ...]` */
int runPreset(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
