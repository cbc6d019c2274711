#include "dsp/effects/Shapers.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

/** Noise hits with decays, different on every channel, over a quiet tone. */
juce::AudioBuffer<float> material(int numChannels, int numSamples)
{
    juce::Random random(7);
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
    {
        const int period = 5000 + 1700 * c;
        for (int i = 0; i < numSamples; ++i)
        {
            const float decay = (float) std::exp(-(i % period) / (0.05 * rate));
            const float tone = 0.02f * (float) std::sin(0.01 * i * (c + 1));
            buffer.setSample(c, i, (random.nextFloat() * 2.0f - 1.0f) * decay + tone);
        }
    }
    return buffer;
}

/** The result of the shapers run one after the other on copies, then the gains multiplied,
    clamped to 0.02..50 and applied. */
void shapeSeparately(effects::shapers::Transient& transient, effects::shapers::Sustain& sustain, juce::AudioBuffer<float>& audio,
                     int start, int numSamples)
{
    const int numChannels = audio.getNumChannels();
    juce::AudioBuffer<float> transientGains(numChannels, numSamples), sustainGains(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
    {
        transientGains.copyFrom(c, 0, audio, c, start, numSamples);
        sustainGains.copyFrom(c, 0, audio, c, start, numSamples);
    }
    transient.shapeBlock(transientGains);
    sustain.shapeBlock(sustainGains);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = juce::jlimit(0.02f, 50.0f, transientGains.getSample(c, i) * sustainGains.getSample(c, i));
            audio.setSample(c, start + i, audio.getSample(c, start + i) * gain);
        }
}
} // namespace

// The one-pass, vector-lane version behind the transient shaper node must give exactly the samples
// of the two shapers run separately: every sign of the amounts, channel counts that fill one lane
// group, part of one, and more than one, blocks that carry state across.
TEST(Shapers, ShapingTogetherGivesExactlyTheSeparateResult)
{
    struct Case
    {
        float transientAmount, sustainAmount;
        int numChannels, blockSize;
    };
    const Case cases[] = { { 0.5f, -0.3f, 2, 64 }, { 1.0f, 1.0f, 1, 512 },  { -1.0f, -1.0f, 3, 100 },
                           { -0.4f, 0.8f, 5, 37 },  { 0.0f, 0.0f, 2, 256 }, { 0.2f, -0.9f, 4, 4096 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "transient " << c.transientAmount << ", sustain " << c.sustainAmount << ", "
                                        << c.numChannels << " channels, blocks of " << c.blockSize);
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) c.blockSize, (juce::uint32) c.numChannels };
        effects::shapers::Transient transientA, transientB;
        effects::shapers::Sustain sustainA, sustainB;
        for (auto* shaper : std::initializer_list<effects::shapers::BaseShaper*> { &transientA, &transientB, &sustainA, &sustainB })
            shaper->prepare(spec);
        transientA.amount = transientB.amount = c.transientAmount;
        sustainA.amount = sustainB.amount = c.sustainAmount;
        ASSERT_TRUE(effects::shapers::canShapeTogether(transientA, sustainA, c.numChannels));
        EXPECT_FALSE(effects::shapers::canShapeTogether(transientA, sustainA, c.numChannels + 1));

        auto together = material(c.numChannels, 20000);
        auto separately = together;
        for (int start = 0; start < together.getNumSamples(); start += c.blockSize)
        {
            const int length = juce::jmin(c.blockSize, together.getNumSamples() - start);
            float* channels[8];
            for (int ch = 0; ch < c.numChannels; ++ch)
                channels[ch] = together.getWritePointer(ch, start);
            effects::shapers::shapeTogether(transientA, sustainA, channels, c.numChannels, length);
            shapeSeparately(transientB, sustainB, separately, start, length);
        }

        vorel::test::expectSameSamples(together, separately);
    }
}
