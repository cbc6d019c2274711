#include "core/ParameterValues.h"
#include "core/VorelAudioProcessor.h"
#include "standalone/FileInputProcessor.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vorel::standalone::FileInputProcessor;

constexpr float deviceInput = 0.25f; // what the audio device delivers: a constant, unlike any file sample

juce::AudioBuffer<float> ramp(int channels, int length)
{
    juce::AudioBuffer<float> buffer(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, -0.5f + (float) i / (float) length * (c == 0 ? 1.0f : 0.5f));
    return buffer;
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), sampleRate, (unsigned int) buffer.getNumChannels(), 32, {}, 0));
    ASSERT_NE(writer, nullptr);
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

/** The app's chain: the file player in front of Vorel, bypassed so that the output is the input,
    delayed by Vorel's latency. */
struct Player : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    VorelAudioProcessor vorel;
    FileInputProcessor input { vorel };

    void SetUp() override { vorel::parameters::setPlainValue(vorel, "Bypass", 0.0f); }

    void prepare(double rate, int block = 256)
    {
        input.setPlayConfigDetails(2, 2, rate, block);
        input.prepareToPlay(rate, block);
    }

    /** Runs `length` samples of device input through, a block at a time, as JUCE's player does,
        and then as much again as Vorel's latency, which is taken off the front of what it
        returns: sample n of the result is what the chain made of input sample n. */
    juce::AudioBuffer<float> run(int length, int block = 256)
    {
        const int latency = vorel.getLatencySamples();
        juce::AudioBuffer<float> out(2, length + latency);
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            const int count = std::min(block, out.getNumSamples() - start);
            juce::AudioBuffer<float> buffer(2, count);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(c), deviceInput, count);
            const juce::ScopedLock lock(input.getCallbackLock());
            input.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, start, buffer, c, 0, count);
        }
        juce::AudioBuffer<float> inTime(2, length);
        for (int c = 0; c < 2; ++c)
            inTime.copyFrom(c, 0, out, c, latency, length);
        return inTime;
    }

    juce::File file(const char* name, const juce::AudioBuffer<float>& content, double rate)
    {
        const auto f = temp.folder.getChildFile(name);
        writeWav(f, content, rate);
        return f;
    }
};
} // namespace

// Played once, the file takes the input's place to its last sample, the rest of that block is
// silent, and the device's input comes back after it.
TEST_F(Player, PlaysTheFileInPlaceOfTheInputThenGivesTheInputBack)
{
    prepare(48000.0);
    const auto content = ramp(2, 1000);
    ASSERT_FALSE(input.load(file("ramp.wav", content, 48000.0)).has_value());
    input.setLooping(false);
    input.setPlaying(true);

    const auto out = run(1536);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(out.getSample(c, i), content.getSample(c, i)) << c << " " << i;
        for (int i = 1000; i < 1024; ++i)
            ASSERT_EQ(out.getSample(c, i), 0.0f) << i;
        for (int i = 1024; i < 1536; ++i)
            ASSERT_EQ(out.getSample(c, i), deviceInput) << i;
    }
    EXPECT_FALSE(input.isPlaying());

    // Played again, it starts from the beginning.
    input.setPlaying(true);
    EXPECT_EQ(run(1).getSample(0, 0), content.getSample(0, 0));
}

TEST_F(Player, LoopsAndTakesAMonoFileIntoBothSides)
{
    prepare(44100.0);
    const auto content = ramp(1, 700);
    ASSERT_FALSE(input.load(file("mono.wav", content, 44100.0)).has_value());
    input.setLooping(true);
    input.setPlaying(true);

    const auto out = run(2500, 97);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2500; ++i)
            ASSERT_EQ(out.getSample(c, i), content.getSample(0, i % 700)) << c << " " << i;
    EXPECT_TRUE(input.isPlaying());

    input.setPlaying(false);
    EXPECT_EQ(run(10).getSample(1, 5), deviceInput);
}

// A file at another rate than the device's is converted: it lasts as long in seconds, and again
// when the device changes its rate.
TEST_F(Player, FollowsTheDeviceRate)
{
    const int length = 1200;
    juce::AudioBuffer<float> sine(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            sine.setSample(c, i, 0.5f * std::sin((float) i * 0.05f));
    prepare(48000.0);
    ASSERT_FALSE(input.load(file("sine.wav", sine, 24000.0)).has_value());
    input.setLooping(false);

    auto playedLength = [&]
    {
        input.setPlaying(true);
        const auto out = run(4 * length, 64);
        int last = -1;
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (out.getSample(0, i) != deviceInput && out.getSample(0, i) != 0.0f)
                last = i;
        return last + 1;
    };
    EXPECT_NEAR(playedLength(), 2 * length, 4);
    prepare(24000.0);
    EXPECT_NEAR(playedLength(), length, 4);
}

TEST_F(Player, AFileThatCannotBePlayedKeepsTheOneBefore)
{
    prepare(48000.0);
    const auto good = file("good.wav", ramp(2, 500), 48000.0);
    ASSERT_FALSE(input.load(good).has_value());

    const auto text = temp.folder.getChildFile("notes.wav");
    text.replaceWithText("not audio");
    const auto problem = input.load(text);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains("cannot read")) << *problem;
    EXPECT_TRUE(problem->contains(text.getFullPathName())) << *problem;
    EXPECT_EQ(input.getFile(), good);

    input.setLooping(false);
    input.setPlaying(true);
    EXPECT_EQ(run(1).getSample(0, 0), ramp(2, 500).getSample(0, 0));
}
