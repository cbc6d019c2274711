#pragma once

#include <vector>

namespace effects
{
/** Delays a gain-reduction curve (dB, <= 0) by the look-ahead L and fades every drop in ahead of it:
    each fall of the curve is preceded by a straight ramp over L samples, so that by the time the
    delayed audio reaches a peak its full reduction is in place.

    Use per block: push(n values), process(), read(n values). A block may hold at most the block size
    given to prepare. */
class LookAheadBuffer
{
public:
    /** Sizes the ring for blocks of up to `blockSize` values (allocates) and clears it. */
    void prepare(double sampleRate, int blockSize);

    /** The look-ahead time in seconds; takes effect at the next prepare. */
    void setDelayTime(float seconds) noexcept;
    /** Back to 0 dB everywhere, as after prepare. */
    void reset() noexcept;
    /** Reads `shorterBy` samples (at most L) sooner than L, without clearing anything: for values
        that are pushed that many samples late. The fades then last L - shorterBy samples. */
    void shortenDelay(int shorterBy) noexcept;

    void push(const float* source, int numValues) noexcept;
    void process() noexcept;
    /** The values pushed L samples earlier, with the fades of all later pushes. */
    void read(float* destination, int numValues) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getDelaySamples() const noexcept { return delaySamples; }

private:
    double sampleRate = 0.0;
    int blockSize = 0;
    float delayTime = 0.0f;
    int delaySamples = 0;
    int writePosition = 0;
    int lastPushedCount = 0;
    std::vector<float> ring;
};
} // namespace effects
