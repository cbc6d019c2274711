#include "dsp/effects/NYCompression.h"

#include <cmath>

namespace effects
{
NYCompression::~NYCompression() = default;

void NYCompression::initialiseLeaf(juce::AudioProcessor&)
{
    compressor.setRelease(releaseMs);
    compressor.setAttack(attackMs);
    compressor.setRatio(ratio);
    compressor.setThreshold(thresholdDb);
    makeupFigure = (1.0f - ratio) * thresholdDb * 0.5f;
    maximumMakeupDb = juce::jmin(makeupFigure, (1.0f - 1.0f / ratio) * -thresholdDb);
    makeupDb.fill(0.0f);
    makeupGain.fill(1.0f);
}

void NYCompression::prepareLeaf()
{
    if (spec.sampleRate > 0.0 && spec.numChannels > 0)
        compressor.prepare(spec);
    makeupDb.fill(0.0f);
    makeupGain.fill(1.0f);
}

float NYCompression::getMakeupDb(int channel) const noexcept
{
    return juce::isPositiveAndBelow(channel, maxChannels) ? makeupDb[(size_t) channel] : 0.0f;
}

void NYCompression::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels, maxChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0))
        return;

    std::array<float, maxChannels> inputRms {};
    for (int c = 0; c < numChannels; ++c)
        inputRms[(size_t) c] = buffer.getRMSLevel(c, 0, numSamples);

    auto block = juce::dsp::AudioBlock<float>(buffer).getSubsetChannelBlock(0, (size_t) numChannels).getSubBlock(0, (size_t) numSamples);
    compressor.process(juce::dsp::ProcessContextReplacing<float>(block));

    // One-pole over the block's duration: alpha = 1 - exp(-n / (fs tau)).
    const float alpha = (float) (1.0 - std::exp(-(double) numSamples / (spec.sampleRate * makeupTimeSeconds)));

    for (int c = 0; c < numChannels; ++c)
    {
        const float outputRms = buffer.getRMSLevel(c, 0, numSamples);
        const bool silent = juce::approximatelyEqual(outputRms, 0.0f);

        // Level change in dB, floored at -100 dB, capped.
        float lossDb = 0.0f;
        if (! silent)
        {
            const float quotient = inputRms[(size_t) c] / outputRms;
            lossDb = quotient > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(quotient)) : -100.0f;
            lossDb = juce::jmin(lossDb, maximumMakeupDb);
        }

        auto& smoothedDb = makeupDb[(size_t) c];
        smoothedDb += (lossDb - smoothedDb) * alpha;

        const float startGain = makeupGain[(size_t) c];
        const float endGain = juce::Decibels::decibelsToGain(smoothedDb, -100.0f);
        makeupGain[(size_t) c] = endGain;

        if (! silent)
            buffer.applyGainRamp(c, 0, numSamples, startGain, endGain);
    }
}
} // namespace effects
