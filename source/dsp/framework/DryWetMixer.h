#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace zel::managers
{
/** Mixes a wet signal with the dry one, the dry delayed by the wet path's latency: the same
    arithmetic, sample for sample, as juce::dsp::DryWetMixer with its linear rule and its Thiran
    delay line (a whole-sample latency makes that a plain delay), without its per-sample calls.

    Per block: pushDrySamples, then mixWetSamples with a block of the same length. At a mix of 1 the
    wet block is already the result and is left as it is; the dry delay keeps running, so a later
    change of mix finds the right dry history. */
class DryWetMixer
{
public:
    explicit DryWetMixer(int maximumWetLatencySamples);

    /** Sizes the buffers (allocates), clears the delay and jumps the volumes to their targets. */
    void prepare(const juce::dsp::ProcessSpec& spec);
    /** 0..1; the dry and wet volumes ramp to 1 - mix and mix over 50 ms. */
    void setWetMixProportion(float newWetMixProportion);
    /** The dry delay in samples, 0..maximumWetLatencySamples; may be fractional. */
    void setWetLatency(float wetLatencySamples);

    void pushDrySamples(juce::dsp::AudioBlock<const float> drySamples) noexcept;
    /** As pushDrySamples, while the wet path crossfades between two paths of different whole
        latencies: the dry side crossfades alike, from `fromDelay` to `toDelay` samples with the
        weights given per sample. */
    void pushDrySamplesBetween(juce::dsp::AudioBlock<const float> drySamples, int fromDelay, int toDelay,
                               const float* weights) noexcept;
    void mixWetSamples(juce::dsp::AudioBlock<float> wetSamples) noexcept;

private:
    void delayDry(const float* in, float* out, int channel, int numSamples) noexcept;

    int maximumLatency;
    int ringSize;                  // maximumLatency + 1, as the delay line keeps it
    int delayWhole = 0;            // after the Thiran split below
    float delayFraction = 0.0f;
    float alpha = 0.0f;            // (1 - fraction) / (1 + fraction)
    std::vector<float> ring;       // per channel, newest first; the delay line's layout
    std::vector<int> positions;    // per channel: where the next sample goes
    std::vector<float> allpassState;
    juce::AudioBuffer<float> delayedDry;
    int pushedSamples = 0;
    double sampleRate = 44100.0;
    float mix = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
};
} // namespace zel::managers
