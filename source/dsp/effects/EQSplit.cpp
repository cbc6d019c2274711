#include "dsp/effects/EQSplit.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
namespace
{
using Filter = juce::dsp::LinkwitzRileyFilter<float>;

/** The highest cutoff the filter may take at this rate: (float) fs x 0.5 - 2 Hz. */
float cutoffLimit(double sampleRate) noexcept
{
    return (float) sampleRate * 0.5f - 2.0f;
}

/** Follows the parameter: clamped below Nyquist and applied only when it really changed, so an
    unchanged parameter never recomputes coefficients. Nothing moves before a rate is known. */
void followParameter(const juce::AudioParameterFloat* parameter, double sampleRate, float& currentCutoff, Filter& filter)
{
    if (parameter == nullptr || ! (sampleRate > 0.0))
        return;
    const float cutoff = juce::jmin(cutoffLimit(sampleRate), parameter->get());
    if (! juce::approximatelyEqual(cutoff, currentCutoff))
    {
        currentCutoff = cutoff;
        filter.setCutoffFrequency(cutoff);
    }
}

/** A new rate can put the stored cutoff above Nyquist before the next update reads the parameter. */
void prepareFilter(Filter& filter, float& currentCutoff, const juce::dsp::ProcessSpec& spec)
{
    if (! (spec.sampleRate > 0.0) || spec.numChannels == 0)
        return;
    if (currentCutoff > cutoffLimit(spec.sampleRate))
        currentCutoff = cutoffLimit(spec.sampleRate);
    filter.prepare(spec);
    filter.setCutoffFrequency(currentCutoff);
}

/** The largest magnitude over the block; 0 for a buffer flagged clear. */
bool isSilent(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return juce::approximatelyEqual(buffer.getMagnitude(0, numSamples), 0.0f);
}

juce::dsp::AudioBlock<float> blockOf(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    return juce::dsp::AudioBlock<float>(buffer).getSubsetChannelBlock(0, (size_t) numChannels).getSubBlock(0, (size_t) numSamples);
}
} // namespace

EQSplitSingle::EQSplitSingle(const juce::String& id, int type) : parameterId(id), filterType(type) {}

EQSplitSingle::~EQSplitSingle() = default;

void EQSplitSingle::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
        frequencyParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(parameterId));
    filter.setType(filterType == 0 ? Filter::Type::lowpass : Filter::Type::highpass);
    filter.setCutoffFrequency(currentCutoff);
}

void EQSplitSingle::prepareLeaf()
{
    prepareFilter(filter, currentCutoff, spec);
}

void EQSplitSingle::updateParameters()
{
    followParameter(frequencyParameter, spec.sampleRate, currentCutoff, filter);
}

void EQSplitSingle::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    // A silent block passes as it is and leaves the filter state where it was. Without a rate
    // the filter has never been prepared.
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0) || isSilent(buffer, numSamples))
        return;

    auto block = blockOf(buffer, numChannels, numSamples);
    filter.process(juce::dsp::ProcessContextReplacing<float>(block));
}

EQSplitDual::EQSplitDual(const juce::String& lowId, const juce::String& highId) : lowParameterId(lowId), highParameterId(highId) {}

EQSplitDual::~EQSplitDual() = default;

void EQSplitDual::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
    {
        lowParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(lowParameterId));
        highParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(highParameterId));
    }
    lowCrossoverFilter.setType(Filter::Type::highpass);
    lowCrossoverFilter.setCutoffFrequency(currentLowCutoff);
    highCrossoverFilter.setType(Filter::Type::lowpass);
    highCrossoverFilter.setCutoffFrequency(currentHighCutoff);
}

void EQSplitDual::prepareLeaf()
{
    prepareFilter(lowCrossoverFilter, currentLowCutoff, spec);
    prepareFilter(highCrossoverFilter, currentHighCutoff, spec);
}

void EQSplitDual::updateParameters()
{
    followParameter(lowParameter, spec.sampleRate, currentLowCutoff, lowCrossoverFilter);
    followParameter(highParameter, spec.sampleRate, currentHighCutoff, highCrossoverFilter);
}

void EQSplitDual::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0) || isSilent(buffer, numSamples))
        return;

    auto block = blockOf(buffer, numChannels, numSamples);
    lowCrossoverFilter.process(juce::dsp::ProcessContextReplacing<float>(block));
    highCrossoverFilter.process(juce::dsp::ProcessContextReplacing<float>(block));
}
} // namespace effects
