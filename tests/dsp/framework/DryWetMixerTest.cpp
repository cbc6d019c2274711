/*
 * Checks zel::managers::DryWetMixer sample for sample against juce::dsp::DryWetMixer, then checks
 * that prepare resets it. In each case both mixers get the same spec and latency. For each block,
 * the order is: set the mix, push the same dry noise, then mix equal copies of the wet noise.
 * Outputs must match exactly.
 */
#include "dsp/framework/DryWetMixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Case
{
    const char* name;
    float latency;               // samples
    // Each entry is applied before its block, so a change between entries starts a ramp inside
    // that block.
    std::vector<float> mixes;    // one per block, set before it
    int blockSize;
    int numChannels;
};

// A fixed seed gives both mixers identical input, uniform in [-1, 1).
juce::AudioBuffer<float> noise(int numChannels, int numSamples, juce::int64 seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}
} // namespace

// The mixer replaces juce::dsp::DryWetMixer (linear rule, Thiran delay) in the dry/wet chains and
// must give the same samples: whole and fractional latencies, steady and ramping mixes, block sizes
// that wrap its ring at odd places.
TEST(DryWetMixer, SameSamplesAsJucesMixer)
{
    const std::vector<float> steady(12, 1.0f);
    const Case cases[] = {
        { "look-ahead at 48 kHz, mix 1", 240.0f, steady, 64, 2 },
        { "look-ahead at 48 kHz, mix 0.2", 240.0f, std::vector<float>(12, 0.2f), 512, 2 },
        { "no latency, parallel-compression mix", 0.0f, { 0.0f, 0.2f, 0.2f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.1f }, 100, 2 },
        { "look-ahead at 44.1 kHz (fractional)", 220.5f, { 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f }, 64, 2 },
        { "fraction above 0.618", 100.7f, std::vector<float>(12, 0.6f), 333, 1 },
        { "below one sample", 0.4f, std::vector<float>(12, 0.7f), 32, 2 },
        { "the longest latency, ramps across blocks", 4096.0f, { 0.0f, 1.0f, 1.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f }, 4096, 2 },
        { "mix 0 then 1 within a ramp", 240.0f, { 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, 256, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // 4096 is also the maximum wet latency given to both constructors; the longest case uses
        // exactly that latency with 4096-sample blocks.
        const juce::dsp::ProcessSpec spec { 48000.0, 4096, (juce::uint32) c.numChannels };
        juce::dsp::DryWetMixer<float> reference(4096);
        zel::managers::DryWetMixer mixer(4096);
        reference.prepare(spec);
        reference.setWetLatency(c.latency);
        mixer.prepare(spec);
        mixer.setWetLatency(c.latency);

        int mismatches = 0;
        for (size_t block = 0; block < c.mixes.size(); ++block)
        {
            reference.setWetMixProportion(c.mixes[block]);
            mixer.setWetMixProportion(c.mixes[block]);

            // Dry noise uses odd seeds and wet noise even ones, so no two buffers repeat (block 0
            // uses seeds 1 and 2, block 1 uses 3 and 4).
            const auto dry = noise(c.numChannels, c.blockSize, (juce::int64) block * 2 + 1);
            auto wetReference = noise(c.numChannels, c.blockSize, (juce::int64) block * 2 + 2);
            // A copy, so each mixer writes into its own buffer from the same wet input.
            auto wet = wetReference;

            juce::dsp::AudioBlock<const float> dryBlock(dry);
            reference.pushDrySamples(dryBlock);
            reference.mixWetSamples(juce::dsp::AudioBlock<float>(wetReference));
            mixer.pushDrySamples(dryBlock);
            mixer.mixWetSamples(juce::dsp::AudioBlock<float>(wet));

            // Exact float equality is required. Every mismatch is counted, but only the first five
            // are reported.
            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    if (wet.getSample(ch, i) != wetReference.getSample(ch, i) && ++mismatches <= 5)
                        ADD_FAILURE() << "block " << block << ", channel " << ch << ", sample " << i << ": "
                                      << wet.getSample(ch, i) << " instead of " << wetReference.getSample(ch, i);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(DryWetMixer, PrepareClearsTheDelayAndSettlesTheMix)
{
    zel::managers::DryWetMixer mixer(4096);
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 1 };
    mixer.prepare(spec);
    mixer.setWetLatency(10.0f);
    // Because the target changes after prepare, this first block runs while the mix is still
    // moving from its default.
    mixer.setWetMixProportion(0.0f); // starts a ramp towards all dry

    auto loud = juce::AudioBuffer<float>(1, 64);
    for (int i = 0; i < 64; ++i)
        loud.setSample(0, i, 1.0f);
    mixer.pushDrySamples(juce::dsp::AudioBlock<const float>(loud));
    auto wet = juce::AudioBuffer<float>(1, 64);
    wet.clear();
    // This leaves samples in the delay ring and a ramp part-way done, which the second prepare
    // must discard.
    mixer.mixWetSamples(juce::dsp::AudioBlock<float>(wet));

    // After a prepare the ring holds silence and the mix sits at its target: all dry, delayed.
    mixer.prepare(spec);
    mixer.pushDrySamples(juce::dsp::AudioBlock<const float>(loud));
    wet.clear();
    // The wet buffer is silent, so the output is only the delayed dry part.
    mixer.mixWetSamples(juce::dsp::AudioBlock<float>(wet));
    // With a latency of 10, samples 0 to 9 come from the cleared ring (0). From sample 10 on, the
    // loud input arrives at the full dry level, because the mix is already at 0 with no ramp left.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(wet.getSample(0, i), i < 10 ? 0.0f : 1.0f) << i;
}
