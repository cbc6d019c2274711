#pragma once

#include "cli/Arguments.h"
#include "cli/AudioFiles.h"
#include "cli/Loudness.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>

class VorelAudioProcessor;

namespace vorel::cli
{
/** Level figures of a signal. */
struct SignalStats
{
    float peak = 0.0f;
    float rms = 0.0f;

    float peakDb() const;
    float rmsDb() const;
    /** Peak over RMS in dB. */
    float crestDb() const;
};

SignalStats measure(const juce::AudioBuffer<float>& buffer);

/** Sums the figures of a signal that arrives in pieces. */
class SignalMeter
{
public:
    void add(const juce::AudioBuffer<float>& buffer, int start, int count);
    SignalStats stats() const;

private:
    float peak = 0.0f;
    double sumSquares = 0.0;
    double values = 0.0;
};

/** Settings for an offline render. */
struct RenderOptions
{
    juce::File preset;                    // loaded first when set
    std::map<juce::String, float> values; // parameter id -> value in the parameter's own units
    int blockSize = 512;
    bool compensate = false;
    std::optional<audio::SampleFormat> sampleFormat; // the input's when not set
    bool noClobber = false;                          // refuse to replace an existing output
    bool measureLoudness = true;                     // loudness, range and true peak (libebur128)
};

/** What rendering one file gave. */
struct FileRenderResult
{
    std::optional<juce::String> error; // why the file failed; nothing was written then
    SignalStats input, output;
    LoudnessFigures inputLoudness, outputLoudness; // when options.measureLoudness
    juce::int64 length = 0; // samples per channel
    double sampleRate = 0.0;
    juce::String outputName; // the full path written, or "standard output"
    audio::FileType type = audio::FileType::wav;
    audio::SampleFormat sampleFormat;
};

/** Checks `id` and `value` against the processor's parameters; on failure returns the error line. */
/** "Oversampling" on the command line: its factor, 1 (off), 2, 4 or 8. */
inline const juce::String oversamplingParameterId { "Oversampling" };
/** The choice index of an oversampling factor; nothing for another value. */
std::optional<int> oversamplingIndexForFactor(float factor);

/** A parameter by its id, else by its name as `vorel params` shows it, else either in any case. */
juce::RangedAudioParameter* findParameter(VorelAudioProcessor& processor, const juce::String& key);

std::optional<juce::String> checkParameterValue(VorelAudioProcessor& processor, const juce::String& id, float value);

/** Applies values (already checked) to a processor. */
void applyParameterValues(VorelAudioProcessor& processor, const std::map<juce::String, float>& values);

/** Runs the processor over a whole buffer offline, block by block. With `compensate` the output
    is shifted back by the reported latency so it lines up with the input. */
juce::AudioBuffer<float> renderBuffer(VorelAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                      double sampleRate, const RenderOptions& options,
                                      const std::function<void(float)>& progress = {});

/** Reads `--preset PRESET` and every `--set ID=VALUE` of a command line against `processor`: the
    preset is found and loaded into it (no file for Init or without the option) and the values are
    checked and kept by parameter id, not yet applied. On failure writes one line naming the
    command and returns the exit code. */
std::optional<int> readPresetAndValues(VorelAudioProcessor& processor, const CommandSyntax& syntax,
                                       const ParsedArguments& parsed, juce::File& preset,
                                       std::map<juce::String, float>& values, std::ostream& err);

/** Loads `options.preset` (when set) and applies `options.values` (already checked) to a fresh
    processor. On failure returns why. */
std::optional<juce::String> setUpProcessor(VorelAudioProcessor& processor, const RenderOptions& options);

/** Renders an audio file into another, reading, processing and writing a block at a time, so
    memory does not grow with the length. `input` and `output` are paths, or "-" for standard input
    and output. The output has the type its name asks for (the input's when it names none), the
    input's rate and length, and the input's sample format unless `options.sampleFormat` says
    otherwise. A regular output file is only replaced once complete (see audio::AudioOutput).
    `progress` gets the fraction done. The output is the same, sample for sample, as
    `renderBuffer` over the whole file. */
FileRenderResult renderFile(VorelAudioProcessor& processor, const juce::String& input, const juce::String& output,
                            const RenderOptions& options, const std::function<void(double)>& progress = {});

/** The command's description for the argument parser and `vorel help render`. */
const CommandSyntax& renderCommand();

/** `vorel render IN OUT [options]` or `vorel render IN... --out-dir DIR [--jobs N] [options]` */
int runRender(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
