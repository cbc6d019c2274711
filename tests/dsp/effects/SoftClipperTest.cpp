/*
 * Tests the soft clipper node and its static clip and clipBlock helpers. A fixture builds a
 * processor, fetches the clipper node by id, and sets its threshold in dB through the processor's
 * parameter. The tests check the transfer curve against the knee formula, symmetry and the ceiling
 * over random inputs, and a 50 ms threshold glide at three sample rates. They also check that
 * clipping a block gives the same samples as clipping each sample, however the block is cut.
 */
#include "dsp/effects/SoftClipper.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
struct SoftClipperFixture : ::testing::Test
{
    VorelAudioProcessor processor;
    // nodeOf may give null; the curve test asserts it does not before using the node.
    std::shared_ptr<effects::SoftClipper> clipper = nodeOf<effects::SoftClipper>(processor, Ids::softClipperId);

    // Returns the threshold read back from the parameter, as a gain, so comparisons use the value
    // the parameter actually stored rather than the one requested.
    float setThreshold(float decibelsValue)
    {
        setParameter(processor, "Threshold", decibelsValue);
        return juce::Decibels::decibelsToGain(getParameter(processor, "Threshold"));
    }
};
} // namespace

TEST_F(SoftClipperFixture, TransferCurveAtZeroDecibels)
{
    // T = 1, knee K = 0.6: below K unchanged, at K exactly K, above it K + 0.4 tanh((a - K) / 0.4).
    struct Case
    {
        float in, out;
    };
    // Worked case: 0.8 lies 0.2 above the knee 0.6, and 0.2 / 0.4 = 0.5, so the output is 0.6 +
    // 0.4 tanh(0.5), about 0.785. An input of 100 saturates to T = 1 in float.
    const Case cases[] = {
        { 0.0f, 0.0f },   { 0.3f, 0.3f },   { 0.599f, 0.599f }, { 0.6f, 0.6f },
        { 0.8f, 0.6f + 0.4f * std::tanh(0.5f) }, { 1.0f, 0.6f + 0.4f * std::tanh(1.0f) }, { 100.0f, 1.0f },
        { -0.3f, -0.3f }, { -0.8f, -(0.6f + 0.4f * std::tanh(0.5f)) }, { -100.0f, -1.0f },
    };
    ASSERT_NE(clipper, nullptr);
    // 0 dB must come back as a gain of exactly 1, or every expected value in the table is off.
    ASSERT_EQ(setThreshold(0.0f), 1.0f);
    prepareNode(*clipper, 48000.0, 64, 1);

    // The clipper itself takes no time: the ceiling after it in the graph delays by the look-ahead.
    EXPECT_EQ(clipper->getDelaySamples(), 0);
    // One sample per case, all in a single block of 10 samples.
    juce::AudioBuffer<float> buffer(1, (int) std::size(cases));
    buffer.clear();
    for (size_t i = 0; i < std::size(cases); ++i)
        buffer.setSample(0, (int) i, cases[i].in);
    runNode(*clipper, buffer, 48000.0, 64);

    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(buffer.getSample(0, (int) i), cases[i].out, 1.0e-6f) << "in " << cases[i].in;
}

TEST_F(SoftClipperFixture, SymmetricAndNeverAboveTheThreshold)
{
    for (float thresholdDb : { 0.0f, -3.0f, -20.0f, -50.0f })
    {
        const float threshold = setThreshold(thresholdDb);
        SCOPED_TRACE(testing::Message() << "threshold " << thresholdDb);
        juce::Random random(3);
        for (int i = 0; i < 20000; ++i)
        {
            // Inputs run from 0 to 40 T; cubing a uniform draw puts many of them near 0, below the
            // knee, as well as some far above the threshold.
            const float x = threshold * 40.0f * std::pow(random.nextFloat(), 3.0f);
            const float y = effects::SoftClipper::clip(x, threshold);
            // Even at 40 times the threshold, the output never rises above it.
            ASSERT_LE(y, threshold) << x;
            // The curve is odd: a negated input gives exactly the negated output, with no rounding
            // slack.
            ASSERT_EQ(effects::SoftClipper::clip(-x, threshold), -y) << x;
            // Below the knee at 0.6 T, the sample passes unchanged.
            if (x < 0.6f * threshold)
            {
                ASSERT_EQ(y, x);
            }
        }
    }
}

TEST_F(SoftClipperFixture, ThresholdGlidesOver50ms)
{
    // A constant far above the threshold comes out as T itself, so the output traces the glide.
    struct Case
    {
        double sampleRate;
        int block, glideSamples;
    };
    // Glide lengths are 50 ms at each rate (44100 * 0.05 = 2205, 48000 gives 2400, 96000 gives
    // 4800). Block sizes are chosen so they do not line up with the glide.
    const Case cases[] = { { 44100.0, 512, 2205 }, { 48000.0, 100, 2400 }, { 96000.0, 1024, 4800 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate);
        const float from = setThreshold(-10.0f);
        prepareNode(*clipper, c.sampleRate, c.block, 2);
        // A glide plus two blocks lets any earlier glide finish. The constant input of 10 is far
        // above the threshold, so the last sample equals the threshold exactly.
        juce::AudioBuffer<float> settle(2, c.glideSamples + 2 * c.block);
        settle.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(settle.getWritePointer(ch), 10.0f, settle.getNumSamples());
        runNode(*clipper, settle, c.sampleRate, c.block);
        ASSERT_EQ(settle.getSample(0, settle.getNumSamples() - 1), from);

        // The new threshold takes effect on the next run, which must start gliding from its first
        // sample.
        const float to = setThreshold(-20.0f);
        juce::AudioBuffer<float> glide(2, c.glideSamples + 3 * c.block);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(glide.getWritePointer(ch), 10.0f, glide.getNumSamples());
        runNode(*clipper, glide, c.sampleRate, c.block);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT(glide.getSample(ch, 0), from);
            // At 48 kHz, index 2398 is still above the new threshold, and from index 2399 on every
            // sample equals it.
            EXPECT_GT(glide.getSample(ch, c.glideSamples - 2), to) << "still gliding one sample before";
            for (int i = c.glideSamples - 1; i < glide.getNumSamples(); ++i)
                ASSERT_EQ(glide.getSample(ch, i), to) << "there after exactly " << c.glideSamples << " samples, " << i;
        }
    }
}

// The block versions: clip() to within tanh's last place, exactly where nothing bends, silence at
// a threshold of 0, and each sample on its own (how a block is cut never changes a sample).
TEST(SoftClipperBlocks, FollowTheCurve)
{
    juce::Random random(11);
    for (const float threshold : { 1.0f, 0.5f, 0.01f, 0.0f })
    {
        SCOPED_TRACE(threshold);
        // Not a multiple of four, so the block path has to handle leftover samples after any
        // groups.
        constexpr int length = 1001; // not a multiple of four
        std::vector<float> in((size_t) length);
        for (auto& x : in)
            x = (threshold > 0.0f ? threshold : 1.0f) * 3.0f * (2.0f * random.nextFloat() - 1.0f);

        auto whole = in;
        effects::SoftClipper::clipBlock(whole.data(), length, threshold);
        for (int i = 0; i < length; ++i)
        {
            const float expected = effects::SoftClipper::clip(in[(size_t) i], threshold);
            // Samples below the knee, and every sample at threshold 0, must match clip exactly.
            // Elsewhere they may differ by up to 2e-7 T.
            if (std::abs(in[(size_t) i]) < 0.6f * threshold || threshold == 0.0f)
                ASSERT_EQ(whole[(size_t) i], expected) << in[(size_t) i];
            else
                ASSERT_NEAR(whole[(size_t) i], expected, 2.0e-7f * threshold) << in[(size_t) i];
        }

        // In pieces of 1, 2, 3, ... samples, and with the threshold given per sample.
        auto pieces = in;
        // Pieces of 1, 2, 3 and so on: 44 pieces cover 990 samples, and the 45th is cut to the
        // last 11.
        for (int start = 0, size = 1; start < length; start += size, ++size)
            effects::SoftClipper::clipBlock(pieces.data() + start, juce::jmin(size, length - start), threshold);
        EXPECT_EQ(pieces, whole);

        auto perSample = in;
        // The same threshold for every sample, through the overload that takes a threshold per
        // sample.
        const std::vector<float> thresholds((size_t) length, threshold);
        effects::SoftClipper::clipBlock(perSample.data(), thresholds.data(), length);
        EXPECT_EQ(perSample, whole);
    }
}
