#include "dsp/effects/TruePeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A sine of amplitude 1 at `frequency` x the rate, started at `phase`. */
juce::AudioBuffer<float> sine(double frequency, double phase, int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = (float) std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i + phase);
        buffer.setSample(0, i, value);
        buffer.setSample(1, i, 0.5f * value);
    }
    return buffer;
}

float meter(const juce::AudioBuffer<float>& audio, int blockSize)
{
    effects::TruePeakMeter meter;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin(blockSize, audio.getNumSamples() - start);
        const juce::AudioBuffer<float> block(const_cast<float* const*>(audio.getArrayOfReadPointers()), 2, start, length);
        meter.process(block, 2, length);
    }
    return meter.getReadOut().take();
}
} // namespace

// Between the samples: a sine at a quarter of the rate whose samples all fall at 45 degrees reads
// 0.707 on a sample meter; the true peak is 1 (0 dBTP), and the meter finds it within 0.3 dB
// (its 16-tap interpolator looks at three values between samples). A sine whose peaks fall on
// samples reads its sample peak. The figure is the same whatever the block size.
TEST(TruePeakMeter, FindsThePeaksBetweenSamplesAtEveryBlockSize)
{
    struct Case
    {
        double frequency, phase;
        float lowest, highest;
    };
    const Case cases[] = {
        { 0.25, juce::MathConstants<double>::pi / 4.0, 0.966f, 1.02f }, // samples at 0.707
        { 0.25, 0.0, 0.99f, 1.02f },                                    // samples on the peaks
        { 0.01, 0.3, 0.99f, 1.01f },                                    // a low tone: its samples
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency << ", phase " << c.phase);
        const auto audio = sine(c.frequency, c.phase, 4000);
        const float reference = meter(audio, 512);
        EXPECT_GE(reference, c.lowest);
        EXPECT_LE(reference, c.highest);
        for (int blockSize : { 1, 7, 64, 300, 4000 })
            EXPECT_EQ(meter(audio, blockSize), reference) << "blocks of " << blockSize;
    }
}
