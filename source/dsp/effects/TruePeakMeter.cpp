#include "dsp/effects/TruePeakMeter.h"

#include <cmath>

namespace effects
{
TruePeakMeter::TruePeakMeter()
{
    // The value at a fraction f past window sample taps/2 - 1: sum of x[j] sinc(t) w(t),
    // t = f + taps/2 - 1 - j, with a Hann window over the span of the taps.
    constexpr double half = taps / 2;
    for (int p = 1; p < phases; ++p)
    {
        const double f = (double) p / phases;
        for (int j = 0; j < taps; ++j)
        {
            const double t = f + half - 1.0 - (double) j;
            const double sinc = t == 0.0 ? 1.0 : std::sin(juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
            const double window = 0.5 + 0.5 * std::cos(juce::MathConstants<double>::pi * t / half);
            kernels[(size_t) p - 1][(size_t) j] = (float) (sinc * window);
        }
    }
}

void TruePeakMeter::reset() noexcept
{
    for (auto& channel : history)
        channel.fill(0.0f);
    position.fill(0);
}

void TruePeakMeter::process(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < juce::jmin(numChannels, (int) history.size()); ++c)
    {
        auto& ring = history[(size_t) c];
        int& at = position[(size_t) c];
        const float* x = buffer.getReadPointer(c);
        for (int i = 0; i < numSamples; ++i)
        {
            at = (at + 1) % taps;
            ring[(size_t) at] = ring[(size_t) (at + taps)] = x[i];
            const float* window = ring.data() + at + 1; // oldest first, x[i] last
            peak = juce::jmax(peak, std::abs(window[taps / 2]));
            for (const auto& kernel : kernels)
            {
                float sum = 0.0f;
                for (int j = 0; j < taps; ++j)
                    sum += kernel[(size_t) j] * window[j];
                peak = juce::jmax(peak, std::abs(sum));
            }
        }
    }
    readOut.publish(peak);
}
} // namespace effects
