#include "dsp/effects/EQSplit.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
namespace
{
using Filter = CrossoverFilter;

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

/** Exact zeros in every channel (a buffer flagged clear is). */
bool isSilent(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return buffer.getMagnitude(0, numSamples) == 0.0f;
}

/** Silence in, with filters whose state has died away, gives exact silence out: the block may be
    left as it is. While a filter still rings, silence is filtered like any other audio, so the
    ringing is heard and nothing is held over to the next sound. */
bool canSkip(const juce::AudioBuffer<float>& buffer, int numSamples, std::initializer_list<const Filter*> filters)
{
    for (const auto* filter : filters)
        if (! filter->isAtRest())
            return false;
    return isSilent(buffer, numSamples);
}
} // namespace

EQSplitSingle::EQSplitSingle(const juce::String& id, int type, const juce::String& otherId)
    : parameterId(id), filterType(type), otherParameterId(otherId)
{
}

EQSplitSingle::~EQSplitSingle() = default;

void EQSplitSingle::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
    {
        frequencyParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(parameterId));
        if (otherParameterId.isNotEmpty())
            otherParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(otherParameterId));
    }
    filter.setType(filterType == 0 ? Filter::Type::lowpass : Filter::Type::highpass);
    filter.setCutoffFrequency(currentCutoff);
    // The low band is turned by the high crossover's all-pass; the high band is high-passed at
    // the low crossover too.
    compensation.setType(filterType == 0 ? Filter::Type::allpass : Filter::Type::highpass);
    compensation.setCutoffFrequency(currentOtherCutoff);
}

void EQSplitSingle::prepareLeaf()
{
    prepareFilter(filter, currentCutoff, spec);
    prepareFilter(compensation, currentOtherCutoff, spec);
}

void EQSplitSingle::updateParameters()
{
    followParameter(frequencyParameter, spec.sampleRate, currentCutoff, filter);
    followParameter(otherParameter, spec.sampleRate, currentOtherCutoff, compensation);
}

void EQSplitSingle::reset()
{
    filter.reset();
    compensation.reset();
}

void EQSplitSingle::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    // Without a rate the filter has never been prepared.
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0) || canSkip(buffer, numSamples, { &filter, &compensation }))
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    if (! compensated())
        filter.process(channels, numChannels, numSamples);
    else if (filterType == 0)
        Filter::processInSeries(filter, compensation, channels, numChannels, numSamples);
    else
        Filter::processInSeries(compensation, filter, channels, numChannels, numSamples);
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

void EQSplitDual::reset()
{
    lowCrossoverFilter.reset();
    highCrossoverFilter.reset();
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
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0)
        || canSkip(buffer, numSamples, { &lowCrossoverFilter, &highCrossoverFilter }))
        return;

    // High pass at the low crossover, then low pass at the high one, in one pass.
    Filter::processInSeries(lowCrossoverFilter, highCrossoverFilter, buffer.getArrayOfWritePointers(), numChannels, numSamples);
}
} // namespace effects
