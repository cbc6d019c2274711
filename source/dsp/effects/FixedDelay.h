#pragma once

#include <vector>

namespace effects
{
/** A whole-sample delay of fixed length, run in place one block at a time.

    The output is sample for sample that of a juce::dsp::DelayLine without interpolation set to the
    same delay, but each channel keeps only the last `delay` samples in a ring and a block is moved with
    range swaps and one rotation instead of two modulo operations per sample. */
class FixedDelay
{
public:
    /** Allocates one ring of `delaySamples` per channel, cleared. Not for the audio thread. */
    void prepare(int numChannels, int delaySamples);

    /** Clears the delayed samples. */
    void reset() noexcept;

    /** Delays the first `numSamples` samples of `numChannels` channels in place. Channels beyond
        the prepared ones pass unchanged. */
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

    int getDelay() const noexcept { return delay; }
    int getNumChannels() const noexcept { return numRings; }

private:
    std::vector<float> rings; // numRings x delay, channel after channel
    int numRings = 0;
    int delay = 0;
    int position = 0; // the oldest sample of every ring
};
} // namespace effects
