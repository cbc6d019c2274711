/*
 * Preallocates every slot of the sample queue and implements its non-blocking push from the
 * producer thread.
 */
#include "services/analysis/AnalysisQueue.h"

#include <algorithm>
#include <cstring>

namespace services
{
// Sizes are clamped so each slot holds at least one channel of one sample: (0, -5) gives 1 x 1,
// and (12, 512) gives 8 x 512.
AnalysisQueue::AnalysisQueue(int maxChannelsToUse, int maxSamplesToUse)
    : maxChannels(std::clamp(maxChannelsToUse, 1, maxSupportedChannels)), maxSamples(std::max(1, maxSamplesToUse))
{
    for (auto& slot : slots)
    {
        slot.samples.resize((size_t) maxChannels);
        for (auto& channel : slot.samples)
            channel.resize((size_t) maxSamples);
    }
}

bool AnalysisQueue::tryPush(const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels < 1 || numChannels > maxChannels || numSamples < 0 || numSamples > maxSamples)
        return false;

    // Only 10 of the 16 slots can be filled at once.
    if (free.load(std::memory_order_acquire) < 1)
        return false;

    // The mask wraps the index, so write number 17 lands in slot 1.
    auto& slot = slots[writeIndex & indexMask];
    for (int c = 0; c < numChannels; ++c)
        std::memcpy(slot.samples[(size_t) c].data(), channels[c], sizeof(float) * (size_t) numSamples);
    slot.numChannels = numChannels;
    slot.numSamples = numSamples;

    ++writeIndex;
    // The counters change only after the samples and sizes are written, so the release on `filled`
    // publishes the whole slot to the consumer.
    free.fetch_sub(1, std::memory_order_acq_rel);
    filled.fetch_add(1, std::memory_order_release);
    return true;
}
} // namespace services
