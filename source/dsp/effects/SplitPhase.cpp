/*
 * Runs two all-pass crossover filters in series on the single-band path, but only while the path
 * choice crossfades to or from that path, so its phase matches the split's. Each cutoff is kept
 * warped as log(tan(pi f / fs)) and glides linearly in that domain; jump() sets a glide and its
 * filter together. processLeaf decides each block whether to engage, follow the crossovers, glide
 * back or rest. prepareLeaf must run first, since warp(), the ramp lengths and reset() all need
 * the sample rate.
 */
#include "dsp/effects/SplitPhase.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/PathChoiceChain.h"

#include <cmath>

namespace effects
{
SplitPhase::SplitPhase(const juce::String& lowId, const juce::String& highId) : lowParameterId(lowId), highParameterId(highId) {}

SplitPhase::~SplitPhase() = default;

void SplitPhase::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
    {
        // If a parameter is missing or not a float parameter it stays nullptr, and processLeaf
        // then returns without touching the audio.
        lowParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(lowParameterId));
        highParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(highParameterId));
    }
    lowAllpass.setType(CrossoverFilter::Type::allpass);
    highAllpass.setType(CrossoverFilter::Type::allpass);
}

double SplitPhase::warp(float frequency) const noexcept
{
    // Limiting the frequency to 1 Hz..Nyquist - 2 Hz keeps pi f / fs inside (0, pi/2), so tan is
    // positive and finite and the log is defined; at 48 kHz a request for 30000 Hz becomes 23998
    // Hz.
    const float limited = juce::jlimit(1.0f, (float) spec.sampleRate * 0.5f - 2.0f, frequency);
    return std::log(std::tan(juce::MathConstants<double>::pi * limited / spec.sampleRate));
}

float SplitPhase::unwarp(double warped) const noexcept
{
    // Inverse of warp(): f = atan(e^w) fs / pi; for example w = 0 gives atan(1) = pi/4, so fs/4,
    // which is 12000 Hz at 48 kHz.
    return (float) (std::atan(std::exp(warped)) * spec.sampleRate / juce::MathConstants<double>::pi);
}

void SplitPhase::jump(WarpedGlide& cutoff, CrossoverFilter& filter, double to) noexcept
{
    // Setting current and target together ends any glide, so isSmoothing() is false and the filter
    // holds exactly this cutoff.
    cutoff.setCurrentAndTargetValue(to);
    filter.setCutoffFrequency(unwarp(to));
}

void SplitPhase::prepareLeaf()
{
    if (! (spec.sampleRate > 0.0) || spec.numChannels == 0)
        return;
    lowAllpass.prepare(spec);
    highAllpass.prepare(spec);
    // The glide spans engageSeconds of samples, for example 19200 steps at 48 kHz.
    lowCutoff.reset(spec.sampleRate, engageSeconds);
    highCutoff.reset(spec.sampleRate, engageSeconds);
    // Called last because resting() needs the sample rate that the prepare steps above rely on.
    reset();
}

void SplitPhase::reset()
{
    lowAllpass.reset();
    highAllpass.reset();
    // Disengaged after a reset, so the next block that finds the choice entering this path takes
    // the snap branch below.
    engaged = false;
    if (spec.sampleRate > 0.0)
    {
        jump(lowCutoff, lowAllpass, resting());
        jump(highCutoff, highAllpass, resting());
    }
}

void SplitPhase::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // Limited to the prepared channel count so the filters never run on channels they hold no
    // state for.
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0) || pathChoice == nullptr || lowParameter == nullptr
        || highParameter == nullptr)
        return;

    const bool switching = pathChoice->isSwitching();
    // Leaving means the crossfade runs away from the single band; entering means it runs towards
    // it.
    const bool leaving = switching && pathChoice->getFadingFromId() == singlePathId;
    const bool entering = switching && pathChoice->getPlayingId() == singlePathId;
    // Both crossovers are read every block and warped, so every glide target below is in the
    // warped domain.
    const double low = warp(lowParameter->get()), high = warp(highParameter->get());

    if (entering && ! engaged)
    {
        // Just chosen (and reset): at the crossovers from the first sample, as the split it is
        // replacing.
        engaged = true;
        jump(lowCutoff, lowAllpass, low);
        jump(highCutoff, highAllpass, high);
    }
    else if (leaving && ! engaged)
    {
        // Leaving: the turn comes in from nothing before the crossfade starts.
        engaged = true;
        lowAllpass.reset();
        highAllpass.reset();
        jump(lowCutoff, lowAllpass, resting());
        jump(highCutoff, highAllpass, resting());
    }

    // Retargeting every block lets the turn follow crossover changes made during the crossfade.
    if (switching && engaged)
    {
        // The turn follows the crossovers.
        lowCutoff.setTargetValue(low);
        highCutoff.setTargetValue(high);
    }
    else if (engaged)
    {
        // The single band alone again: the turn goes, and then the node rests.
        lowCutoff.setTargetValue(resting());
        highCutoff.setTargetValue(resting());
        // Once both glides have reached rest the node disengages and returns before filtering,
        // leaving this block untouched.
        if (! lowCutoff.isSmoothing() && ! highCutoff.isSmoothing())
        {
            engaged = false;
            return;
        }
    }

    if (! engaged)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    // With both cutoffs fixed the whole block goes through the filters in one call.
    if (! lowCutoff.isSmoothing() && ! highCutoff.isSmoothing())
    {
        CrossoverFilter::processInSeries(lowAllpass, highAllpass, channels, numChannels, numSamples);
        return;
    }
    // For a gliding cutoff the filters run one sample at a time, so coefficients can change
    // between samples; pointers holds each channel's current sample.
    float* pointers[8];
    const int count = juce::jmin(numChannels, (int) std::size(pointers));
    auto advance = [this](WarpedGlide& cutoff, CrossoverFilter& filter)
    {
        // A glide that has already arrived is skipped, so its filter is not recomputed while the
        // other still moves.
        if (cutoff.isSmoothing())
            filter.setCutoffFrequency(unwarp(cutoff.getNextValue()));
    };
    for (int i = 0; i < numSamples; ++i)
    {
        advance(lowCutoff, lowAllpass);
        advance(highCutoff, highAllpass);
        for (int c = 0; c < count; ++c)
            pointers[c] = channels[c] + i;
        CrossoverFilter::processInSeries(lowAllpass, highAllpass, pointers, count, 1);
    }
}
} // namespace effects
