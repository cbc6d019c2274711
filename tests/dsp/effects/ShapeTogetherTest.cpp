/*
 * Checks that the combined shaping paths for the Transient and Sustain shapers give bit-identical
 * samples to running each shaper on its own. Each test builds twin shapers that are prepared and
 * set alike. It feeds both twins the same decaying-noise material, block by block, so envelope
 * state crosses block edges. One twin goes through shapeTogether or shapeBandsTogether, the other
 * through a reference path, and the buffers are compared with expectSameSamples. The twins must
 * see the same blocks in the same order, or their state drifts apart and the comparison no longer
 * means anything.
 */
#include "dsp/effects/Shapers.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Sample rate for every shaper spec here, and the base of the decay time in material.
constexpr double rate = 48000.0;

/** Noise hits with decays, different on every channel, over a quiet tone. */
juce::AudioBuffer<float> material(int numChannels, int numSamples)
{
    // A fixed seed makes every run produce the same noise, so a failing case can be reproduced.
    juce::Random random(7);
    juce::AudioBuffer<float> buffer(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
    {
        // Each channel restarts its burst on its own period: 5000, 6700, 8400 samples for channels
        // 0, 1, 2. Hits on different channels rarely line up, so mixing up channels in the
        // combined path changes the result.
        const int period = 5000 + 1700 * c;
        for (int i = 0; i < numSamples; ++i)
        {
            // The time constant is 0.05 * rate = 2400 samples, so at i % period = 2400 the burst
            // is at e^-1, about 0.37 of full scale.
            const float decay = (float) std::exp(-(i % period) / (0.05 * rate));
            // A quiet sine at 0.01 * (c + 1) radians per sample keeps each channel from decaying
            // to near silence between hits.
            const float tone = 0.02f * (float) std::sin(0.01 * i * (c + 1));
            // Uniform noise in -1..1 is shaped by the decay, then the tone is added.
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
    // shapeBlock overwrites its buffer with values that are later used as gains, so each shaper
    // gets its own copy of the block, moved to index 0.
    juce::AudioBuffer<float> transientGains(numChannels, numSamples), sustainGains(numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
    {
        transientGains.copyFrom(c, 0, audio, c, start, numSamples);
        sustainGains.copyFrom(c, 0, audio, c, start, numSamples);
    }
    // Both shapers read the same unshaped input; they run side by side, not in series.
    transient.shapeBlock(transientGains);
    sustain.shapeBlock(sustainGains);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            // The product is clamped, e.g. a transient gain of 20 times a sustain gain of 3 gives
            // 60, which becomes 50.
            const float gain = juce::jlimit(0.02f, 50.0f, transientGains.getSample(c, i) * sustainGains.getSample(c, i));
            // The gain is applied in place at the block's offset in the full buffer.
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
    // The cases cover positive, negative, mixed and zero amounts and 1 to 5 channels. Blocks of
    // 64, 512, 37, 256 and 4096 leave a short last block of 20000 samples (37 leaves 20); 100
    // divides it exactly.
    const Case cases[] = { { 0.5f, -0.3f, 2, 64 }, { 1.0f, 1.0f, 1, 512 },  { -1.0f, -1.0f, 3, 100 },
                           { -0.4f, 0.8f, 5, 37 },  { 0.0f, 0.0f, 2, 256 }, { 0.2f, -0.9f, 4, 4096 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "transient " << c.transientAmount << ", sustain " << c.sustainAmount << ", "
                                        << c.numChannels << " channels, blocks of " << c.blockSize);
        // The prepared block size equals the test's block size, so no call exceeds what the
        // shapers were prepared for.
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) c.blockSize, (juce::uint32) c.numChannels };
        // The A shapers run the combined path and the B shapers the separate one; both pairs start
        // from the same prepared state.
        effects::shapers::Transient transientA, transientB;
        effects::shapers::Sustain sustainA, sustainB;
        for (auto* shaper : std::initializer_list<effects::shapers::BaseShaper*> { &transientA, &transientB, &sustainA, &sustainB })
            shaper->prepare(spec);
        transientA.amount = transientB.amount = c.transientAmount;
        sustainA.amount = sustainB.amount = c.sustainAmount;
        // The combined path must accept the prepared channel count, and must refuse one channel
        // more than was prepared.
        ASSERT_TRUE(effects::shapers::canShapeTogether(transientA, sustainA, c.numChannels));
        EXPECT_FALSE(effects::shapers::canShapeTogether(transientA, sustainA, c.numChannels + 1));

        // The combined path works in place on this buffer; separately starts as an identical copy.
        auto together = material(c.numChannels, 20000);
        auto separately = together;
        for (int start = 0; start < together.getNumSamples(); start += c.blockSize)
        {
            const int length = juce::jmin(c.blockSize, together.getNumSamples() - start);
            // Room for 8 channel pointers; the cases use at most 5.
            float* channels[8];
            for (int ch = 0; ch < c.numChannels; ++ch)
                channels[ch] = together.getWritePointer(ch, start);
            // Both paths process the same block before moving on, so their envelope state advances
            // in step.
            effects::shapers::shapeTogether(transientA, sustainA, channels, c.numChannels, length);
            shapeSeparately(transientB, sustainB, separately, start, length);
        }

        vorel::test::expectSameSamples(together, separately);
    }
}

// Several bands in one pass give each band exactly what shaping it alone gives: one, two and
// three bands, each with its own amounts (one of them gliding), mono and stereo bands mixed,
// blocks that carry state across.
TEST(Shapers, BandsTogetherGiveEachBandItsOwnResult)
{
    struct Band
    {
        float transientAmount, sustainAmount;
        int numChannels;
        bool glides;
    };
    // One, two and three bands. The second band of each multi-band case glides its transient
    // amount, and the last case mixes mono and stereo bands.
    const std::vector<std::vector<Band>> cases = {
        { { 0.5f, -0.3f, 2, false } },
        { { 1.0f, 0.2f, 2, false }, { -0.7f, -1.0f, 1, true } },
        { { 0.5f, -0.3f, 2, false }, { -1.0f, 1.0f, 2, true }, { 0.0f, 0.6f, 1, false } },
    };
    // 97 does not divide 12000: 123 full blocks, then a last block of 69 samples.
    constexpr int blockSize = 97, length = 12000;
    for (const auto& bands : cases)
    {
        SCOPED_TRACE(testing::Message() << bands.size() << " bands");
        const int count = (int) bands.size();
        // The vectors are sized once and never grow, so pointers to their shapers stay valid
        // through the block loop.
        std::vector<effects::shapers::Transient> transientsA((size_t) count), transientsB((size_t) count);
        std::vector<effects::shapers::Sustain> sustainsA((size_t) count), sustainsB((size_t) count);
        std::vector<juce::AudioBuffer<float>> together, alone;
        for (int b = 0; b < count; ++b)
        {
            const auto& band = bands[(size_t) b];
            const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, (juce::uint32) band.numChannels };
            for (auto* shaper : std::initializer_list<effects::shapers::BaseShaper*> {
                     &transientsA[(size_t) b], &transientsB[(size_t) b], &sustainsA[(size_t) b], &sustainsB[(size_t) b] })
                shaper->prepare(spec);
            transientsA[(size_t) b].amount = transientsB[(size_t) b].amount = band.transientAmount;
            sustainsA[(size_t) b].amount = sustainsB[(size_t) b].amount = band.sustainAmount;
            auto audio = material(band.numChannels + b, length); // a different signal in every band
            // Keeping the existing content, this drops the extra channels down to the band's own
            // count.
            audio.setSize(band.numChannels, length, true);
            together.push_back(audio);
            alone.push_back(audio);
        }
        std::vector<float> glide((size_t) blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            const int samples = juce::jmin(blockSize, length - start);
            for (int i = 0; i < samples; ++i)
                glide[(size_t) i] = std::sin(0.001f * (float) (start + i));
            // Sized to the most bands one pass can take; only the first count entries are filled.
            effects::shapers::BandShaping shaping[effects::shapers::maximumBandsTogether];
            for (int b = 0; b < count; ++b)
            {
                const auto& band = bands[(size_t) b];
                auto& s = shaping[b];
                s.transient = &transientsA[(size_t) b];
                s.sustain = &sustainsA[(size_t) b];
                s.left = together[(size_t) b].getWritePointer(0, start);
                // A mono band has no right channel, so right is null.
                s.right = band.numChannels > 1 ? together[(size_t) b].getWritePointer(1, start) : nullptr;
                // Null means the shaper's fixed amount; otherwise one transient amount is given
                // per sample.
                s.transientAmounts = band.glides ? glide.data() : nullptr;

                // For a mono band both pointers name channel 0, but shapeTogether is told there is
                // one channel.
                float* channels[2] = { alone[(size_t) b].getWritePointer(0, start),
                                       alone[(size_t) b].getWritePointer(band.numChannels > 1 ? 1 : 0, start) };
                // The reference for each band is shapeTogether alone, which the first test ties to
                // separate shaping.
                effects::shapers::shapeTogether(transientsB[(size_t) b], sustainsB[(size_t) b], channels, band.numChannels, samples,
                                                band.glides ? glide.data() : nullptr, nullptr);
            }
            // All bands run in one call after the references. Each band has its own shapers and
            // buffers, so order between bands does not matter.
            effects::shapers::shapeBandsTogether(shaping, count, samples);
        }

        for (int b = 0; b < count; ++b)
            vorel::test::expectSameSamples(together[(size_t) b], alone[(size_t) b]);
    }
}
