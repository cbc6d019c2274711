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

/** Follows the parameter: clamped below Nyquist, and a glide starts only when it really changed,
    so an unchanged parameter never recomputes coefficients. Nothing moves before a rate is known. */
void followParameter(const juce::AudioParameterFloat* parameter, double sampleRate, CutoffGlide& glide)
{
    if (parameter == nullptr || ! (sampleRate > 0.0))
        return;
    const float cutoff = juce::jmin(cutoffLimit(sampleRate), parameter->get());
    if (! juce::approximatelyEqual(cutoff, glide.getTargetValue()))
        glide.setTargetValue(cutoff);
}

/** Prepared at the parameter's value (playback starts there, with nothing to glide); a new rate
    could otherwise put the cutoff above Nyquist. */
void prepareFilter(Filter& filter, CutoffGlide& glide, const juce::AudioParameterFloat* parameter, const juce::dsp::ProcessSpec& spec)
{
    if (! (spec.sampleRate > 0.0) || spec.numChannels == 0)
        return;
    glide.reset(spec.sampleRate, crossoverGlideSeconds);
    glide.setCurrentAndTargetValue(juce::jmin(cutoffLimit(spec.sampleRate), parameter != nullptr ? parameter->get() : glide.getTargetValue()));
    filter.prepare(spec);
    filter.setCutoffFrequency(glide.getCurrentValue());
}

/** After a reset: straight at the parameter's value, nothing to glide. */
void restartAt(const juce::AudioParameterFloat* parameter, double sampleRate, CutoffGlide& glide, Filter& filter)
{
    if (parameter == nullptr || ! (sampleRate > 0.0))
        return;
    const float cutoff = juce::jmin(cutoffLimit(sampleRate), parameter->get());
    if (! juce::approximatelyEqual(cutoff, glide.getCurrentValue()) || glide.isSmoothing())
    {
        glide.setCurrentAndTargetValue(cutoff);
        filter.setCutoffFrequency(cutoff);
    }
}

/** Runs `process` over the block; while a glide is under way, one sample at a time with every
    gliding filter's cutoff moved before each. */
template <typename Process>
void runGliding(std::initializer_list<std::pair<CutoffGlide*, Filter*>> filters, float* const* channels, int numChannels,
                int numSamples, Process&& process)
{
    bool gliding = false;
    for (const auto& [glide, filter] : filters)
        gliding = gliding || glide->isSmoothing();
    if (! gliding)
    {
        process(channels, numSamples);
        return;
    }

    float* pointers[8];
    const int count = juce::jmin(numChannels, (int) std::size(pointers));
    for (int i = 0; i < numSamples; ++i)
    {
        for (const auto& [glide, filter] : filters)
            if (glide->isSmoothing())
                filter->setCutoffFrequency(glide->getNextValue());
        for (int c = 0; c < count; ++c)
            pointers[c] = channels[c] + i;
        process(pointers, 1);
    }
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
    filter.setCutoffFrequency(cutoff.getCurrentValue());
    // The low band is turned by the high crossover's all-pass; the high band is high-passed at
    // the low crossover too.
    compensation.setType(filterType == 0 ? Filter::Type::allpass : Filter::Type::highpass);
    compensation.setCutoffFrequency(otherCutoff.getCurrentValue());
}

void EQSplitSingle::prepareLeaf()
{
    prepareFilter(filter, cutoff, frequencyParameter, spec);
    prepareFilter(compensation, otherCutoff, otherParameter, spec);
}

void EQSplitSingle::updateParameters()
{
    followParameter(frequencyParameter, spec.sampleRate, cutoff);
    followParameter(otherParameter, spec.sampleRate, otherCutoff);
}

void EQSplitSingle::reset()
{
    filter.reset();
    compensation.reset();
    // A band that starts again starts at its frequencies.
    restartAt(frequencyParameter, spec.sampleRate, cutoff, filter);
    restartAt(otherParameter, spec.sampleRate, otherCutoff, compensation);
}

void EQSplitSingle::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    // Without a rate the filter has never been prepared.
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0)
        || (! cutoff.isSmoothing() && ! otherCutoff.isSmoothing() && canSkip(buffer, numSamples, { &filter, &compensation })))
        return;

    runGliding({ { &cutoff, &filter }, { &otherCutoff, &compensation } }, buffer.getArrayOfWritePointers(), numChannels, numSamples,
               [this, numChannels](float* const* channels, int count) { run(channels, numChannels, count); });
}

void EQSplitSingle::run(float* const* channels, int numChannels, int numSamples) noexcept
{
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
    lowCrossoverFilter.setCutoffFrequency(lowCutoff.getCurrentValue());
    highCrossoverFilter.setType(Filter::Type::lowpass);
    highCrossoverFilter.setCutoffFrequency(highCutoff.getCurrentValue());
}

void EQSplitDual::prepareLeaf()
{
    prepareFilter(lowCrossoverFilter, lowCutoff, lowParameter, spec);
    prepareFilter(highCrossoverFilter, highCutoff, highParameter, spec);
}

void EQSplitDual::reset()
{
    lowCrossoverFilter.reset();
    highCrossoverFilter.reset();
    restartAt(lowParameter, spec.sampleRate, lowCutoff, lowCrossoverFilter);
    restartAt(highParameter, spec.sampleRate, highCutoff, highCrossoverFilter);
}

void EQSplitDual::updateParameters()
{
    followParameter(lowParameter, spec.sampleRate, lowCutoff);
    followParameter(highParameter, spec.sampleRate, highCutoff);
}

void EQSplitDual::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0)
        || (! lowCutoff.isSmoothing() && ! highCutoff.isSmoothing() && canSkip(buffer, numSamples, { &lowCrossoverFilter, &highCrossoverFilter })))
        return;

    // High pass at the low crossover, then low pass at the high one, in one pass.
    runGliding({ { &lowCutoff, &lowCrossoverFilter }, { &highCutoff, &highCrossoverFilter } }, buffer.getArrayOfWritePointers(),
               numChannels, numSamples, [this, numChannels](float* const* channels, int count)
               { Filter::processInSeries(lowCrossoverFilter, highCrossoverFilter, channels, numChannels, count); });
}

ThreeBandSplitter::ThreeBandSplitter(std::shared_ptr<EQSplitSingle> lowBand, std::shared_ptr<EQSplitDual> middleBand,
                                     std::shared_ptr<EQSplitSingle> highBand)
    : low(std::move(lowBand)), high(std::move(highBand)), middle(std::move(middleBand))
{
}

bool ThreeBandSplitter::split(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* bands, int numBands,
                              const zel::BaseProcessing::ProcessorInfo& info) noexcept
{
    const int numChannels = input.getNumChannels();
    const int numSamples = input.getNumSamples();
    if (numBands != 3 || numChannels < 1 || numChannels > 2 || info.numChannels != numChannels || info.numSamples != numSamples
        || ! (info.sampleRate > 0.0) || low == nullptr || middle == nullptr || high == nullptr)
        return false;

    // What each node's process does first: a new block format prepares it again.
    for (zel::effects::Dsp* node : { (zel::effects::Dsp*) low.get(), (zel::effects::Dsp*) middle.get(), (zel::effects::Dsp*) high.get() })
    {
        if (node->needsPrepare(info.sampleRate, info.numChannels))
        {
            node->setSpec(info.sampleRate, info.numChannels);
            node->prepareLeaf();
        }
        if ((int) node->getSpec().numChannels < numChannels)
            return false;
    }
    // A gliding cutoff moves sample by sample: the nodes do that.
    if (low->filterType != 0 || ! low->compensated() || high->filterType == 0 || ! high->compensated() || low->gliding()
        || middle->gliding() || high->gliding())
        return false;

    const CrossoverFilter::ThreeBands filters { low->filter,  low->compensation, middle->lowCrossoverFilter, middle->highCrossoverFilter,
                                                high->compensation, high->filter };
    // Silence through filters at rest: every node would leave its copy of the block as it is.
    if (canSkip(input, numSamples, { &filters.lowPass, &filters.lowAllpass, &filters.middleHighPass, &filters.middleLowPass,
                                     &filters.highLowCut, &filters.highPass }))
    {
        for (int b = 0; b < numBands; ++b)
            for (int c = 0; c < numChannels; ++c)
                bands[b].copyFrom(c, 0, input, c, 0, numSamples);
        return true;
    }

    float* const* outputs[3] = { bands[0].getArrayOfWritePointers(), bands[1].getArrayOfWritePointers(), bands[2].getArrayOfWritePointers() };
    return CrossoverFilter::splitInThree(filters, input.getArrayOfReadPointers(), outputs[0], outputs[1], outputs[2], numChannels,
                                         numSamples);
}
} // namespace effects
