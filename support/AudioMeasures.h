#pragma once

// Measurements of a processed signal that the tests hold to their bars and the benchmark prints:
// the true peak (the largest value between samples, found by 4x interpolation as loudness meters
// do) and the aliases a non-linear stage leaves below a sine's fundamental. Header-only, on
// JUCE's audio basics and its FFT.
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace vorel::bench
{
/** The true peak in dBTP of every channel: each sample and the three values between it and the
    next, interpolated with a 4-phase windowed sinc of 32 taps per phase (Kaiser, beta 9), well past
    the accuracy the BS.1770 meter's 12 taps per phase give. */
inline float truePeakDb(const juce::AudioBuffer<float>& audio)
{
    constexpr int half = 16, phases = 4;
    std::vector<double> kernel((size_t) phases * 2 * half);
    const double beta = 9.0;
    for (int p = 0; p < phases; ++p)
        for (int j = 0; j < 2 * half; ++j)
        {
            // Phase p estimates x at p / 4 past sample n, from samples n - half + 1 .. n + half.
            const double t = (double) (j - half + 1) - (double) p / phases;
            const double sinc = t == 0.0 ? 1.0 : std::sin(juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
            const double u = t / (half + 1);
            const double window = juce::dsp::SpecialFunctions::besselI0(beta * std::sqrt(std::max(0.0, 1.0 - u * u)))
                                  / juce::dsp::SpecialFunctions::besselI0(beta);
            kernel[(size_t) (p * 2 * half + j)] = sinc * window;
        }

    double peak = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* x = audio.getReadPointer(c);
        const int length = audio.getNumSamples();
        for (int n = 0; n < length; ++n)
        {
            peak = std::max(peak, (double) std::abs(x[n]));
            for (int p = 1; p < phases; ++p)
            {
                double sum = 0.0;
                for (int j = 0; j < 2 * half; ++j)
                {
                    const int index = n - half + 1 + j;
                    if (index >= 0 && index < length)
                        sum += kernel[(size_t) (p * 2 * half + j)] * x[index];
                }
                peak = std::max(peak, std::abs(sum));
            }
        }
    }
    return (float) juce::Decibels::gainToDecibels(peak, -200.0);
}

/** How far in dB the largest alias lies below the fundamental, for a sine of `frequency` at
    `sampleRate` in the first channel from sample `from` on: the spectrum (Blackman-Harris window,
    2^16 points) without the fundamental's and its true harmonics' bins; whatever else stands out
    was folded back from above Nyquist. */
inline float aliasBelowFundamentalDb(const juce::AudioBuffer<float>& audio, int from, double frequency, double sampleRate)
{
    constexpr int order = 16, size = 1 << order;
    std::vector<float> data((size_t) size * 2, 0.0f);
    for (int i = 0; i < size && from + i < audio.getNumSamples(); ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * i / (size - 1);
        const double window = 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2 * w) - 0.01168 * std::cos(3 * w);
        data[(size_t) i] = (float) (audio.getSample(0, from + i) * window);
    }
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(data.data(), true);

    const double binHz = sampleRate / size;
    auto nearHarmonic = [&](int bin)
    {
        for (double h = frequency; h < sampleRate / 2; h += frequency)
            if (std::abs(bin - h / binHz) <= 8.0)
                return true;
        return false;
    };
    float fundamental = 0.0f, alias = 1.0e-20f;
    for (int bin = 8; bin < size / 2; ++bin)
    {
        if (std::abs(bin - frequency / binHz) <= 8.0)
            fundamental = std::max(fundamental, data[(size_t) bin]);
        else if (! nearHarmonic(bin))
            alias = std::max(alias, data[(size_t) bin]);
    }
    return juce::Decibels::gainToDecibels(fundamental / alias, -200.0f);
}
} // namespace vorel::bench
