/*
 * Moves the first channel of audio blocks from the audio thread to the spectrum display through a
 * one-channel queue.
 */
#include "services/analysis/SpectrumBufferQueueService.h"

namespace services
{
bool SpectrumBufferQueueService::push(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 1)
        return false;
    const float* channel = buffer.getReadPointer(0);
    // The length is clamped to the buffer, and a block longer than 4096 samples is refused by the
    // queue.
    return queue.tryPush(&channel, 1, juce::jmin(numSamples, buffer.getNumSamples()));
}

std::vector<std::vector<float>> SpectrumBufferQueueService::popAll()
{
    // The result always starts with one empty entry, followed by one vector per popped block.
    std::vector<std::vector<float>> result(1);
    while (queue.tryPop([&result](const float* const* channels, int, int numSamples)
                        { result.emplace_back(channels[0], channels[0] + numSamples); }))
    {
    }
    return result;
}
} // namespace services
