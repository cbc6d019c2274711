#include "dsp/effects/NYCompression.h"

#include "dsp/framework/Lanes.h"
#include "dsp/framework/VectorMath.h"

#include <cmath>

namespace effects
{
NYCompression::~NYCompression() = default;

void NYCompression::initialiseLeaf(juce::AudioProcessor&)
{
    updateCompressor();
    envelope.fill(0.0f);
    makeupFigure = (1.0f - ratio) * thresholdDb * 0.5f;
    maximumMakeupDb = juce::jmin(makeupFigure, (1.0f - 1.0f / ratio) * -thresholdDb);
    makeupDb.fill(0.0f);
    makeupGain.fill(1.0f);
}

void NYCompression::updateCompressor() noexcept
{
    // A one-pole with time constant t ms: c = exp(-2 pi 1000 / (fs t)), computed in double; no rate
    // yet counts as 44.1 kHz.
    const double sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    const double expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    auto coefficient = [expFactor](float milliseconds)
    { return milliseconds < 1.0e-3f ? 0.0f : (float) std::exp(expFactor / milliseconds); };
    attackCoefficient = coefficient(attackMs);
    releaseCoefficient = coefficient(releaseMs);

    compressorThreshold = juce::Decibels::decibelsToGain(thresholdDb, -200.0f);
    compressorThresholdInverse = 1.0f / compressorThreshold;
    compressorExponent = 1.0f / ratio - 1.0f;
}

void NYCompression::prepareLeaf()
{
    if (spec.sampleRate > 0.0 && spec.numChannels > 0)
    {
        updateCompressor();
        envelope.fill(0.0f);
    }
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
        inputRms[(size_t) c] = rmsLevel(buffer, c, numSamples);

    compress(buffer.getArrayOfWritePointers(), numChannels, numSamples);

    // One-pole over the block's duration: alpha = 1 - exp(-n / (fs tau)).
    const float alpha = (float) (1.0 - std::exp(-(double) numSamples / (spec.sampleRate * makeupTimeSeconds)));

    for (int c = 0; c < numChannels; ++c)
    {
        const float outputRms = rmsLevel(buffer, c, numSamples);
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

float NYCompression::rmsLevel(const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    // sqrt(sum of x^2 / n), the squares rounded to float and summed in double as
    // juce::AudioBuffer::getRMSLevel does, in four running sums rather than one.
    if (numSamples <= 0 || buffer.hasBeenCleared())
        return 0.0f;
    const float* x = buffer.getReadPointer(channel);
    double sums[4] = {};
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        for (int j = 0; j < 4; ++j)
            sums[j] += (double) (x[i + j] * x[i + j]);
    for (; i < numSamples; ++i)
        sums[0] += (double) (x[i] * x[i]);
    return (float) std::sqrt(((sums[0] + sums[1]) + (sums[2] + sums[3])) / numSamples);
}

void NYCompression::compress(float* const* channels, int numChannels, int numSamples) noexcept
{
    using namespace zel::lanes;
    // The envelopes run sample by sample, the channels side by side; the powers for a stretch of
    // each channel then go in one call.
    constexpr int stretch = 256;
    float envelopes[laneCount][stretch];
    float gains[laneCount][stretch];
    const Lanes attack = Lanes {} + attackCoefficient;
    const Lanes release = Lanes {} + releaseCoefficient;

    for (int first = 0; first < numChannels; first += laneCount)
    {
        const Group group(channels, first, numChannels);
        const int lanes = group.size();
        Lanes e {};
        for (int j = 0; j < lanes; ++j)
            e[j] = envelope[(size_t) (first + j)];

        for (int start = 0; start < numSamples; start += stretch)
        {
            const int count = juce::jmin(stretch, numSamples - start);
            for (int i = 0; i < count; ++i)
            {
                const Lanes level = absolute(group.read(start + i));
                e = level + (level > e ? attack : release) * (e - level);
                const Lanes gain = e * compressorThresholdInverse;
                for (int j = 0; j < lanes; ++j)
                {
                    envelopes[j][i] = e[j];
                    gains[j][i] = gain[j];
                }
            }

            for (int j = 0; j < lanes; ++j)
            {
                zel::vector_math::power(gains[j], compressorExponent, gains[j], count);
                float* x = group.channel(j) + start;
                for (int i = 0; i < count; ++i)
                    x[i] = (envelopes[j][i] < compressorThreshold ? 1.0f : gains[j][i]) * x[i];
            }
        }

        for (int j = 0; j < lanes; ++j)
            envelope[(size_t) (first + j)] = e[j];
    }
}
} // namespace effects
