#pragma once

// Test signals and the measures the transition and playback tests share.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vorel::test
{
/** A stereo sine, the same on both channels. */
inline juce::AudioBuffer<float> stereoSine(int length, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer(2, length);
    const double omega = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, amplitude * (float) std::sin(omega * i));
    return buffer;
}

/** Largest |y[n] - y[n-1]| of the first channel over [from, to). */
inline float largestStep(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    float step = 0.0f;
    for (int i = juce::jmax(1, from); i < juce::jmin(to, buffer.getNumSamples()); ++i)
        step = juce::jmax(step, std::abs(buffer.getSample(0, i) - buffer.getSample(0, i - 1)));
    return step;
}
} // namespace vorel::test
