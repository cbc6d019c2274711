/*
 * Runs two independent queues for waveform displays, one for input and one for output. Each queue
 * is paired with an atomic channel count that the audio thread records and the message thread uses
 * to shape what it returns.
 */
#include "services/analysis/WaveformBufferQueueService.h"

namespace services
{
bool WaveformBufferQueueService::push(AnalysisQueue& queue, std::atomic<int>& channelCount,
                                      const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int channels = buffer.getNumChannels();
    // The store happens only on a change, which avoids a write to the shared atomic on every
    // block.
    if (channelCount.load(std::memory_order_relaxed) != channels)
        channelCount.store(channels, std::memory_order_relaxed);

    // Channels beyond the queue's maximum are not sent; a buffer with no channels is refused by
    // the queue.
    return queue.tryPush(buffer.getArrayOfReadPointers(), juce::jmin(channels, queue.getMaxChannels()),
                         juce::jmin(numSamples, buffer.getNumSamples()));
}

std::vector<std::vector<float>> WaveformBufferQueueService::popAll(AnalysisQueue& queue, const std::atomic<int>& channelCount)
{
    // The channel count read now shapes the whole result; a record with fewer channels
    // contributes only the channels it has.
    const int channels = juce::jmax(0, channelCount.load(std::memory_order_relaxed));
    // Records are appended per channel, so two records of 256 samples with a count of 2 give two
    // vectors of 512 samples each.
    std::vector<std::vector<float>> result((size_t) channels);

    // With a count of 0 the loop still pops every record and discards it, which keeps the queue
    // from filling.
    while (queue.tryPop([&](const float* const* data, int numChannels, int numSamples)
                        {
                            for (int c = 0; c < juce::jmin(channels, numChannels); ++c)
                                result[(size_t) c].insert(result[(size_t) c].end(), data[c], data[c] + numSamples);
                        }))
    {
    }
    return result;
}

bool WaveformBufferQueueService::pushInput(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    return push(inputQueue, inputChannelCount, buffer, numSamples);
}

bool WaveformBufferQueueService::pushOutput(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    return push(outputQueue, outputChannelCount, buffer, numSamples);
}

std::vector<std::vector<float>> WaveformBufferQueueService::popAllInput()
{
    return popAll(inputQueue, inputChannelCount);
}

std::vector<std::vector<float>> WaveformBufferQueueService::popAllOutput()
{
    return popAll(outputQueue, outputChannelCount);
}
} // namespace services
