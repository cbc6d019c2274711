/*
 * Checks VorelAudioProcessor as a host sees it: its name, programs, MIDI and editor flags, bus
 * names, the layouts it accepts, the latency it reports at each rate and across "Bypass" changes,
 * and how processBlock treats extra output channels, empty blocks and blocks longer than the
 * prepared size. With "Bypass" at 0, the output must equal the input shifted by the reported
 * latency, bit for bit. Each test builds its own processor and readies it through the shared
 * prepare and setParameter helpers before processing.
 */
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vorel::test::prepare;
using vorel::test::setParameter;

TEST(Processor, IdentityAndHostFlags)
{
    VorelAudioProcessor processor;
    EXPECT_EQ(processor.getName(), juce::String("Vorel"));
    EXPECT_EQ(processor.getLatencySamples(), 0);
    // The factory presets are the programs, by name.
    EXPECT_EQ(processor.getNumPrograms(), 12);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), juce::String("Blend Snap"));
    EXPECT_EQ(processor.getProgramName(11), juce::String("Tight Snare"));
    // Index 12 is one past the twelve presets; this checks that it comes back as the plugin's own
    // name.
    EXPECT_EQ(processor.getProgramName(12), juce::String("Vorel"));
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor.hasEditor());
    // "Bypass" is not handed to the host as its bypass parameter; the other tests reach it by name
    // like any other parameter.
    EXPECT_EQ(processor.getBypassParameter(), nullptr);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), juce::String("Input"));
    EXPECT_EQ(processor.getBus(false, 0)->getName(), juce::String("Output"));
}

TEST(Processor, LatencyFollowsSampleRate)
{
    // Each pair is a rate and its expected latency, which is 5 ms of samples: 48000 × 0.005 = 240,
    // and 22050 × 0.005 = 110.25 is reported as 110.
    const std::pair<double, int> cases[] = { { 22050.0, 110 }, { 44100.0, 220 }, { 48000.0, 240 }, { 88200.0, 441 },
                                             { 96000.0, 480 }, { 176400.0, 882 }, { 192000.0, 960 }, { 384000.0, 1920 } };
    VorelAudioProcessor processor;
    for (const auto& [rate, latency] : cases)
    {
        // The same processor is prepared again at every rate, so the latency must be recomputed on
        // each prepare, not only on the first.
        prepare(processor, rate, 512);
        EXPECT_EQ(processor.getLatencySamples(), latency) << rate;
    }
}

// "Bypass" keeps the latency, so the host never moves the track when it is switched; only the
// rate and "Oversampling" change it.
TEST(Processor, BypassKeepsTheLatency)
{
    VorelAudioProcessor processor;
    prepare(processor, 48000.0, 256);
    ASSERT_EQ(processor.getLatencySamples(), 240);
    juce::AudioBuffer<float> block(2, 256);
    juce::MidiBuffer midi;

    // Moving "Bypass" to 0 and running a block must leave the reported latency at 240.
    setParameter(processor, "Bypass", 0.0f);
    processor.processBlock(block, midi);
    EXPECT_EQ(processor.getLatencySamples(), 240);
    prepare(processor, 44100.0, 256);
    EXPECT_EQ(processor.getLatencySamples(), 220) << "a prepare while bypassed follows the rate";
    setParameter(processor, "Bypass", 1.0f);
    processor.processBlock(block, midi);
    EXPECT_EQ(processor.getLatencySamples(), 220);
}

TEST(Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },          { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },       { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::stereo(), false },
    };
    VorelAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        // Only matching mono or stereo pairs pass; a mismatched pair, a surround set or a disabled
        // input is refused.
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// With "Bypass" off from the start, the output is the input delayed by the latency, sample for
// sample, whatever the settings, the rate and the oversampling.
TEST(Processor, BypassedPathIsTheDelayedInput)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const float oversampling : { 0.0f, 3.0f })
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, oversampling choice " + juce::String(oversampling));
            VorelAudioProcessor processor;
            setParameter(processor, "Bypass", 0.0f);
            setParameter(processor, "Input Gain", 10.0f);
            setParameter(processor, "Oversampling", oversampling);
            prepare(processor, rate, 128);
            // This is read after prepare because the expected output is shifted by this many
            // samples.
            const int latency = processor.getLatencySamples();
            ASSERT_GT(latency, 0);

            juce::AudioBuffer<float> buffer(2, 3000);
            juce::Random random(1);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
            // This copy is kept for comparison, because processing writes into buffer in place.
            juce::AudioBuffer<float> original(buffer);

            vorel::test::processInBlocks(processor, buffer, 128);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ(buffer.getSample(c, i), i < latency ? 0.0f : original.getSample(c, i - latency)) << c << " " << i;
        }
}

TEST(Processor, ExtraOutputChannelsAreCleared)
{
    VorelAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor.setBusesLayout(layout));
    processor.prepareToPlay(48000.0, 64);

    // A host buffer with a stray second channel of garbage beyond the one input.
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    for (int i = 0; i < 64; ++i)
        buffer.setSample(1, i, 0.75f);
    juce::MidiBuffer midi;
    // This declares one input and two output channels, so channel 1 carries no input and must come
    // out zeroed instead of keeping the 0.75 written into it.
    processor.setPlayConfigDetails(1, 2, 48000.0, 64);
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(1, i), 0.0f);
}

TEST(Processor, ZeroLengthAndOverlongBlocks)
{
    VorelAudioProcessor processor;
    prepare(processor, 48000.0, 64);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> empty(2, 0);
    // A block of zero samples must return without failing.
    processor.processBlock(empty, midi);

    // Longer than prepared: processed in slices, every sample finite.
    juce::AudioBuffer<float> longBlock(2, 10000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < longBlock.getNumSamples(); ++i)
            longBlock.setSample(c, i, std::sin((float) i * 0.05f));
    processor.processBlock(longBlock, midi);
    // Only finiteness is checked here, because the values depend on the default settings.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < longBlock.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(longBlock.getSample(c, i)));
}
