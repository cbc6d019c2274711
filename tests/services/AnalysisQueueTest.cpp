/*
 * Checks the two analysis queues. The spectrum queue holds at most ten blocks and keeps only
 * channel 0 of each. It hands those blocks back oldest first, after an empty first record. The
 * waveform queue appends each pushed block to per-channel sample runs, kept separately for input
 * and output. A drain makes room for more pushes, and one producer thread and one consumer thread
 * can share the spectrum queue without losing or reordering blocks.
 */
#include "services/analysis/SpectrumBufferQueueService.h"
#include "services/analysis/WaveformBufferQueueService.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Fills channel c with value + 100c, so each sample shows both its block and its channel: value 2
// on channel 1 reads 102.
juce::AudioBuffer<float> blockOf(int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, value + (float) c * 100.0f);
    return buffer;
}
} // namespace

TEST(AnalysisQueues, ElevenPushesKeepTheFirstTenInOrder)
{
    services::SpectrumBufferQueueService spectrum;
    // Pushes 0 to 9 succeed; the eleventh push is refused while ten blocks wait.
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(spectrum.push(blockOf(2, 8, (float) n), 8), n < 10) << n;

    const auto records = spectrum.popAll();
    ASSERT_EQ(records.size(), 11u);
    EXPECT_TRUE(records[0].empty());
    for (size_t n = 1; n < records.size(); ++n)
    {
        ASSERT_EQ(records[n].size(), 8u);
        EXPECT_EQ(records[n][0], (float) (n - 1)) << "channel 0 only, oldest first";
    }
    EXPECT_EQ(spectrum.popAll().size(), 1u) << "an empty queue returns at once";
    EXPECT_TRUE(spectrum.push(blockOf(1, 8, 5.0f), 8)) << "room again after the drain";
}

TEST(AnalysisQueues, WaveformConcatenatesPerChannel)
{
    services::WaveformBufferQueueService waveform;
    EXPECT_EQ(waveform.popAllInput().size(), 0u);

    waveform.pushInput(blockOf(2, 4, 1.0f), 4);
    waveform.pushInput(blockOf(2, 3, 2.0f), 3);
    const auto input = waveform.popAllInput();
    ASSERT_EQ(input.size(), 2u);
    EXPECT_EQ(input[0], (std::vector<float> { 1, 1, 1, 1, 2, 2, 2 }));
    EXPECT_EQ(input[1], (std::vector<float> { 101, 101, 101, 101, 102, 102, 102 }));

    // A record with fewer channels than the current count fills only the channels it has.
    waveform.pushOutput(blockOf(1, 2, 7.0f), 2);
    waveform.pushOutput(blockOf(2, 2, 8.0f), 2);
    const auto output = waveform.popAllOutput();
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], (std::vector<float> { 7, 7, 8, 8 }));
    // Channel 1 gets only the two-channel block's samples, so it ends up shorter than channel 0.
    EXPECT_EQ(output[1], (std::vector<float> { 108, 108 }));
}

TEST(AnalysisQueues, OversizedRecordsAreDroppedNotAllocated)
{
    services::SpectrumBufferQueueService spectrum;
    EXPECT_FALSE(spectrum.push(blockOf(1, services::SpectrumBufferQueueService::maxBlockSamples + 1, 1.0f),
                               services::SpectrumBufferQueueService::maxBlockSamples + 1));
    EXPECT_EQ(spectrum.popAll().size(), 1u);
}

TEST(AnalysisQueues, ProducerAndConsumerOnTwoThreads)
{
    services::SpectrumBufferQueueService spectrum;
    std::atomic<bool> done { false };
    std::vector<float> received;

    std::thread producer([&]
    {
        for (int n = 0; n < 20000; ++n)
            while (! spectrum.push(blockOf(1, 4, (float) n), 4))
                std::this_thread::yield();
        done = true;
    });

    // Runs until the producer is done and all 20000 values have arrived; the break below ends it
    // as soon as they have, even before done is seen.
    while (! done || received.size() < 20000)
    {
        for (const auto& record : spectrum.popAll())
            if (! record.empty())
                received.push_back(record[0]);
        if (received.size() >= 20000)
            break;
    }
    producer.join();
    ASSERT_EQ(received.size(), 20000u);
    for (size_t n = 0; n < received.size(); ++n)
        ASSERT_EQ(received[n], (float) n);
}
