/*
 * Builds its own dB parameter at initialisation and hands it to the parameters service, turns the
 * dB value into a linear gain (the bottom of the range means silence), and applies it through
 * juce::dsp::Gain while the ramp runs, or with one multiply per channel once it has settled. After
 * the gain, each block's peak goes to the peak readout at once and into a running maximum, which
 * is stored in the atomic level about once per meter interval. initialiseLeaf has to run first:
 * until the parameter exists, updateParameters does nothing.
 */
#include "dsp/effects/Gain.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/Lanes.h"

#include <cfloat>

namespace effects
{
Gain::Gain(const juce::String& parameterIdAndName) : parameterId(parameterIdAndName)
{
    // The lambda holds a copy of minimum taken at construction, and the test is exact, so only the
    // very bottom of the range reads as "-inf".
    valueToText = [min = minimum](float value, int)
    {
        if (value == min)
            return juce::String("-inf");
        return juce::String(value, 2) + " dB";
    };
}

Gain::~Gain() = default;

void Gain::initialiseLeaf(juce::AudioProcessor&)
{
    auto parameter = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { parameterId, 0 }, parameterId, juce::NormalisableRange<float>(minimum, maximum, 0.0f, skew),
        defaultValue, juce::AudioParameterFloatAttributes().withStringFromValueFunction(valueToText));
    // The raw pointer is taken before ownership of the parameter moves to the service.
    gainParameter = parameter.get();
    if (paramsService != nullptr)
        paramsService->addParameter(std::move(parameter));

    gainProcessor.setRampDurationSeconds(0.04);
    updateParameters();
    // For example, 15 ms at 48000 Hz gives 720 samples between publications.
    meterIntervalSamples = (int) ((double) meterIntervalMs * 0.001 * spec.sampleRate);
    meterCountdown = meterIntervalSamples;
}

void Gain::prepareLeaf()
{
    // Ramp length = whole part of 0.04 x fs; the gain starts at the parameter's value, not at a
    // fade from 0.
    updateParameters();
    gainProcessor.prepare(spec);
    meterIntervalSamples = (int) ((double) meterIntervalMs * 0.001 * spec.sampleRate);
}

void Gain::updateParameters()
{
    if (gainParameter == nullptr)
        return;
    // The bottom of the range is silence, not -40 dB.
    const float decibels = gainParameter->get();
    // For example, -40 dB (the minimum) gives 0, 0 dB gives 1, and -6 dB gives about 0.501.
    const bool silent = juce::approximatelyEqual(decibels, minimum) || decibels <= -100.0f;
    gainProcessor.setGainLinear(silent ? 0.0f : std::pow(10.0f, 0.05f * decibels));
}

void Gain::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    applyGain(buffer, numChannels, numSamples);
    measure(buffer, numChannels, numSamples);
}

void Gain::applyGain(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (gainProcessor.isSmoothing())
    {
        // The block is cut to numChannels by numSamples, so the ramp only advances over the
        // samples actually processed.
        auto block = juce::dsp::AudioBlock<float>(buffer).getSubsetChannelBlock(0, (size_t) numChannels).getSubBlock(0, (size_t) numSamples);
        gainProcessor.process(juce::dsp::ProcessContextReplacing<float>(block));
    }
    else if (const float gain = gainProcessor.getGainLinear(); gain != 1.0f)
    {
        // Settled: the same product as the ramp's per-sample path, without it.
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(c), gain, numSamples);
    }
}

void Gain::measure(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        latestLevel = juce::jmax(latestLevel, (double) zel::lanes::peakOf(buffer.getReadPointer(c), numSamples));
    peakReadOut.publish((float) latestLevel);

    meterCountdown -= numSamples;
    // The test is for below zero, not zero. With 720 and 512-sample blocks, the count goes 208,
    // then -304, so publication happens on the second block.
    if (meterCountdown < 0)
    {
        // Never publish the same value twice in a row, so a reader can tell a new value arrived.
        if (juce::approximatelyEqual(latestLevel, lastPublishedLevel))
            latestLevel += DBL_EPSILON;
        lastPublishedLevel = latestLevel;
        publishedLevel.store(latestLevel, std::memory_order_relaxed);
        meterCountdown = meterIntervalSamples;
        // Starting again from 0 makes the next interval gather only its own peaks.
        latestLevel = 0.0;
    }
}

void GainInput::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    Gain::processLeaf(buffer, info);
}

void GainOutput::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    Gain::processLeaf(buffer, info);
}
} // namespace effects
