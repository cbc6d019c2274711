#include "dsp/effects/SoftClipper.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
SoftClipper::SoftClipper(const juce::String& id, float lookAhead, int factor)
    : thresholdParameterId(id), lookAheadSeconds(lookAhead), oversamplingFactor(juce::jmax(1, factor))
{
}

SoftClipper::~SoftClipper() = default;

float SoftClipper::currentThresholdDb() const noexcept
{
    return thresholdParameter != nullptr ? thresholdParameter->get() : 0.0f;
}

void SoftClipper::rebuildSmoothers(int count)
{
    thresholdSmoothers.assign((size_t) juce::jmax(0, count), Smoother(currentThresholdDb()));
}

void SoftClipper::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
        thresholdParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(thresholdParameterId));
    rebuildSmoothers(2);
}

void SoftClipper::prepare(double sampleRate, int maximumBlockSize)
{
    // The stored sample rate is left alone, so that a block in a new format still prepares the leaf.
    spec.maximumBlockSize = (juce::uint32) juce::jmax(1, maximumBlockSize);
    delay.prepare((int) spec.numChannels, zel::effects::lookAheadSamples(sampleRate, lookAheadSeconds, oversamplingFactor));
}

void SoftClipper::prepareLeaf()
{
    delay.prepare((int) spec.numChannels, zel::effects::lookAheadSamples(spec.sampleRate, lookAheadSeconds, oversamplingFactor));

    if ((int) thresholdSmoothers.size() != (int) spec.numChannels)
        rebuildSmoothers((int) spec.numChannels);

    // Ramp length = whole part of fs x 0.05. The threshold starts where the parameter is: only
    // changes while playing glide.
    const float threshold = currentThresholdDb();
    for (auto& smoother : thresholdSmoothers)
    {
        smoother.reset(spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0, rampTime);
        smoother.setCurrentAndTargetValue(threshold);
    }
}

void SoftClipper::reset()
{
    delay.reset();
    const float threshold = currentThresholdDb();
    for (auto& smoother : thresholdSmoothers)
        smoother.setCurrentAndTargetValue(threshold);
}

void SoftClipper::updateParameters()
{
    const float target = currentThresholdDb();
    for (auto& smoother : thresholdSmoothers)
        smoother.setTargetValue(target);
}

void SoftClipper::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    delay.process(buffer.getArrayOfWritePointers(), numChannels, numSamples);

    const int channelsWithSmoother = juce::jmin(numChannels, (int) thresholdSmoothers.size());
    for (int c = 0; c < channelsWithSmoother; ++c)
    {
        auto& smoother = thresholdSmoothers[(size_t) c];
        float* samples = buffer.getWritePointer(c);
        int i = 0;
        if (reductionReadOut != nullptr)
        {
            // Reduction at the peak, 20 log10(|x| / |clip(x)|), at the threshold the block ends on.
            const auto peak = juce::FloatVectorOperations::findMinAndMax(samples, numSamples);
            const float x = juce::jmax(-peak.getStart(), peak.getEnd());
            const float y = clip(x, juce::Decibels::decibelsToGain(smoother.getTargetValue()));
            if (y > 0.0f && x > y)
                reductionReadOut->publish(20.0f * std::log10(x / y));
        }

        // While the threshold glides, T = 10^(dB / 20) per sample.
        for (; i < numSamples && smoother.isSmoothing(); ++i)
            samples[i] = clip(samples[i], juce::Decibels::decibelsToGain(smoother.getNextValue()));

        if (i < numSamples)
        {
            // Settled: one T for the rest of the block (getNextValue would return the target).
            smoother.skip(numSamples - i);
            const float threshold = juce::Decibels::decibelsToGain(smoother.getTargetValue());
            for (; i < numSamples; ++i)
                samples[i] = clip(samples[i], threshold);
        }
    }
}
} // namespace effects
