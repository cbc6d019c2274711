#include "dsp/effects/LevelMatch.h"

#include <cmath>

namespace effects
{
void LevelMatch::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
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
    double sum = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = buffer.getReadPointer(c);
        for (int i = 0; i < numSamples; ++i)
            sum += (double) x[i] * (double) x[i];
    }
    return sum / (double) (numChannels * numSamples);
}

double LevelMatch::keep(int numSamples) const noexcept
{
    // A one-pole average over blocks: exp(-n / (tau fs)).
    return std::exp(-(double) numSamples / (timeConstantSeconds * sampleRate));
}

void LevelMatch::measureInput(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const double power = meanSquare(buffer, numChannels, numSamples);
    inputAboveGate = power > std::pow(10.0, gateDecibels / 10.0);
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
    const double step = 1.0 - std::exp(-1.0 / (glideSeconds * sampleRate));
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
