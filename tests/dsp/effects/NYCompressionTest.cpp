#include "dsp/effects/NYCompression.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
constexpr double rate = 48000.0;

struct NYCompressionFixture : ::testing::Test
{
    VorelAudioProcessor processor;
    std::shared_ptr<effects::NYCompression> node = nodeOf<effects::NYCompression>(processor, Ids::nyCompressionId);

    /** The compressor's output without make-up, from a compressor set up like the node's. */
    static juce::AudioBuffer<float> compressedOnly(const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::dsp::Compressor<float> compressor;
        compressor.setRelease(30.0f);
        compressor.setAttack(1.0f);
        compressor.setRatio(6.0f);
        compressor.setThreshold(-50.0f);
        compressor.prepare({ rate, (juce::uint32) blockSize, (juce::uint32) input.getNumChannels() });
        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            auto block = juce::dsp::AudioBlock<float>(output).getSubBlock((size_t) start,
                                                                           (size_t) juce::jmin(blockSize, output.getNumSamples() - start));
            compressor.process(juce::dsp::ProcessContextReplacing<float>(block));
        }
        return output;
    }

    /** Output over compressed-only, in dB, sample by sample (NaN where the signal is ~0). */
    std::vector<double> makeupCurve(const juce::AudioBuffer<float>& input, int channel, int blockSize)
    {
        prepareNode(*node, rate, blockSize, input.getNumChannels());
        auto output = input;
        runNode(*node, output, rate, blockSize);
        const auto reference = compressedOnly(input, blockSize);
        std::vector<double> curve((size_t) input.getNumSamples(), std::nan(""));
        for (int i = 0; i < input.getNumSamples(); ++i)
            if (std::abs(reference.getSample(channel, i)) > 1.0e-7f)
                curve[(size_t) i] = decibels(output.getSample(channel, i) / reference.getSample(channel, i));
        return curve;
    }
};

double rmsDb(const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return decibels(buffer.getRMSLevel(channel, start, length));
}
} // namespace

TEST_F(NYCompressionFixture, RestoresTheLevelTheCompressorTookAway)
{
    // -6 dBFS and -20 dBFS sines lose about 37 and 25 dB; each channel gets its own back.
    auto input = sine(2, (int) (2.0 * rate), 200.0, rate, 0.5f);
    input.applyGain(1, 0, input.getNumSamples(), 0.2f);
    const auto compressed = compressedOnly(input, 512);
    ASSERT_NE(node, nullptr);
    prepareNode(*node, rate, 512, 2);
    auto output = input;
    runNode(*node, output, rate, 512);

    const int tail = (int) (0.5 * rate), from = input.getNumSamples() - tail;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(ch);
        const double loss = rmsDb(input, ch, from, tail) - rmsDb(compressed, ch, from, tail);
        EXPECT_GT(loss, 20.0);
        EXPECT_NEAR(rmsDb(output, ch, from, tail), rmsDb(input, ch, from, tail), 0.3);
        EXPECT_NEAR(node->getMakeupDb(ch), loss, 0.3);
    }
}

TEST_F(NYCompressionFixture, MakeupGlidesWithoutStepsAndFollowsTimeNotBlocks)
{
    // A constant level from silence: the make-up rises with a 100 ms time constant. Where it
    // crosses half its final value must not depend on the block size (beyond one block of lag),
    // and no sample may jump.
    juce::AudioBuffer<float> input(1, (int) (1.5 * rate));
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample(0, i, 0.5f * (float) std::sin(i * 0.05));

    std::vector<int> halfway;
    for (int block : { 32, 256, 1024, 4096 })
    {
        SCOPED_TRACE(block);
        const auto curve = makeupCurve(input, 0, block);
        const double final = curve[curve.size() - 100];
        EXPECT_GT(final, 30.0);

        double previous = 0.0;
        int crossing = -1;
        for (size_t i = 0; i < curve.size(); ++i)
        {
            if (std::isnan(curve[i]))
                continue;
            ASSERT_LT(std::abs(curve[i] - previous), 0.1) << "step at " << i;
            previous = curve[i];
            if (crossing < 0 && curve[i] >= final / 2)
                crossing = (int) i;
        }
        halfway.push_back(crossing);
        EXPECT_NEAR(crossing, halfway.front(), block + 256) << "crossing in samples";
    }
    EXPECT_NEAR(halfway.front(), 0.1 * std::log(2.0) * rate, 600) << "tau ln 2";
}

TEST_F(NYCompressionFixture, MakeupIsCappedAt41Point67dB)
{
    // +30 dBFS loses about 67 dB in the compressor; the make-up stops at the cap.
    EXPECT_NEAR(node->getMaximumMakeupDb(), 41.6667f, 1.0e-3f);
    const auto input = sine(1, (int) (1.5 * rate), 200.0, rate, 31.6f);
    const auto curve = makeupCurve(input, 0, 512);
    double highest = 0.0;
    for (double value : curve)
        if (! std::isnan(value))
            highest = std::max(highest, value);
    EXPECT_LE(highest, 41.6667 + 1.0e-3);
    EXPECT_GT(highest, 41.0);
    EXPECT_NEAR(node->getMakeupDb(0), 41.6667, 0.01);
}

TEST_F(NYCompressionFixture, SilentChannelsAreLeftAloneAndHitsAfterSilenceDoNotExplode)
{
    // Channel 0: loud hits, a second of digital silence, loud hits again. Channel 1: silent
    // throughout. The make-up relaxes during silence, so the first hit after it is not thrown
    // out at the 35 dB the passage before needed.
    const int second = (int) rate;
    auto input = sine(2, 3 * second, 150.0, rate, 0.8f);
    input.clear(0, second, second);
    input.clear(1, 0, input.getNumSamples());

    prepareNode(*node, rate, 512, 2);
    auto output = input;
    runNode(*node, output, rate, 512);

    EXPECT_EQ(output.getMagnitude(1, 0, output.getNumSamples()), 0.0f) << "silent channel";
    EXPECT_EQ(node->getMakeupDb(1), 0.0f);
    EXPECT_EQ(output.getMagnitude(0, second, second), 0.0f) << "silence stays silent";
    EXPECT_NEAR(rmsDb(output, 0, second - 4800, 4800), rmsDb(input, 0, second - 4800, 4800), 0.5) << "restored before";
    EXPECT_LE(output.getMagnitude(0, 2 * second, 960), 0.8f * 2.0f) << "the first 20 ms after silence";
}
