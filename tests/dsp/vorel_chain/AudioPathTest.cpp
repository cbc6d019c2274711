#include "cli/DemoLoop.h"
#include "cli/Render.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/framework/SplitChain.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using managers::VorelChain;
using vorel::test::prepare;
using vorel::test::processInBlocks;
using vorel::test::setParameter;

namespace
{
juce::AudioBuffer<float> impulse(int channels, int length, int at, float value = 0.5f)
{
    juce::AudioBuffer<float> buffer(channels, length);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample(c, at, value);
    return buffer;
}

/** The first sample where the signal arrives (crossover filters move an impulse's peak, not its onset). */
int onsetIndex(const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs(buffer.getSample(0, i)) > 1.0e-4f)
            return i;
    return -1;
}

juce::AudioBuffer<float> noise(int channels, int length, int seed, float level = 0.3f)
{
    juce::AudioBuffer<float> buffer(channels, length);
    juce::Random random(seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

std::shared_ptr<zel::managers::SplitChain> splitOf(VorelAudioProcessor& processor)
{
    return std::dynamic_pointer_cast<zel::managers::SplitChain>(processor.getChain()->findNode(VorelChain::splitId));
}
} // namespace

TEST(AudioPath, ImpulseDelayEqualsReportedLatency)
{
    struct Case
    {
        double rate;
        float limiterOrClipper;
        float singleOrMulti;
    };
    const Case cases[] = { { 44100.0, 0, 1 }, { 48000.0, 0, 1 }, { 48000.0, 1, 1 }, { 48000.0, 0, 0 }, { 96000.0, 1, 0 }, { 384000.0, 0, 1 }, { 384000.0, 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.rate) + " L/SC " + juce::String(c.limiterOrClipper) + " S/M " + juce::String(c.singleOrMulti));
        VorelAudioProcessor processor;
        setParameter(processor, "L/SC", c.limiterOrClipper);
        setParameter(processor, "Single/Multi", c.singleOrMulti);
        prepare(processor, c.rate, 256);
        auto buffer = impulse(2, 8192, 100);
        processInBlocks(processor, buffer, 256);
        EXPECT_EQ(onsetIndex(buffer) - 100, processor.getLatencySamples());
    }
}

TEST(AudioPath, MixBlendsTheDelayedDryPath)
{
    // "Mix" 0 is the input delayed by the latency, in whole samples: 240 at 48 kHz, 220 at 44.1 kHz.
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Mix", 0.0f);
        setParameter(processor, "Transient SB", 1.0f); // the wet path would show it; the dry must not
        prepare(processor, 48000.0, 128);
        auto buffer = noise(2, 6000, 3);
        const juce::AudioBuffer<float> input(buffer);
        processInBlocks(processor, buffer, 128);
        // From the first sample: the mix does not ramp from its default.
        for (int i = 240; i < 6000; ++i)
            ASSERT_NEAR(buffer.getSample(0, i), input.getSample(0, i - 240), 1.0e-6f) << i;
    }
    {
        // The delay shows as the phase of a low sine: delay = phase / omega.
        VorelAudioProcessor processor;
        setParameter(processor, "Mix", 0.0f);
        prepare(processor, 44100.0, 128);
        const double omega = juce::MathConstants<double>::twoPi * 100.0 / 44100.0;
        juce::AudioBuffer<float> buffer(2, 44100);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(c, i, (float) (0.25 * std::sin(omega * i)));
        processInBlocks(processor, buffer, 128);
        double sineSum = 0.0, cosineSum = 0.0;
        for (int i = 22050; i < 44100; ++i)
        {
            sineSum += buffer.getSample(0, i) * std::sin(omega * i);
            cosineSum += buffer.getSample(0, i) * std::cos(omega * i);
        }
        const double delay = std::atan2(-cosineSum, sineSum) / omega;
        EXPECT_NEAR(delay, 220.0, 0.05);
    }
}

TEST(AudioPath, MixHalfIsTheAverageOfDryAndWet)
{
    // With everything else neutral the wet path is the input delayed by the limiter's 240 samples,
    // the same as the dry path at 48 kHz, so every mix setting returns the delayed input.
    auto run = [](float mix)
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Mix", mix);
        setParameter(processor, "Presence", 0.0f);
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Threshold", 0.0f);
        prepare(processor, 48000.0, 256);
        auto buffer = noise(2, 12000, 9, 0.2f);
        processInBlocks(processor, buffer, 256);
        return buffer;
    };
    const auto wet = run(1.0f), dry = run(0.0f), half = run(0.5f);
    for (int i = 6000; i < 12000; i += 7)
        ASSERT_NEAR(half.getSample(1, i), 0.5f * (wet.getSample(1, i) + dry.getSample(1, i)), 1.0e-5f) << i;
}

TEST(AudioPath, SplitGatesShapeTheSum)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        bool silent;
    };
    const Case cases[] = {
        { "all bands off", { { "Off Param 1", 1 }, { "Off Param 2", 1 }, { "Off Param 3", 1 } }, true },
        { "band 2 off", { { "Off Param 2", 1 } }, false },
        { "band 2 muted", { { "Mute Button 2", 1 } }, false },
        { "all on", {}, false },
    };

    juce::AudioBuffer<float> reference;
    std::map<juce::String, juce::AudioBuffer<float>> outputs;
    for (const auto& c : cases)
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Single/Multi", 0.0f);
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Threshold", 0.0f);
        for (const char* id : { "Transient MB 1", "Transient MB 2", "Transient MB 3" })
            setParameter(processor, id, 1.0f);
        for (const auto& [id, value] : c.settings)
            setParameter(processor, id, value);
        prepare(processor, 48000.0, 512);
        auto buffer = vorel::cli::makeDrumLoop(48000.0, 1);
        buffer.applyGain(0.5f);
        processInBlocks(processor, buffer, 512);
        if (c.silent)
            EXPECT_EQ(buffer.getMagnitude(0, buffer.getNumSamples()), 0.0f) << c.name;
        else
            EXPECT_GT(buffer.getMagnitude(0, buffer.getNumSamples()), 0.01f) << c.name;
        outputs[c.name] = buffer;
    }

    // Muting band 2 passes it filtered but unshaped: the result lies between "band 2 off" and
    // "all on", and differs from both.
    const auto& all = outputs["all on"];
    const auto& off = outputs["band 2 off"];
    const auto& muted = outputs["band 2 muted"];
    double offDiff = 0, muteDiff = 0;
    for (int i = 0; i < all.getNumSamples(); ++i)
    {
        offDiff += std::abs(all.getSample(0, i) - off.getSample(0, i));
        muteDiff += std::abs(all.getSample(0, i) - muted.getSample(0, i));
    }
    EXPECT_GT(offDiff, 1.0);
    EXPECT_GT(muteDiff, 1.0e-3);
    EXPECT_LT(muteDiff, offDiff);
}

// The bands' fast paths (the one-pass filters of the splitter, the three shapers in one pass)
// against the bands' own filter and shaper nodes, to the bit, while band switches fade, a crossover
// glides and an amount glides, at block sizes around the splitter's pipeline.
TEST(AudioPath, BandFastPathsChangeNoSample)
{
    struct Way
    {
        bool splitter, shapersTogether;
    };
    auto run = [](Way way, int blockSize)
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Single/Multi", 0.0f);
        setParameter(processor, "Transient MB 1", 0.8f);
        setParameter(processor, "Length MB 2", -0.5f);
        setParameter(processor, "Transient MB 3", -0.7f);
        prepare(processor, 48000.0, blockSize);
        if (! way.splitter)
            splitOf(processor)->setSplitter(nullptr);
        if (! way.shapersTogether)
            splitOf(processor)->setLastNodesTogether(nullptr);
        auto buffer = vorel::cli::makeDrumLoop(48000.0, 1);
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin(blockSize, buffer.getNumSamples() - start);
            const int position = start / 4800; // a switch every 0.1 s
            if (start % 4800 < length)
            {
                const char* switches[] = { "Mute Button 2", "Off Param 1", "Solo Button 3", "Freq Low",
                                           "Mute Button 2", "Off Param 1", "Transient MB 1" };
                const juce::String id = switches[position % 7];
                auto* parameter = processor.getValueTreeState().getParameter(id);
                if (id == "Freq Low")
                    setParameter(processor, id, position % 2 == 0 ? 500.0f : 1200.0f);
                else if (id == "Transient MB 1")
                    setParameter(processor, id, -0.4f);
                else
                    parameter->setValueNotifyingHost(parameter->getValue() < 0.5f ? 1.0f : 0.0f);
            }
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock(view, midi);
        }
        return buffer;
    };

    const Way ways[] = { { true, true }, { true, false }, { false, true } };
    for (int blockSize : { 64, 1, 333 })
    {
        const auto nodes = run({ false, false }, blockSize);
        for (const auto& way : ways)
        {
            const auto fast = run(way, blockSize);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < nodes.getNumSamples(); ++i)
                    ASSERT_EQ(fast.getSample(c, i), nodes.getSample(c, i))
                        << "splitter " << way.splitter << ", shapers together " << way.shapersTogether << ", blocks of "
                        << blockSize << ", channel " << c << ", sample " << i;
        }
    }
}

TEST(AudioPath, TransientAmountMovesTheCrestFactor)
{
    // With headroom before the limiter (at full scale the 0 dB ceiling takes back what a boost adds).
    const auto loop = vorel::cli::makeDrumLoop(44100.0, 2);
    auto crestWith = [&](float amount)
    {
        VorelAudioProcessor processor;
        vorel::cli::RenderOptions options;
        options.values = { { "Transient SB", amount }, { "L/SC", 0.0f }, { "Input Gain", -12.0f } };
        options.compensate = true;
        vorel::cli::applyParameterValues(processor, options.values);
        return vorel::cli::measure(vorel::cli::renderBuffer(processor, loop, 44100.0, options)).crestDb();
    };
    const float neutral = crestWith(0.0f);
    EXPECT_GT(crestWith(1.0f), neutral + 2.0f);
    EXPECT_LT(crestWith(-1.0f), neutral - 0.25f);
}

TEST(AudioPath, BypassStopsTheSpectrumFeedButNotTheReadOuts)
{
    VorelAudioProcessor processor;
    prepare(processor, 48000.0, 64);
    auto services = processor.getServices();
    auto buffer = noise(2, 64 * 5, 4);

    setParameter(processor, "Bypass", 0.0f);
    setParameter(processor, "Freq Low", 1234.0f);
    setParameter(processor, "Off Param 3", 1.0f);
    processInBlocks(processor, buffer, 64);
    EXPECT_EQ(services->spectrumQueue->popAll().size(), 1u) << "only the leading empty record";
    EXPECT_NEAR(processor.getChain()->getShownFrequencyLow(), 1234.0f, 0.1f);
    EXPECT_TRUE(processor.getChain()->getShownOff(3));
    EXPECT_EQ(processor.getChain()->getShownSampleRate(), 48000.0);

    setParameter(processor, "Bypass", 1.0f);
    processInBlocks(processor, buffer, 64);
    const auto records = services->spectrumQueue->popAll();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[1].size(), 64u);
}

TEST(AudioPath, ReselectedPathReplaysNothing)
{
    // An impulse enters the limiter; the choice moves to the soft clipper and back, either before
    // the clipper is ever heard or long after. Either way the impulse comes out once, at its own
    // time, and a limiter chosen again does not play what it held when it was left.
    for (const int backAfterBlocks : { 1, 40 })
    {
        SCOPED_TRACE(backAfterBlocks);
        VorelAudioProcessor processor;
        setParameter(processor, "L/SC", 0.0f);
        prepare(processor, 48000.0, 64);
        auto buffer = impulse(2, 64 * 100, 10);
        juce::MidiBuffer midi;
        for (int n = 0; n < 100; ++n)
        {
            if (n == 1)
                setParameter(processor, "L/SC", 1.0f);
            if (n == 1 + backAfterBlocks)
                setParameter(processor, "L/SC", 0.0f);
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, n * 64, 64);
            processor.processBlock(block, midi);
        }
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR(buffer.getSample(0, i), i == 250 ? 0.5f : 0.0f, 1.0e-6f) << i;
    }
}

TEST(AudioPath, ProcessingAllocatesNothingAfterPrepare)
{
    if (! vorel::test::AllocationCounter::available)
        GTEST_SKIP() << "the sanitizers own the allocation functions in this build";

    struct Case
    {
        float singleOrMulti;
        float limiterOrClipper;
    };
    const Case cases[] = { { 1, 0 }, { 1, 1 }, { 0, 0 }, { 0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String("S/M ") + juce::String(c.singleOrMulti) + " L/SC " + juce::String(c.limiterOrClipper));
        VorelAudioProcessor processor;
        setParameter(processor, "Single/Multi", c.singleOrMulti);
        setParameter(processor, "L/SC", c.limiterOrClipper);
        for (const char* id : { "Transient SB", "Transient MB 1", "Transient MB 2", "Transient MB 3" })
            setParameter(processor, id, 0.5f);
        setParameter(processor, "Length SB", -0.4f);
        setParameter(processor, "NYC", 0.3f);
        setParameter(processor, "Presence", 0.5f);
        setParameter(processor, "Air", 0.5f);
        setParameter(processor, "Threshold", -6.0f);
        setParameter(processor, "Mix", 0.8f);
        prepare(processor, 48000.0, 512);

        auto loop = vorel::cli::makeDrumLoop(48000.0, 2);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block(2, 512);

        // Every switch flips while counting, as a host may flip them on the audio thread: paths
        // cross-fade, bands come and go, "Bypass" fades to the delayed input, the latency follows
        // "Oversampling". The parameters are looked up before counting starts.
        std::vector<juce::RangedAudioParameter*> switches;
        for (const char* id : { "Bypass", "L/SC", "Single/Multi", "Solo Button 1", "Mute Button 1", "Off Param 1", "Solo Button 2",
                                "Mute Button 2", "Off Param 2", "Solo Button 3", "Mute Button 3", "Off Param 3", "True Peak",
                                "Oversampling" })
            switches.push_back(processor.getValueTreeState().getParameter(id));

        long long earlier = 0;
        vorel::test::AllocationCounter::arm();
        for (int n = 0; n < 300; ++n)
        {
            const int start = (n * 512) % (loop.getNumSamples() - 512);
            const int length = 1 + (n * 37) % 512; // varying sizes up to the prepared one
            juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), 2, 0, length);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::copy(view.getWritePointer(ch), loop.getReadPointer(ch, start), length);
            if (n == 150)
            {
                // Setting a parameter is the host's business (message thread); only the audio
                // thread's own work is counted.
                earlier += vorel::test::AllocationCounter::disarm();
                setParameter(processor, "Air", 0.9f); // a moving shelf recomputes coefficients
                vorel::test::AllocationCounter::arm();
            }
            if (n % 6 == 3)
            {
                auto* flipped = switches[(size_t) (n / 6) % switches.size()];
                flipped->setValueNotifyingHost(flipped->getValue() < 0.5f ? 1.0f : 0.0f);
            }
            if (n % 50 == 25)
                processor.processBlockBypassed(view, midi); // the host's own bypass, in and out
            else
                processor.processBlock(view, midi);
        }
        const auto allocations = vorel::test::AllocationCounter::disarm();
        EXPECT_EQ(allocations + earlier, 0);
    }
}
