#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

namespace services
{
/** A bounded single-producer, single-consumer queue of sample records for the editor's displays.

    The producer (audio thread) never waits and never allocates: every slot is allocated up front
    for `maxChannels` x `maxSamples`, and a push copies samples into a free slot, or drops the
    record when `capacity` records are already waiting. The consumer (message thread) never waits
    either: it copies out everything that is there. */
class AnalysisQueue
{
public:
    static constexpr size_t capacity = 10;
    static constexpr size_t slotCount = 16;
    static constexpr size_t indexMask = slotCount - 1;

    AnalysisQueue(int maxChannels, int maxSamples);

    /** Copies `numChannels` channels of `numSamples` samples into the next free slot.
        Returns false (the record is dropped) when the queue is full or the record is larger
        than a slot. Producer thread only. */
    bool tryPush(const float* const* channels, int numChannels, int numSamples) noexcept;

    /** Takes the oldest record and hands its channels to `consume(channelPointers, numChannels,
        numSamples)`. Returns false when nothing is queued. Consumer thread only. */
    template <typename Consumer>
    bool tryPop(Consumer&& consume)
    {
        if (filled.load(std::memory_order_acquire) < 1)
            return false;

        auto& slot = slots[readIndex & indexMask];
        std::array<const float*, maxSupportedChannels> pointers {};
        for (int c = 0; c < slot.numChannels; ++c)
            pointers[(size_t) c] = slot.samples[(size_t) c].data();
        consume(pointers.data(), slot.numChannels, slot.numSamples);

        ++readIndex;
        filled.fetch_sub(1, std::memory_order_acq_rel);
        free.fetch_add(1, std::memory_order_release);
        return true;
    }

    int getMaxChannels() const noexcept { return maxChannels; }
    int getMaxSamples() const noexcept { return maxSamples; }
    size_t getNumQueued() const noexcept { return (size_t) filled.load(std::memory_order_acquire); }

    static constexpr int maxSupportedChannels = 8;

private:
    struct Slot
    {
        std::vector<std::vector<float>> samples;
        int numChannels = 0;
        int numSamples = 0;
    };

    const int maxChannels;
    const int maxSamples;
    std::array<Slot, slotCount> slots;
    std::atomic<int> free { (int) capacity };
    std::atomic<int> filled { 0 };
    alignas(64) size_t writeIndex = 0;
    alignas(64) size_t readIndex = 0;
};
} // namespace services
