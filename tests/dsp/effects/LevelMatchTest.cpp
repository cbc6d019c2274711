/*
 * Tests level match through the whole processor, with Output Gain set to +6 dB. Once enabled, it
 * must bring the output RMS back to the input's and report about -6 dB. It must hold its gain
 * through silence and stay out of the saved state. Once disabled, the output must return bit for
 * bit to that of an identical processor that never used it. material gives a repeatable stereo
 * test signal, and rmsDb measures its level.
 */
#include "core/VorelAudioProcessor.h"
#include "dsp/effects/LevelMatch.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vorel::test::setParameter;

constexpr double rate = 48000.0;
constexpr int block = 512;

/** Seconds of a drum-like test signal: a 110 Hz tone under decaying noise bursts, at -18 dBFS. */
juce::AudioBuffer<float> material(double seconds, int seed = 7)
{
    // seconds x rate is truncated to a whole sample count, e.g. 20 s gives 960000.
    juce::AudioBuffer<float> audio(2, (int) (seconds * rate));
    juce::Random random(seed);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Bursts restart every 12000 samples (0.25 s) and decay with a 1500-sample constant, about
        // 31 ms at 48000 Hz.
        const float burst = std::exp(-(float) (i % 12000) / 1500.0f) * (random.nextFloat() * 2.0f - 1.0f);
        const float tone = std::sin(2.0f * juce::MathConstants<float>::pi * 110.0f * (float) i / (float) rate);
        for (int c = 0; c < 2; ++c)
            audio.setSample(c, i, 0.125f * (0.6f * tone + burst));
    }
    return audio;
}

// Mean square over every channel and sample in the range, as 10 log10 of power. A silent range
// gives -infinity.
double rmsDb(const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) audio.getSample(c, i) * audio.getSample(c, i);
    return 10.0 * std::log10(sum / (double) (audio.getNumChannels() * length));
}
} // namespace

TEST(LevelMatch, AnEffectSixDecibelsLouderIsMatchedToTheInputAfterItsSettlingTime)
{
    VorelAudioProcessor processor;
    setParameter(processor, "Output Gain", 6.0f);
    vorel::test::prepare(processor, rate, block);
    // Enabled after prepare, so the +6 dB set before prepare is what it must cancel.
    processor.getLevelMatch().setEnabled(true);

    // Of the 20 s, the first 16 are left for settling; only the last 192000 samples are measured.
    const auto input = material(20.0);
    auto output = input;
    vorel::test::processInBlocks(processor, output, block);

    // Settled: the last 4 seconds.
    const int length = (int) (4.0 * rate), start = output.getNumSamples() - length;
    EXPECT_NEAR(rmsDb(output, start, length), rmsDb(input, start, length), 0.5);
    EXPECT_NEAR(processor.getLevelMatch().getGainDecibels(), -6.0f, 0.7f) << "it shows the gain it applies";

    // Pauses don't move it.
    const float settled = processor.getLevelMatch().getGainDecibels();
    // Five seconds of zeros; the reported gain may move by at most 0.05 dB.
    juce::AudioBuffer<float> silence(2, (int) (5.0 * rate));
    silence.clear();
    vorel::test::processInBlocks(processor, silence, block);
    EXPECT_NEAR(processor.getLevelMatch().getGainDecibels(), settled, 0.05f);
}

TEST(LevelMatch, OffItLeavesTheRenderUntouchedAndItIsNeverSaved)
{
    VorelAudioProcessor matched, plain;
    for (auto* processor : { &matched, &plain })
    {
        setParameter(*processor, "Output Gain", 6.0f);
        vorel::test::prepare(*processor, rate, block);
    }
    // The state saved before and after enabling must be byte-identical.
    juce::MemoryBlock before;
    matched.getStateInformation(before);
    matched.getLevelMatch().setEnabled(true);
    juce::MemoryBlock during;
    matched.getStateInformation(during);
    EXPECT_EQ(before, during) << "not part of the state";

    // On for 4 s, then off: once the gain has glided back, the output is the plain render's to the bit.
    const auto input = material(10.0);
    auto a = input, b = input;
    // 192000 / 512 = 375 exactly, so the switch lands at sample 192000, the start of a block the
    // loop visits. The integer division would round any other time down to a block boundary.
    const int switchOff = (int) (4.0 * rate) / block * block;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        if (start == switchOff)
            matched.getLevelMatch().setEnabled(false);
        const int length = juce::jmin(block, input.getNumSamples() - start);
        // Each processor gets a view of the same span of its own copy of the input, so the two
        // renders differ only by level match.
        juce::AudioBuffer<float> sliceA(a.getArrayOfWritePointers(), 2, start, length), sliceB(b.getArrayOfWritePointers(), 2, start, length);
        juce::MidiBuffer midi;
        matched.processBlock(sliceA, midi);
        plain.processBlock(sliceB, midi);
    }
    // The last 2 s start at sample 384000, leaving 4 s after switching off for the gain to glide
    // back.
    const int tail = (int) (2.0 * rate), from = a.getNumSamples() - tail;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < from + tail; ++i)
            ASSERT_EQ(a.getSample(c, i), b.getSample(c, i)) << "sample " << i;
    // After disabling, the reported gain must be exactly 0 dB, not just close.
    EXPECT_EQ(matched.getLevelMatch().getGainDecibels(), 0.0f);
}
