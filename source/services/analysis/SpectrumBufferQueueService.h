#pragma once

#include "services/analysis/AnalysisQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace services
{
/** Carries the first channel of each block, as it enters the chain, to the frequency display. */
class SpectrumBufferQueueService
{
public:
    static constexpr int maxBlockSamples = 4096;

    SpectrumBufferQueueService() : queue(1, maxBlockSamples) {}

    /** Audio thread: copies the block's first channel; the block is dropped while the queue is
        full (the display has fallen behind). */
    bool push(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Message thread: an empty first entry, then every waiting block, oldest first. */
    std::vector<std::vector<float>> popAll();

private:
    AnalysisQueue queue;
};
} // namespace services
