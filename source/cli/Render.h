#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

/** Settings for an offline render. */
struct RenderOptions
{
    std::map<juce::String, float> values; // parameter id -> value in the parameter's own units
    int blockSize = 512;
    bool compensate = false;
};

/** Checks `id` and `value` against the processor's parameters; on failure returns the error line. */
/** "Oversampling" on the command line: its factor, 1 (off), 2, 4 or 8. */
inline const juce::String oversamplingParameterId { "Oversampling" };
/** The choice index of an oversampling factor; nothing for another value. */
std::optional<int> oversamplingIndexForFactor(float factor);

std::optional<juce::String> checkParameterValue(VorelAudioProcessor& processor, const juce::String& id, float value);

/** Applies values (already checked) to a processor. */
void applyParameterValues(VorelAudioProcessor& processor, const std::map<juce::String, float>& values);

/** Runs the processor over a whole buffer offline, block by block. With `compensate` the output
    is shifted back by the reported latency so it lines up with the input. */
juce::AudioBuffer<float> renderBuffer(VorelAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                      double sampleRate, const RenderOptions& options,
                                      const std::function<void(float)>& progress = {});

/** `vorel render IN OUT [--preset FILE.qn] [--set ID=VALUE ...] [--block N] [--compensate]` */
int runRender(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
