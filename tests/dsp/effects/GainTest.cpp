/*
 * Tests the input and output gain nodes taken from a real processor's chain. It checks that the dB
 * parameter ramps to its settled gain, with -40 dB mapping to exact silence, and how often the
 * level meter publishes its peak. Every case builds a fresh processor and prepares the node as the
 * processor would. It sets the parameter through the processor, then runs constant stereo buffers
 * through runNode, so updateParameters runs before each block. Each case runs once per entry of
 * stages.
 */
#include "dsp/effects/Gain.h"
#include "EffectsTestSupport.h"

#include <cfloat>
#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
// Pairs a chain element id with the name of the parameter that drives that node.
struct GainStage
{
    int elementId;
    const char* parameter;
};
const GainStage stages[] = { { Ids::gainInputId, "Input Gain" }, { Ids::gainOutputId, "Output Gain" } };

// A constant input makes each output sample equal to the gain applied at that moment.
juce::AudioBuffer<float> constant(int numSamples, float value)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), value, numSamples);
    return buffer;
}
} // namespace

TEST(Gain, BottomOfTheRangeIsSilenceAfterA40msRamp)
{
    struct Case
    {
        float decibelsValue, settled;
    };
    // The settled value is 10^(dB/20): 6 dB gives 1.995262 and -39.9 dB gives 0.010116, while -40
    // dB must give exactly 0.
    const Case cases[] = { { -40.0f, 0.0f }, { -39.9f, 0.010116f }, { 6.0f, 1.995262f }, { 0.0f, 1.0f } };
    constexpr double rate = 48000.0;
    // At 48000 Hz, 0.04 s is 1920 samples. The buffer adds 512 samples after the ramp to check the
    // settled gain.
    constexpr int ramp = 1920; // 0.04 s

    for (const auto& stage : stages)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << stage.parameter << " " << c.decibelsValue);
            VorelAudioProcessor processor;
            auto gain = nodeOf<effects::Gain>(processor, stage.elementId);
            ASSERT_NE(gain, nullptr);
            prepareNode(*gain, rate, 256, 2);
            setParameter(processor, stage.parameter, c.decibelsValue);

            auto buffer = constant(ramp + 512, 1.0f);
            runNode(*gain, buffer, rate, 256);
            // At sample 960 the error must be under 60% of the full step from 1 to the target, so
            // the gain must have covered at least 40% of the way. For 0 dB the step is zero, and
            // only the 1e-6 slack remains.
            EXPECT_LT(std::abs(buffer.getSample(0, ramp / 2) - c.settled), std::abs(1.0f - c.settled) * 0.6f + 1e-6f)
                << "halfway through the ramp";
            for (int ch = 0; ch < 2; ++ch)
                for (int i = ramp; i < buffer.getNumSamples(); ++i)
                    ASSERT_NEAR(buffer.getSample(ch, i), c.settled, 2.0e-5f) << i;
            // Only for the silent case, the 512 samples after the ramp must be exactly zero, not
            // just within 2e-5.
            if (c.settled == 0.0f)
            {
                EXPECT_EQ(buffer.getMagnitude(ramp, 512), 0.0f);
            }
        }
}

TEST(Gain, MeterPublishesTheLastPeakEveryInterval)
{
    // Interval = whole part of 15 ms x fs; one publication whenever the countdown passes below 0,
    // carrying the peak of every block since the last one (here, with rising levels, the block
    // just processed).
    struct Case
    {
        double sampleRate;
        int block;
        std::vector<int> publishingBlocks;
    };
    // Each list starts at block 0, so the first block after prepare already publishes. At 48000 Hz
    // the 720-sample interval over blocks of 256 gives every third block.
    const Case cases[] = {
        { 44100.0, 512, { 0, 2, 4, 6, 8 } },        // 661 samples: every second block
        { 44100.0, 1024, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { 48000.0, 256, { 0, 3, 6, 9 } },           // 720 samples
    };
    for (const auto& stage : stages)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << stage.parameter << ", " << c.sampleRate << " Hz, blocks of " << c.block);
            VorelAudioProcessor processor;
            auto gain = nodeOf<effects::Gain>(processor, stage.elementId);
            prepareNode(*gain, c.sampleRate, c.block, 2);

            std::vector<int> published;
            // A change in the published value is what counts as a publication, so the comparison
            // starts from the value before the first block.
            double previous = gain->getPublishedLevel();
            for (int b = 0; b < 10; ++b)
            {
                auto block = constant(c.block, 0.1f + 0.05f * (float) b); // a new peak every block
                runNode(*gain, block, c.sampleRate, c.block);
                const double level = gain->getPublishedLevel();
                if (level != previous)
                {
                    published.push_back(b);
                    EXPECT_NEAR(level, 0.1 + 0.05 * b, 1e-6) << "block " << b << " publishes the peak since the last";
                }
                previous = level;
            }
            EXPECT_EQ(published, c.publishingBlocks);
        }
}

// Blocks of 1024 at 44100 Hz are longer than the 661-sample interval, so every block publishes.
// With a constant level the value alternates by DBL_EPSILON, so a change test like the one above
// still sees every publication.
TEST(Gain, ConstantLevelStillPublishesADifferentValueEachTime)
{
    VorelAudioProcessor processor;
    auto gain = nodeOf<effects::GainInput>(processor, Ids::gainInputId);
    prepareNode(*gain, 44100.0, 1024, 2);

    std::vector<double> published;
    for (int b = 0; b < 8; ++b)
    {
        auto block = constant(1024, 0.5f);
        runNode(*gain, block, 44100.0, 1024);
        published.push_back(gain->getPublishedLevel());
    }
    // 0.5, 0.5 + DBL_EPSILON, 0.5, ...
    for (size_t i = 0; i < published.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_NE(published[i], published[i - 1]) << i;
        }
        EXPECT_EQ(published[i], i % 2 == 0 ? 0.5 : 0.5 + DBL_EPSILON) << i;
    }
}
