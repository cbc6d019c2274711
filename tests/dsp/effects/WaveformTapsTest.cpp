/*
 * Tests the input and output waveform tap nodes. Each passes its block through unchanged and
 * leaves a per-channel copy in the processor's waveform queue. The input copy is delayed by the
 * node's reported delay, with zeros in front; the output copy is the block itself.
 */
#include "dsp/effects/WaveformTaps.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
// Walks a's channels and samples, so b must have at least as many of each.
void expectSame(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << ch << " " << i;
}
} // namespace

TEST(WaveformTaps, InputCopyIsTheInputDelayedByTheLookAhead)
{
    struct Case
    {
        double sampleRate;
        int preparedBlock, block, delay;
    };
    // The queue keeps up to 10 records; each case stays below that.
    const Case cases[] = { { 48000.0, 512, 512, 240 }, { 44100.0, 128, 100, 220 }, { 48000.0, 256, 1000, 240 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, blocks of " << c.block);
        VorelAudioProcessor processor;
        auto tap = nodeOf<effects::InputWaveform>(processor, Ids::inputWaveformId);
        auto queue = processor.getServices()->waveformQueue;
        ASSERT_NE(tap, nullptr);
        prepareNode(*tap, c.sampleRate, c.preparedBlock, 2);
        EXPECT_EQ(tap->getDelaySamples(), c.delay);

        // Records are at most the prepared size; at most 9 of them.
        const auto input = noise(2, std::min(2000, 9 * std::min(c.block, c.preparedBlock)), 0.8f);
        auto audio = input;
        runNode(*tap, audio, c.sampleRate, c.block);
        // The tap must not change the audio it passes on.
        expectSame(audio, input);

        const auto copy = queue->popAllInput();
        ASSERT_EQ(copy.size(), 2u);
        EXPECT_EQ(queue->getInputChannelCount(), 2);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ((int) copy[(size_t) ch].size(), input.getNumSamples());
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(copy[(size_t) ch][(size_t) i], i < c.delay ? 0.0f : input.getSample(ch, i - c.delay)) << ch << " " << i;
        }
    }
}

TEST(WaveformTaps, OutputCopyIsTheBlockItself)
{
    VorelAudioProcessor processor;
    auto tap = nodeOf<effects::OutputWaveform>(processor, Ids::outputWaveformId);
    auto queue = processor.getServices()->waveformQueue;
    ASSERT_NE(tap, nullptr);
    // Mono, so the queue's output copy must hold a single channel.
    prepareNode(*tap, 48000.0, 256, 1);

    const auto input = noise(1, 1500, 0.8f, 5);
    auto audio = input;
    runNode(*tap, audio, 48000.0, 256);
    expectSame(audio, input);

    const auto copy = queue->popAllOutput();
    ASSERT_EQ(copy.size(), 1u);
    ASSERT_EQ((int) copy[0].size(), input.getNumSamples());
    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ(copy[0][(size_t) i], input.getSample(0, i)) << i;
}
