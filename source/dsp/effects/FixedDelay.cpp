#include "dsp/effects/FixedDelay.h"

#include <algorithm>

namespace effects
{
void FixedDelay::prepare(int numChannels, int delaySamples)
{
    numRings = std::max(0, numChannels);
    delay = std::max(0, delaySamples);
    rings.assign((size_t) numRings * (size_t) delay, 0.0f);
    position = 0;
}

void FixedDelay::reset() noexcept
{
    std::fill(rings.begin(), rings.end(), 0.0f);
    position = 0;
}

void FixedDelay::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    if (delay == 0 || numSamples <= 0)
        return;

    const int channelsToRun = std::min(numChannels, numRings);
    // The ring holds the last `delay` inputs, oldest at `position`.
    const int untilWrap = delay - position;

    for (int c = 0; c < channelsToRun; ++c)
    {
        float* samples = channels[c];
        float* ring = rings.data() + (size_t) c * (size_t) delay;

        if (numSamples <= delay)
        {
            // Out come the n oldest, in go the n newest, in the same slots.
            const int first = std::min(numSamples, untilWrap);
            std::swap_ranges(samples, samples + first, ring + position);
            std::swap_ranges(samples + first, samples + numSamples, ring);
        }
        else
        {
            // The block's last `delay` samples trade places with the ring, then the block turns
            // so that the ring's old contents lead: [old ring | block without its tail].
            float* tail = samples + numSamples - delay;
            std::swap_ranges(tail, tail + untilWrap, ring + position);
            std::swap_ranges(tail + untilWrap, samples + numSamples, ring);
            std::rotate(samples, tail, samples + numSamples);
        }
    }

    if (numSamples <= delay)
        position = (position + numSamples) % delay;
}
} // namespace effects
