/*
 * Tests the transient shaper nodes (single band and three multiband) through the processor's
 * parameters, and the shapers' block loop against their step-by-step functions. hits builds
 * decaying noise bursts, and a table pairs each shaper element id with its transient and length
 * parameter ids. The tests check that an amount of zero passes the input exactly, that the
 * output-to-input ratio stays within and reaches the stated bounds, and that silence after a
 * signal stays silent. They also check that results do not depend on block size, and that
 * shapeBlock matches the per-sample steps.
 */
#include "dsp/effects/TransientShaper.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
constexpr double rate = 48000.0;

/** Drum-like hits: noise bursts that decay with a 60 ms time constant, one every 400 ms. */
juce::AudioBuffer<float> hits(int numChannels, int numSamples)
{
    auto buffer = noise(numChannels, numSamples, 0.9f, 11);
    // One hit every 0.4 * 48000 = 19200 samples.
    const int period = (int) (0.4 * rate);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(ch, i, buffer.getSample(ch, i) * (float) std::exp(-(i % period) / (0.06 * rate)));
    return buffer;
}

// Pairs a node's element id with the ids of its two parameters, so one test can run every shaper.
struct Shaper
{
    int elementId;
    const char* transient;
    const char* tail; // the tail parameter's id
};
// One single-band and three multiband shapers, each with its own parameters.
const Shaper shapers[] = { { Ids::shaperSingleId, "Transient SB", "Length SB" },
                           { Ids::shaper1Id, "Transient MB 1", "Length MB 1" },
                           { Ids::shaper2Id, "Transient MB 2", "Length MB 2" },
                           { Ids::shaper3Id, "Transient MB 3", "Length MB 3" } };
} // namespace

// No parameter is set, so each node runs at its defaults, and the output must match the input bit
// for bit.
TEST(TransientShaper, AmountZeroGivesExactlyTheInput)
{
    const auto input = hits(2, 30000);
    for (const auto& shaper : shapers)
    {
        SCOPED_TRACE(shaper.transient);
        VorelAudioProcessor processor;
        auto node = nodeOf<effects::TransientShaper>(processor, shaper.elementId);
        ASSERT_NE(node, nullptr);
        prepareNode(*node, rate, 256, 2);
        auto output = input;
        runNode(*node, output, rate, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i)) << ch << " " << i;
    }
}

TEST(TransientShaper, GainStaysWithinItsLimits)
{
    // The transient gain alone is 1..20 (or its reciprocal), the product of both 0.02..50.
    struct Case
    {
        float transient, tail;
        double lowest, highest;   // bounds of output / input
        double reachLow, reachHigh; // the gain gets at least this far
    };
    // Worked case: transient 1 with tail 0 must keep every ratio within 1..20 and reach at least
    // 3.
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0, 50.0, 1.0, 50.0 },       { -1.0f, -1.0f, 0.02, 1.0, 0.02, 1.0 },
        { 1.0f, 0.0f, 1.0, 20.0, 1.0, 3.0 },        { -1.0f, 0.0f, 1.0 / 20.0, 1.0, 1.0 / 3.0, 1.0 },
        { 0.0f, 1.0f, 1.0, 50.0, 1.0, 3.0 },        { 0.0f, -1.0f, 0.02, 1.0, 1.0 / 3.0, 1.0 },
    };
    const auto input = hits(2, 60000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "transient " << c.transient << ", tail " << c.tail);
        VorelAudioProcessor processor;
        auto node = nodeOf<effects::TransientShaper>(processor, Ids::shaperSingleId);
        setParameter(processor, "Transient SB", c.transient);
        setParameter(processor, "Length SB", c.tail);
        prepareNode(*node, rate, 512, 2);
        auto output = input;
        runNode(*node, output, rate, 512);

        // Starting both at 1 means a gain that never leaves 1 still meets a bound of 1.
        double lowest = 1.0, highest = 1.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                if (std::abs(input.getSample(ch, i)) > 1.0e-4f)
                {
                    const double ratio = (double) output.getSample(ch, i) / input.getSample(ch, i);
                    lowest = std::min(lowest, ratio);
                    highest = std::max(highest, ratio);
                }
        // A relative slack of 1e-5 allows for float rounding in the gain and the division.
        EXPECT_GE(lowest, c.lowest * (1.0 - 1.0e-5));
        EXPECT_LE(highest, c.highest * (1.0 + 1.0e-5));
        EXPECT_LE(lowest, c.reachLow * (1.0 + 1.0e-5));
        EXPECT_GE(highest, c.reachHigh * (1.0 - 1.0e-5));
    }
}

TEST(TransientShaper, SilenceStaysSilent)
{
    for (float amount : { 1.0f, -1.0f })
    {
        VorelAudioProcessor processor;
        auto node = nodeOf<effects::TransientShaper>(processor, Ids::shaper2Id);
        setParameter(processor, "Transient MB 2", amount);
        setParameter(processor, "Length MB 2", amount);
        prepareNode(*node, rate, 256, 2);

        // A burst first charges the envelopes, so the silence that follows starts from a non-zero
        // state.
        auto signal = hits(2, 4800);
        runNode(*node, signal, rate, 256);
        juce::AudioBuffer<float> silence(2, 48000);
        silence.clear();
        runNode(*node, silence, rate, 256);
        // The whole second of silence must be exactly zero, not just small.
        EXPECT_EQ(silence.getMagnitude(0, silence.getNumSamples()), 0.0f) << amount;
    }
}

TEST(TransientShaper, ResultDoesNotDependOnTheBlockSize)
{
    // Envelopes carry over between blocks, and a block longer than prepared runs in slices.
    const auto input = hits(2, 20000);
    juce::AudioBuffer<float> reference;
    // The first size, 512, gives the reference. 64 and 100 split a prepared block, and 1000 is
    // larger than the prepared 512.
    for (int block : { 512, 64, 100, 1000 })
    {
        SCOPED_TRACE(block);
        VorelAudioProcessor processor;
        auto node = nodeOf<effects::TransientShaper>(processor, Ids::shaperSingleId);
        setParameter(processor, "Transient SB", 0.7f);
        setParameter(processor, "Length SB", -0.4f);
        // Always prepared for 512, whatever block size the run uses.
        prepareNode(*node, rate, 512, 2);
        auto output = input;
        runNode(*node, output, rate, block);
        if (reference.getNumSamples() == 0)
        {
            reference = output;
            continue;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(ch, i), reference.getSample(ch, i)) << ch << " " << i;
    }
}

TEST(Shapers, BlockLoopMatchesTheStepByStepDefinition)
{
    // shapeBlock runs without a virtual call per sample; it must give what the three steps give
    // when called one by one.
    using effects::shapers::BaseShaper;
    // Both shapers start prepared and set alike; one runs the block loop, the other the three
    // steps.
    auto check = [](BaseShaper& blockwise, BaseShaper& stepwise, float amount)
    {
        const juce::dsp::ProcessSpec spec { rate, 512, 2 };
        blockwise.prepare(spec);
        stepwise.prepare(spec);
        blockwise.amount = stepwise.amount = amount;

        // shapeBlock replaces this buffer's samples with the values compared against computeGain;
        // input keeps the original samples.
        auto gains = hits(2, 30000);
        const auto input = gains;
        blockwise.shapeBlock(gains);

        // Per-channel envelope state for the stepwise shaper, starting at zero.
        std::vector<float> a(2, 0.0f), b(2, 0.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                // The order is envelopes, then detector adaptation, then gain. The block loop must
                // follow the same order for the samples to match exactly.
                stepwise.updateEnvelopes(input.getSample(ch, i), ch, a[(size_t) ch], b[(size_t) ch]);
                stepwise.adaptDetector(ch, a[(size_t) ch], b[(size_t) ch]);
                ASSERT_EQ(gains.getSample(ch, i), stepwise.computeGain(a[(size_t) ch], b[(size_t) ch], amount)) << ch << " " << i;
            }
    };
    for (float amount : { 1.0f, -0.5f })
    {
        SCOPED_TRACE(amount);
        effects::shapers::Transient transientBlockwise, transientStepwise;
        check(transientBlockwise, transientStepwise, amount);
        effects::shapers::Sustain sustainBlockwise, sustainStepwise;
        check(sustainBlockwise, sustainStepwise, amount);
    }
}
