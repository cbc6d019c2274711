#pragma once

#include "services/analysis/AnalysisQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace services
{
/** Carries the first channel of each block, as it enters the chain, to the spectrum display. */
class SpectrumBufferQueueService
{
public:
    static constexpr int maxBlockSamples = 4096;

    SpectrumBufferQueueService() : queue(1, maxBlockSamples) {}

    /** Audio thread: copies channel 0 of the block; dropped when 10 records are waiting. */
    bool push(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Message thread: one empty vector followed by every waiting record, oldest first. */
    std::vector<std::vector<float>> popAll();

private:
    AnalysisQueue queue;
};
} // namespace services
