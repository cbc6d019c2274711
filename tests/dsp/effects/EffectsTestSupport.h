#pragma once

#include "core/VorelAudioProcessor.h"
#include "dsp/framework/Dsp.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace vorel::test
{
using Ids = managers::VorelChain;

/** The real node of a processor's graph, as the type the graph built. */
template <typename Node>
std::shared_ptr<Node> nodeOf(VorelAudioProcessor& processor, int elementId)
{
    return std::dynamic_pointer_cast<Node>(processor.getChain()->findNode(elementId));
}

/** Prepares one node as the processor does: host prepare, then the leaf for the block format. */
inline void prepareNode(zel::effects::Dsp& node, double sampleRate, int blockSize, int numChannels)
{
    node.prepare(sampleRate, blockSize);
    if (node.needsPrepare(sampleRate, numChannels))
    {
        node.setSpec(sampleRate, numChannels);
        node.prepareLeaf();
    }
}

/** Runs a buffer through one node in blocks, as its chain would: updateParameters, then process.
    `beforeBlock(index)` runs ahead of each block's update (to move a parameter, read a value...). */
inline void runNode(zel::effects::Dsp& node, juce::AudioBuffer<float>& buffer, double sampleRate, int blockSize,
                    const std::function<void(int)>& beforeBlock = {})
{
    int index = 0;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize, ++index)
    {
        const int length = juce::jmin(blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        if (beforeBlock)
            beforeBlock(index);
        node.updateParameters();
        zel::BaseProcessing::ProcessorInfo info { sampleRate, 0.0, buffer.getNumChannels(), length };
        node.process(block, info);
    }
}

/** White noise in -amplitude..amplitude, the same for a given seed. */
inline juce::AudioBuffer<float> noise(int numChannels, int numSamples, float amplitude, juce::int64 seed = 1)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

/** Noise that takes turns at `loud` and `quiet` for half a `period` each: the quiet passages
    take filter states down to where they snap to zero. */
inline juce::AudioBuffer<float> noiseWithQuietPassages(int numChannels, int numSamples, int period, float loud, float quiet,
                                                       juce::int64 seed)
{
    auto buffer = noise(numChannels, numSamples, 1.0f, seed);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, buffer.getSample(c, i) * (i % period < period / 2 ? loud : quiet));
    return buffer;
}

/** Every sample of `actual` must equal the one in `expected`, to the bit; the first few that do
    not are reported with their place. */
inline void expectSameSamples(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    ASSERT_EQ(actual.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
    int mismatches = 0;
    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            if (actual.getSample(ch, i) != expected.getSample(ch, i) && ++mismatches <= 5)
                ADD_FAILURE() << "channel " << ch << ", sample " << i << ": " << actual.getSample(ch, i) << " instead of "
                              << expected.getSample(ch, i);
    EXPECT_EQ(mismatches, 0);
}

inline juce::AudioBuffer<float> sine(int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, amplitude * (float) std::sin(juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return buffer;
}

inline double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}
} // namespace vorel::test
