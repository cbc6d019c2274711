// The gain helper passes 32-byte vectors to always-inlined code only; GCC's note on the ABI of
// passing them to a function that is really called does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/effects/NYCompression.h"

#include "dsp/framework/LaneMath.h"

#include <cmath>
#include <cstring>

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
    gainFrom.fill(1.0f);
    gainTo.fill(1.0f);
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

    cellLength = juce::jmax(1, (int) std::lround(sampleRate * cellSeconds));
    cellAlpha = (float) (1.0 - std::exp(-(double) cellLength / (sampleRate * makeupTimeSeconds)));
}

void NYCompression::prepareLeaf()
{
    if (spec.sampleRate > 0.0 && spec.numChannels > 0)
    {
        updateCompressor();
        envelope.fill(0.0f);
    }
    const int stretch = juce::jmax(64, (int) spec.maximumBlockSize);
    if (dryCopy.getNumChannels() < maxChannels || dryCopy.getNumSamples() < stretch)
        dryCopy.setSize(maxChannels, stretch);
    makeupDb.fill(0.0f);
    gainFrom.fill(1.0f);
    gainTo.fill(1.0f);
    inputSum.fill(0.0);
    outputSum.fill(0.0);
    cellPosition = 0;
}

float NYCompression::getMakeupDb(int channel) const noexcept
{
    return juce::isPositiveAndBelow(channel, maxChannels) ? makeupDb[(size_t) channel] : 0.0f;
}

void NYCompression::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), (int) spec.numChannels, maxChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    const int stretch = dryCopy.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || ! (spec.sampleRate > 0.0) || stretch <= 0)
        return;

    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = juce::jmin(stretch, numSamples - start);
        float* pointers[maxChannels];
        for (int c = 0; c < numChannels; ++c)
        {
            pointers[c] = channels[c] + start;
            juce::FloatVectorOperations::copy(dryCopy.getWritePointer(c), pointers[c], count);
        }

        compress(pointers, numChannels, count);

        const int position = cellPosition;
        for (int c = 0; c < numChannels; ++c)
        {
            cellPosition = position;
            makeUp(dryCopy.getReadPointer(c), pointers[c], c, count);
        }
    }
}

void NYCompression::makeUp(const float* dry, float* wet, int channel, int numSamples) noexcept
{
    const auto c = (size_t) channel;
    const float step = 1.0f / (float) cellLength;
    int i = 0;
    while (i < numSamples)
    {
        const int count = juce::jmin(numSamples - i, cellLength - cellPosition);
        // Squares summed four at a time in float (a cell holds at most a few thousand samples), the
        // running totals in double.
        float in[4] = {}, out[4] = {};
        const float from = gainFrom[c], span = gainTo[c] - gainFrom[c];
        const float* x = dry + i;
        float* y = wet + i;
        const float first = (float) (cellPosition + 1);
        int k = 0;
        for (; k + 4 <= count; k += 4)
            for (int j = 0; j < 4; ++j)
            {
                in[j] += x[k + j] * x[k + j];
                out[j] += y[k + j] * y[k + j];
                // g = from + (to - from) (p + 1) / n over the cell.
                y[k + j] = y[k + j] * (from + span * ((first + (float) (k + j)) * step));
            }
        for (; k < count; ++k)
        {
            in[0] += x[k] * x[k];
            out[0] += y[k] * y[k];
            y[k] = y[k] * (from + span * ((first + (float) k) * step));
        }
        inputSum[c] += (double) ((in[0] + in[1]) + (in[2] + in[3]));
        outputSum[c] += (double) ((out[0] + out[1]) + (out[2] + out[3]));
        cellPosition += count;
        i += count;
        if (cellPosition == cellLength)
        {
            finishCell(channel);
            cellPosition = 0;
        }
    }
}

void NYCompression::finishCell(int channel) noexcept
{
    const auto c = (size_t) channel;
    // Level change in dB, floored at -100 dB, capped; a silent cell counts as no change.
    float lossDb = 0.0f;
    if (outputSum[c] > 0.0)
    {
        const double quotient = inputSum[c] / outputSum[c];
        lossDb = quotient > 0.0 ? (float) juce::jmax(-100.0, 10.0 * std::log10(quotient)) : -100.0f;
        lossDb = juce::jmin(lossDb, maximumMakeupDb);
    }
    makeupDb[c] += (lossDb - makeupDb[c]) * cellAlpha;
    gainFrom[c] = gainTo[c];
    gainTo[c] = juce::Decibels::decibelsToGain(makeupDb[c], -100.0f);
    inputSum[c] = 0.0;
    outputSum[c] = 0.0;
}

namespace
{
/** The compressor's gains from its envelopes, in place: 1 below the threshold, else
    (e / T)^exponent, eight at a time. */
ZEL_WIDE_CLONES void gainsFromEnvelopes(float* values, int numValues, float threshold, float thresholdInverse,
                                        float exponent) noexcept
{
    using zel::lanes::Wide;
    for (int i = 0; i < numValues; i += 8)
    {
        // The last few through the same code, so that a value's gain never depends on its place.
        const bool whole = i + 8 <= numValues;
        const size_t bytes = whole ? sizeof(Wide) : sizeof(float) * (size_t) (numValues - i);
        Wide e = Wide {} + 1.0f;
        if (whole)
            std::memcpy(&e, values + i, sizeof(Wide));
        else
            std::memcpy(&e, values + i, bytes);
        Wide g = zel::lanes::powerOf(e * thresholdInverse, exponent);
        g = e < threshold ? Wide {} + 1.0f : g;
        if (whole)
            std::memcpy(values + i, &g, sizeof(Wide));
        else
            std::memcpy(values + i, &g, bytes);
    }
}
} // namespace

void NYCompression::compress(float* const* channels, int numChannels, int numSamples) noexcept
{
    using namespace zel::lanes;
    // The envelopes run sample by sample, the channels side by side, into a stretch of interleaved
    // values (a stereo pair takes two floats a sample); the gains for the stretch then go in one
    // call.
    constexpr int stretch = 256;
    alignas(32) float values[laneCount * stretch];
    const Lanes attack = Lanes {} + attackCoefficient;
    const Lanes release = Lanes {} + releaseCoefficient;

    for (int first = 0; first < numChannels; first += laneCount)
    {
        const Group group(channels, first, numChannels);
        const int lanes = group.size();
        const int width = lanes <= 2 ? 2 : laneCount;
        Lanes e {};
        for (int j = 0; j < lanes; ++j)
            e[j] = envelope[(size_t) (first + j)];

        for (int start = 0; start < numSamples; start += stretch)
        {
            const int count = juce::jmin(stretch, numSamples - start);
            if (width == 2)
            {
                for (int i = 0; i < count; ++i)
                {
                    const Lanes level = absolute(group.read(start + i));
                    e = level + (level > e ? attack : release) * (e - level);
                    std::memcpy(values + 2 * i, &e, 2 * sizeof(float));
                }
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    const Lanes level = absolute(group.read(start + i));
                    e = level + (level > e ? attack : release) * (e - level);
                    std::memcpy(values + laneCount * i, &e, sizeof(e));
                }
            }

            gainsFromEnvelopes(values, width * count, compressorThreshold, compressorThresholdInverse, compressorExponent);

            for (int j = 0; j < lanes; ++j)
            {
                float* x = group.channel(j) + start;
                const float* g = values + j;
                for (int i = 0; i < count; ++i)
                    x[i] *= g[width * i];
            }
        }

        for (int j = 0; j < lanes; ++j)
            envelope[(size_t) (first + j)] = e[j];
    }
}
} // namespace effects
