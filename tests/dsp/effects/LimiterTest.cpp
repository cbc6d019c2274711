/*
 * Tests the limiter node taken from a real processor's chain. LimiterFixture sets Threshold and
 * returns the value the parameter holds, so expected levels use that value rather than the
 * request. The tests cover the pure look-ahead delay below threshold at several rates and block
 * sizes. They also check the shape of the reduction around one spike, read from a carrier on the
 * linked channel. Last, the ceiling must hold and the output must be identical across block sizes.
 * The shared node is prepared again before each case.
 */
#include "dsp/effects/Limiter.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
struct LimiterFixture : ::testing::Test
{
    VorelAudioProcessor processor;
    std::shared_ptr<effects::Limiter> limiter = nodeOf<effects::Limiter>(processor, Ids::limiterId);

    /** Sets the threshold and returns the value the parameter really holds. */
    float setThreshold(float decibelsValue)
    {
        setParameter(processor, "Threshold", decibelsValue);
        // The parameter may round or clamp the request, so the read-back value is what the tests
        // compare against.
        return getParameter(processor, "Threshold");
    }
};
} // namespace

TEST_F(LimiterFixture, BelowThresholdTheAudioIsOnlyDelayedByTheLookAhead)
{
    struct Case
    {
        double sampleRate;
        int preparedBlock, block, delay;
    };
    // The expected delay is the whole part of 5 ms at each rate: 44100 x 0.005 = 220.5 gives 220,
    // and 384000 Hz gives 1920. The 48000 Hz case with blocks of 1000 runs blocks longer than the
    // 64 it was prepared for.
    const Case cases[] = {
        { 44100.0, 512, 512, 220 },  { 48000.0, 64, 64, 240 },     { 48000.0, 64, 1000, 240 }, // longer than prepared
        { 96000.0, 256, 100, 480 },  { 384000.0, 512, 512, 1920 },
    };
    ASSERT_NE(limiter, nullptr);
    // At 0 dB the 0.9-amplitude noise never reaches the threshold, so no reduction may occur.
    setThreshold(0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, blocks of " << c.block);
        prepareNode(*limiter, c.sampleRate, c.preparedBlock, 2);
        EXPECT_EQ(limiter->getDelaySamples(), c.delay);

        const auto input = noise(2, 6000, 0.9f);
        auto output = input;
        runNode(*limiter, output, c.sampleRate, c.block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(ch, i), i < c.delay ? 0.0f : input.getSample(ch, i - c.delay)) << ch << " " << i;
    }
}

TEST_F(LimiterFixture, SingleOverTheThresholdIsRampedInHeldAndReleased)
{
    // One channel carries a lone spike 6 dB over the threshold, the other a quiet constant that shows
    // the linked gain curve; then the other way round. The reduction fades in as a straight ramp over
    // the look-ahead, is held for as long again after the peak, then released.
    constexpr double rate = 48000.0;
    // L is the 240-sample look-ahead at 48000 Hz, so the spike at 1000 comes out at 1240.
    constexpr int L = 240, spikeAt = 1000, length = 12000;
    const float threshold = juce::Decibels::decibelsToGain(setThreshold(-10.0f));
    // The spike is about 1.995 x threshold, so held, the gain that brings it down to the
    // threshold, is about 0.501 (-6 dB).
    const float spike = threshold * std::pow(10.0f, 6.0f / 20.0f);
    const float carrier = 0.01f;
    const double held = (double) threshold / spike;

    for (int spikeChannel : { 0, 1 })
    {
        SCOPED_TRACE(testing::Message() << "spike on channel " << spikeChannel);
        const int other = 1 - spikeChannel;
        prepareNode(*limiter, rate, 128, 2);

        juce::AudioBuffer<float> buffer(2, length);
        buffer.clear();
        buffer.setSample(spikeChannel, spikeAt, spike);
        for (int i = 0; i < length; ++i)
            buffer.setSample(other, i, carrier);
        runNode(*limiter, buffer, rate, 128);

        // The carrier channel shows the gain applied to the spike channel, because the reduction
        // is linked across channels.
        auto gainAt = [&](int i) { return (double) buffer.getSample(other, i) / carrier; };
        const int peak = spikeAt + L;

        EXPECT_NEAR(buffer.getSample(spikeChannel, peak), threshold, threshold * 2.0e-6) << "comes out at the threshold";
        EXPECT_NEAR(gainAt(peak), held, 1.0e-6);

        // Output before sample L is only delay, so the check starts at L and runs to 1000, where
        // the ramp begins.
        for (int i = L; i < peak - L; ++i)
            ASSERT_EQ(gainAt(i), 1.0) << "no reduction before the ramp, " << i;
        for (int j = 0; j < L; ++j)
            ASSERT_NEAR(gainAt(peak - j), held + (1.0 - held) * j / (L + 1), 1.0e-5) << "straight ramp, " << j;
        // The hold covers L + 1 samples, from the peak through peak + L.
        for (int j = 0; j <= L; ++j)
            ASSERT_NEAR(gainAt(peak + j), held, 1.0e-6) << "held, " << j;
        for (int i = peak + L + 1; i < length; ++i)
            ASSERT_GE(gainAt(i), gainAt(i - 1)) << "released without a dip, " << i;
        // Sample 2680 is 1200 samples after the hold ends. By then more than half the reduction
        // must have been released.
        EXPECT_GT(gainAt(peak + 2 * L + 960), held + (1.0 - held) * 0.5) << "most of it back within a time constant";
        EXPECT_GT(decibels(gainAt(length - 1)), -0.05) << "all back";
    }
}

TEST_F(LimiterFixture, NothingLeavesAboveTheThresholdWhateverTheBlockSize)
{
    // Loud bursts 12 dB over full scale between quiet stretches.
    constexpr double rate = 44100.0;
    // Amplitude 4 is +12 dB over full scale. Every second 2500-sample stretch is scaled down to
    // 0.04.
    auto input = noise(2, 20000, 4.0f, 7);
    for (int i = 0; i < input.getNumSamples(); ++i)
        if ((i / 2500) % 2 == 1)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample(ch, i, input.getSample(ch, i) * 0.01f);

    for (float thresholdDb : { 0.0f, -6.0f, -20.0f, -50.0f })
    {
        SCOPED_TRACE(testing::Message() << "threshold " << thresholdDb);
        const float ceiling = juce::Decibels::decibelsToGain(setThreshold(thresholdDb));

        juce::AudioBuffer<float> reference;
        // The first run, in blocks of 512, becomes the reference. Blocks of 1000 exceed the 512
        // prepared, and 32, 100 and 220 leave uneven final blocks.
        for (int block : { 512, 32, 100, 220, 1000 })
        {
            SCOPED_TRACE(testing::Message() << "blocks of " << block);
            prepareNode(*limiter, rate, 512, 2);
            auto output = input;
            runNode(*limiter, output, rate, block);

            // The peak must stay within 1e-5 of the ceiling yet reach at least 99% of it, so the
            // limiter can't pass by simply cutting too much.
            EXPECT_LE(output.getMagnitude(0, output.getNumSamples()), ceiling * (1.0f + 1.0e-5f));
            EXPECT_GT(output.getMagnitude(0, output.getNumSamples()), ceiling * 0.99f);

            if (reference.getNumSamples() == 0)
            {
                reference = output;
                continue;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_EQ(output.getSample(ch, i), reference.getSample(ch, i)) << "same as in blocks of 512, " << ch << " " << i;
        }
    }
}
