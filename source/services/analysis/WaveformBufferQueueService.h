#pragma once

#include "services/analysis/AnalysisQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace services
{
/** Carries the input and output blocks to the waveform display. */
class WaveformBufferQueueService
{
public:
    static constexpr int maxBlockSamples = 4096;
    static constexpr int maxChannels = 2;

    WaveformBufferQueueService() : inputQueue(maxChannels, maxBlockSamples), outputQueue(maxChannels, maxBlockSamples) {}

    /** Audio thread: queue a copy of the block (its first `numSamples` samples). */
    bool pushInput(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    bool pushOutput(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Message thread: one vector per channel holding every waiting block, oldest first. */
    std::vector<std::vector<float>> popAllInput();
    std::vector<std::vector<float>> popAllOutput();

    int getInputChannelCount() const noexcept { return inputChannelCount.load(std::memory_order_relaxed); }
    int getOutputChannelCount() const noexcept { return outputChannelCount.load(std::memory_order_relaxed); }

private:
    static bool push(AnalysisQueue& queue, std::atomic<int>& channelCount, const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    static std::vector<std::vector<float>> popAll(AnalysisQueue& queue, const std::atomic<int>& channelCount);

    std::atomic<int> inputChannelCount { 0 };
    std::atomic<int> outputChannelCount { 0 };
    AnalysisQueue inputQueue;
    AnalysisQueue outputQueue;
};
} // namespace services
