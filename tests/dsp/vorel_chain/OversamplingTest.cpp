// "Oversampling" runs the limiter and the soft clipper at 2, 4 or 8 times the host's rate, and
// "True Peak" makes the limiter hold the peaks between samples. Off, everything sounds as before
// (the reference output test covers that); on, the latency grows by the filters' delay, the dry
// side of "Mix" follows, and the bars on aliasing and true peak hold.

#include "AudioMeasures.h"
#include "BenchMaterial.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/effects/SoftClipper.h"
#include "dsp/framework/OversampledChain.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vorel::test::prepare;
using vorel::test::processInBlocks;
using vorel::test::setParameter;

namespace
{
constexpr float offIndex = 0.0f;

/** The choice index of a factor. */
float indexOf(int factor)
{
    return (float) managers::VorelChain::oversamplingIndexOf((float) factor);
}

juce::AudioBuffer<float> sines(int length, std::initializer_list<double> frequencies, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    for (const double frequency : frequencies)
    {
        const double omega = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                buffer.getWritePointer(c)[i] += amplitude * (float) std::sin(omega * i);
    }
    return buffer;
}
} // namespace

// The latency is the look-ahead plus the filters' delay, and the wet path arrives exactly then:
// with nothing else working, the output is the input moved by the latency, through the wet path,
// the dry path, their mix and the host's bypass alike.
TEST(Oversampling, LatencyAndMixStayInTime)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        std::vector<int> latencies;
        for (const int factor : { 1, 2, 4, 8 })
            for (const float mix : { 1.0f, 0.0f, 0.5f })
            {
                SCOPED_TRACE(juce::String(rate) + " Hz, " + juce::String(factor) + "x, mix " + juce::String(mix));
                VorelAudioProcessor processor;
                setParameter(processor, "Oversampling", indexOf(factor));
                setParameter(processor, "Mix", mix);
                prepare(processor, rate, 256);
                const int latency = processor.getLatencySamples();
                const auto input = sines(16384, { 1000.0, 9000.0 }, rate, 0.2f);
                auto buffer = input;
                processInBlocks(processor, buffer, 256);

                float worst = 0.0f;
                for (int i = 4096; i < buffer.getNumSamples(); ++i)
                    worst = juce::jmax(worst, std::abs(buffer.getSample(0, i) - input.getSample(0, i - latency)));
                // The filters' pass band ripple and the fraction of a sample they round to leave
                // a little; a sample off in time would leave 0.1 at 9 kHz.
                EXPECT_LT(worst, 4.0e-3f);
                if (mix == 1.0f)
                    latencies.push_back(latency);
            }
        EXPECT_EQ(latencies[0], VorelAudioProcessor::latencyFor(rate)) << "Off adds nothing";
        for (size_t k = 1; k < latencies.size(); ++k)
            EXPECT_GT(latencies[k], latencies[0]) << "factor " << k;
    }
}

// "Mix" at one half sums the dry and the oversampled wet path: any difference in level or time
// between them would show as a dip or a bump. Flat within 0.05 dB up to 20 kHz at every factor.
TEST(Oversampling, HalfMixIsFlatAcrossTheBand)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const int factor : { 2, 4, 8 })
            for (const double frequency : { 20.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0 })
            {
                SCOPED_TRACE(juce::String(rate) + " Hz, " + juce::String(factor) + "x, " + juce::String(frequency) + " Hz");
                VorelAudioProcessor processor;
                setParameter(processor, "Oversampling", indexOf(factor));
                setParameter(processor, "Mix", 0.5f);
                prepare(processor, rate, 512);
                const int latency = processor.getLatencySamples();
                const auto input = sines(32768, { frequency }, rate, 0.25f);
                auto buffer = input;
                processInBlocks(processor, buffer, 512);

                // The least-squares gain of the output against the input moved by the latency.
                double cross = 0.0, power = 0.0;
                for (int i = 8192; i < buffer.getNumSamples(); ++i)
                {
                    const double x = input.getSample(0, i - latency);
                    cross += x * buffer.getSample(0, i);
                    power += x * x;
                }
                EXPECT_NEAR(juce::Decibels::gainToDecibels(cross / power), 0.0, 0.05);
            }
}

// The soft clipper driven hard inside the oversampling: cut into any blocks (one sample, odd sizes
// that change, longer than prepared), the output is the same to the bit; a mono block gives what
// the left channel of the same stereo block gives.
TEST(Oversampling, BlocksNeverChangeTheOutput)
{
    const std::vector<std::vector<int>> blockings = { { 256 }, { 1 }, { 5, 1, 64, 250, 3, 17 }, { 8192 } };
    juce::Random random(5);
    juce::AudioBuffer<float> input(2, 8192);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(c, i, 2.0f * (2.0f * random.nextFloat() - 1.0f));

    for (const int factor : { 2, 4, 8 })
    {
        SCOPED_TRACE(factor);
        auto run = [&](const std::vector<int>& sizes, int numChannels)
        {
            auto chain = std::make_shared<zel::managers::OversampledChain>(factor);
            chain->addElement(1, std::make_shared<effects::SoftClipper>("Threshold", 0.005f, factor));
            chain->prepare(48000.0, 256);
            juce::AudioBuffer<float> buffer(numChannels, input.getNumSamples());
            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom(c, 0, input, c, 0, input.getNumSamples());
            size_t k = 0;
            for (int start = 0; start < buffer.getNumSamples(); ++k)
            {
                const int length = juce::jmin(sizes[k % sizes.size()], buffer.getNumSamples() - start);
                juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), numChannels, start, length);
                zel::BaseProcessing::ProcessorInfo info { 48000.0, 0.0, numChannels, length };
                chain->updateParameters();
                chain->process(block, info);
                start += length;
            }
            return buffer;
        };

        const auto reference = run(blockings[0], 2);
        // Uniform noise of +-2 has an RMS level of 1.15; bent towards a threshold of 1, far less.
        EXPECT_GT(reference.getRMSLevel(0, 4096, 4096), 0.5f) << "the signal came through";
        EXPECT_LT(reference.getRMSLevel(0, 4096, 4096), 0.9f) << "the clipper was heard";
        for (const auto& sizes : blockings)
        {
            const auto output = run(sizes, 2);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_EQ(output.getSample(c, i), reference.getSample(c, i)) << "channel " << c << ", sample " << i;
        }
        const auto mono = run(blockings[2], 1);
        for (int i = 0; i < mono.getNumSamples(); ++i)
            ASSERT_EQ(mono.getSample(0, i), reference.getSample(0, i)) << "mono, sample " << i;
    }
}

// The host is told when the setting changes the latency, with the next block; "Bypass" off and
// the host's bypass keep it.
TEST(Oversampling, LatencyFollowsTheSetting)
{
    VorelAudioProcessor processor;
    prepare(processor, 48000.0, 128);
    juce::AudioBuffer<float> block(2, 128);
    juce::MidiBuffer midi;
    std::vector<int> seen;
    for (const int factor : { 1, 4, 8, 2, 1 })
    {
        setParameter(processor, "Oversampling", indexOf(factor));
        block.clear();
        processor.processBlock(block, midi);
        seen.push_back(processor.getLatencySamples());
        for (const float effectOn : { 0.0f, 1.0f })
        {
            setParameter(processor, "Bypass", effectOn);
            block.clear();
            processor.processBlock(block, midi);
            EXPECT_EQ(processor.getLatencySamples(), seen.back());
            block.clear();
            processor.processBlockBypassed(block, midi);
            EXPECT_EQ(processor.getLatencySamples(), seen.back());
        }
    }
    EXPECT_EQ(seen.front(), 240);
    EXPECT_EQ(seen.back(), 240);
    EXPECT_GT(seen[1], 240);
    EXPECT_NE(seen[1], seen[2]);
}

// A 9 kHz sine at full scale into the soft clipper at -6 dB: the harmonics above Nyquist fold back
// into the audible band unless the clipper runs oversampled.
TEST(Oversampling, SoftClipperAliasesStayFarBelowTheTone)
{
    struct Case
    {
        int factor;
        float atLeastDb;
    };
    const Case cases[] = { { 4, 60.0f }, { 8, 80.0f } };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        VorelAudioProcessor processor;
        setParameter(processor, "Oversampling", indexOf(c.factor));
        setParameter(processor, "Threshold", -6.0f);
        setParameter(processor, "Presence", 0.0f);
        prepare(processor, rate, 512);
        auto buffer = sines(8192 + 65536, { 9000.0 }, rate, 1.0f);
        processInBlocks(processor, buffer, 512);
        EXPECT_GE(vorel::bench::aliasBelowFundamentalDb(buffer, 8192, 9000.0, rate), c.atLeastDb);
    }
}

// The benchmark's drums driven 6 dB into a -1 dB limiter: with "True Peak" on, the peaks between
// samples stay at the threshold too (within 0.1 dB), at every oversampling.
TEST(Oversampling, TruePeakHoldsTheThreshold)
{
    const auto drums = vorel::bench::makeDrumMaterial(4.0);
    for (const int factor : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE(factor);
        VorelAudioProcessor processor;
        setParameter(processor, "Oversampling", indexOf(factor));
        setParameter(processor, "True Peak", 1.0f);
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Threshold", -1.0f);
        setParameter(processor, "Input Gain", 6.0f);
        prepare(processor, vorel::bench::materialSampleRate, 512);
        auto buffer = drums;
        processInBlocks(processor, buffer, 512);
        EXPECT_LE(vorel::bench::truePeakDb(buffer), -0.9f);
    }
}

// A state or preset from before these two parameters existed loads with both off.
TEST(Oversampling, OlderStatesLoadWithBothOff)
{
    VorelAudioProcessor older;
    juce::MemoryBlock blob;
    older.getStateInformation(blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int) blob.getSize());
    ASSERT_NE(xml, nullptr);
    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        const auto id = child->getStringAttribute("id");
        if (id == "Oversampling" || id == "True Peak")
            xml->removeChildElement(child, true);
        child = next;
    }
    juce::MemoryBlock stripped;
    juce::AudioProcessor::copyXmlToBinary(*xml, stripped);

    VorelAudioProcessor processor;
    setParameter(processor, "Oversampling", indexOf(8));
    setParameter(processor, "True Peak", 1.0f);
    processor.setStateInformation(stripped.getData(), (int) stripped.getSize());
    EXPECT_EQ(vorel::test::getParameter(processor, "Oversampling"), offIndex);
    EXPECT_EQ(vorel::test::getParameter(processor, "True Peak"), 0.0f);
}

// Preparing the processor prepares the clippers inside the oversampled chains for their own rate,
// so their first block does not prepare them again on the audio thread.
TEST(Oversampling, PrepareReadiesTheClippersAtTheirOwnRate)
{
    using managers::VorelChain;
    struct Case
    {
        int nodeId;
        double factor;
    };
    const Case cases[] = { { VorelChain::softClipper2Id, 2.0 }, { VorelChain::softClipper4Id, 4.0 }, { VorelChain::softClipper8Id, 8.0 } };
    for (const double rate : { 44100.0, 96000.0 })
    {
        VorelAudioProcessor processor;
        prepare(processor, rate, 256);
        for (const auto& c : cases)
        {
            auto clipper = std::dynamic_pointer_cast<effects::SoftClipper>(processor.getChain()->findNode(c.nodeId));
            ASSERT_NE(clipper, nullptr) << c.nodeId;
            EXPECT_EQ(clipper->getSpec().sampleRate, rate * c.factor) << "factor " << c.factor << " at " << rate;
            EXPECT_FALSE(clipper->needsPrepare(rate * c.factor, 2)) << "factor " << c.factor << " at " << rate;
        }
    }
}
