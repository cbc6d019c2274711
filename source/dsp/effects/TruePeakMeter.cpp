// The interpolator's loop keeps 32-byte vectors inside one function (never passed to a call), so
// the calling convention GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/effects/TruePeakMeter.h"

#include "dsp/framework/LaneMath.h"

#include <cmath>
#include <cstring>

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
}

namespace
{
constexpr int stretch = 256;
using Kernels = std::array<std::array<float, TruePeakMeter::taps>, TruePeakMeter::phases - 1>;

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
// Also compiled for AVX2 (eight samples in one register; no FMA, so both give the same values).
__attribute__((target_clones("avx2", "default")))
#endif
/** The largest |value| of a stretch: its samples (half the interpolator late) and every phase
    between them. `x` holds taps - 1 samples of history, then the stretch; each value is summed
    over the taps in order, eight samples at a time in one register. */
float peakOfStretch(const Kernels& kernels, const float* x, int numSamples) noexcept
{
    using zel::lanes::Wide;
    using zel::lanes::WideMask;
    constexpr int taps = TruePeakMeter::taps;
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = juce::jmax(peak, std::abs(x[i + taps / 2]));
    Wide peaks {};
    for (const auto& kernel : kernels)
    {
        int i = 0;
        for (; i + 8 <= numSamples; i += 8)
        {
            Wide sum {};
            for (int j = 0; j < taps; ++j)
            {
                Wide in;
                std::memcpy(&in, x + i + j, sizeof(Wide));
                sum += kernel[(size_t) j] * in;
            }
            const Wide magnitude = (Wide) ((WideMask) sum & 0x7fffffff);
            peaks = peaks < magnitude ? magnitude : peaks;
        }
        for (; i < numSamples; ++i)
        {
            float sum = 0.0f;
            for (int j = 0; j < taps; ++j)
                sum += kernel[(size_t) j] * x[i + j];
            peak = juce::jmax(peak, std::abs(sum));
        }
    }
    for (int k = 0; k < 8; ++k)
        peak = juce::jmax(peak, peaks[k]);
    return peak;
}
} // namespace

void TruePeakMeter::process(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // For sample i the window is the taps samples up to and including it, oldest first.
    float peak = 0.0f;
    float extended[taps - 1 + stretch];
    for (int c = 0; c < juce::jmin(numChannels, (int) history.size()); ++c)
    {
        auto& last = history[(size_t) c];
        const float* x = buffer.getReadPointer(c);
        for (int start = 0; start < numSamples; start += stretch)
        {
            const int count = juce::jmin(stretch, numSamples - start);
            std::copy(last.begin(), last.end(), extended);
            std::copy(x + start, x + start + count, extended + taps - 1);
            peak = juce::jmax(peak, peakOfStretch(kernels, extended, count));
            std::copy(extended + count, extended + count + taps - 1, last.begin());
        }
    }
    readOut.publish(peak);
}
} // namespace effects
