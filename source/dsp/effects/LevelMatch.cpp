#include "dsp/effects/LevelMatch.h"

#include <cmath>

namespace effects
{
void LevelMatch::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    glideStep = 1.0 - std::exp(-1.0 / (glideSeconds * sampleRate));
    keptFor = -1;
    reset();
}

void LevelMatch::reset() noexcept
{
    inputPower = outputPower = 0.0;
    inputAboveGate = false;
    gain = 1.0;
    gainDecibels.store(0.0f, std::memory_order_relaxed);
}

double LevelMatch::meanSquare(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return 0.0;
    // Squares summed eight at a time in float over stretches of at most 1024 samples (so a
    // stretch's sum stays within a float's precision for what this measure needs), in double
    // across stretches.
    double sum = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = buffer.getReadPointer(c);
        for (int start = 0; start < numSamples; start += 1024)
        {
            const int end = juce::jmin(numSamples, start + 1024);
            float partial[8] = {};
            int i = start;
            for (; i + 8 <= end; i += 8)
                for (int j = 0; j < 8; ++j)
                    partial[j] += x[i + j] * x[i + j];
            for (; i < end; ++i)
                partial[0] += x[i] * x[i];
            sum += (double) (((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7])));
        }
    }
    return sum / (double) (numChannels * numSamples);
}

double LevelMatch::keep(int numSamples) noexcept
{
    // A one-pole average over blocks: exp(-n / (tau fs)), kept for the last block length.
    if (numSamples != keptFor)
    {
        keptFor = numSamples;
        kept = std::exp(-(double) numSamples / (timeConstantSeconds * sampleRate));
    }
    return kept;
}

void LevelMatch::measureInput(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const double power = meanSquare(buffer, numChannels, numSamples);
    inputAboveGate = power > gatePower;
    if (inputAboveGate)
    {
        const double k = keep(numSamples);
        inputPower = k * inputPower + (1.0 - k) * power;
    }
}

void LevelMatch::process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (inputAboveGate)
    {
        const double k = keep(numSamples);
        outputPower = k * outputPower + (1.0 - k) * meanSquare(buffer, numChannels, numSamples);
    }

    double target = 1.0;
    if (isEnabled() && inputPower > 0.0 && outputPower > 0.0)
    {
        const double limit = std::pow(10.0, rangeDecibels / 20.0);
        target = juce::jlimit(1.0 / limit, limit, std::sqrt(inputPower / outputPower));
    }
    if (gain == 1.0 && target == 1.0)
    {
        gainDecibels.store(0.0f, std::memory_order_relaxed);
        return; // off: the audio as it is
    }

    // g -> target with a one-pole glide per sample (in double: the steps near the end are finer
    // than a float resolves); it lands on 1 exactly once close enough.
    const double step = glideStep;
    for (int i = 0; i < numSamples; ++i)
    {
        gain += (target - gain) * step;
        if (target == 1.0 && std::abs(gain - 1.0) < 1.0e-6)
            gain = 1.0;
        for (int c = 0; c < numChannels; ++c)
            buffer.getWritePointer(c)[i] *= (float) gain;
    }
    gainDecibels.store((float) (20.0 * std::log10(gain)), std::memory_order_relaxed);
}
} // namespace effects
