/*
 * Implements the leaf base. prepare and initialise store the spec, and process first re-prepares
 * the leaf through prepareLeaf when a block brings another sample rate or channel count.
 */
#include "dsp/framework/Dsp.h"

#include <cmath>

namespace zel::effects
{
void Dsp::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // Only the rate and the channel count are checked; a block longer than the prepared maximum
    // does not trigger a re-prepare.
    if (needsPrepare(info.sampleRate, info.numChannels))
    {
        setSpec(info.sampleRate, info.numChannels);
        prepareLeaf();
    }
    processLeaf(buffer, info);
}

void Dsp::prepare(double sampleRate, int maximumBlockSize)
{
    spec.sampleRate = sampleRate;
    spec.maximumBlockSize = (juce::uint32) juce::jmax(0, maximumBlockSize);
    prepareLeaf();
}

void Dsp::requestUpdate()
{
    updateRequested.exchange(true);
}

void Dsp::initialise(juce::AudioProcessor& processor)
{
    // The block size stays at 4096 until a prepare gives the host's block size.
    spec.maximumBlockSize = 4096;
    setSpec(processor.getSampleRate(), processor.getTotalNumInputChannels());
    initialiseLeaf(processor);
}

void Dsp::setSpec(double sampleRate, int numChannels)
{
    spec.sampleRate = sampleRate;
    spec.numChannels = (juce::uint32) juce::jmax(0, numChannels);
}

bool Dsp::needsPrepare(double sampleRate, int numChannels)
{
    // NaN on either side counts as a change.
    if (std::isnan(sampleRate) || std::isnan(spec.sampleRate) || sampleRate != spec.sampleRate)
        return true;
    // Negative channel counts count as 0, the same clamp that setSpec applies.
    return (juce::uint32) juce::jmax(0, numChannels) != spec.numChannels;
}
} // namespace zel::effects
