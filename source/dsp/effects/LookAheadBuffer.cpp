/*
 * Keeps a ring of block size plus L gain values in dB. Each block is pushed after the newest
 * values. process then walks back from the newest value and pulls older values down onto straight
 * ramps that lead into each drop. read returns values from L samples behind the block just pushed.
 * Per block the calls must come in the order push, process, read, because process and read both
 * use the count of the last push.
 */
#include "dsp/effects/LookAheadBuffer.h"

#include "dsp/framework/Dsp.h"

#include <algorithm>

namespace effects
{
void LookAheadBuffer::prepare(double sampleRateToUse, int blockSizeToUse)
{
    sampleRate = sampleRateToUse;
    blockSize = std::max(0, blockSizeToUse);
    delaySamples = zel::effects::lookAheadSamples(sampleRate, delayTime);
    // Room for one block plus L older values, so a read L behind the newest block never meets
    // values this block overwrote.
    ring.assign((size_t) (blockSize + delaySamples), 0.0f);
    writePosition = 0;
    lastPushedCount = 0;
}

void LookAheadBuffer::reset() noexcept
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    writePosition = 0;
    lastPushedCount = 0;
}

void LookAheadBuffer::shortenDelay(int shorterBy) noexcept
{
    // Recomputed from the time, so repeated calls do not add up; the ring keeps the size prepare
    // gave it.
    const int full = zel::effects::lookAheadSamples(sampleRate, delayTime);
    delaySamples = std::max(0, full - std::max(0, shorterBy));
}

void LookAheadBuffer::setDelayTime(float seconds) noexcept
{
    delayTime = std::max(0.0f, seconds);
}

void LookAheadBuffer::push(const float* source, int numValues) noexcept
{
    const int size = (int) ring.size();
    if (size == 0 || numValues <= 0)
        return;
    // A push longer than the ring keeps only its first size values.
    numValues = std::min(numValues, size);

    const int start = (writePosition % size + size) % size;
    const int first = std::min(numValues, size - start);
    std::copy(source, source + first, ring.begin() + start);
    std::copy(source + first, source + numValues, ring.begin());
    writePosition = (writePosition + numValues) % size;
    lastPushedCount = numValues;
}

void LookAheadBuffer::process() noexcept
{
    const int size = (int) ring.size();
    if (size == 0 || delaySamples == 0)
        return;

    float* values = ring.data();
    const float length = (float) delaySamples;
    auto previous = [size](int i) { return i == 0 ? size - 1 : i - 1; };

    int index = writePosition == 0 ? size - 1 : writePosition - 1;
    float next = 0.0f;
    float step = 0.0f;

    // Newest first: a value above the running ramp is pulled down onto it; a value at or below it
    // starts a new ramp that climbs back to 0 dB over L samples.
    for (int i = 0; i < lastPushedCount; ++i)
    {
        const float s = values[index];
        if (s > next)
        {
            values[index] = next;
        }
        else
        {
            next = s;
            // Example: with L = 4 and a newest value of -8, the step is 2, so the next older
            // values are held to at most -6, -4, -2 and 0.
            step = -s / length;
        }
        next += step;
        index = previous(index);
    }

    // Carry the last ramp into the values pushed before this block (at most L of them).
    for (int i = 0; i < delaySamples && values[index] > next; ++i)
    {
        values[index] = next;
        next += step;
        index = previous(index);
    }
}

void LookAheadBuffer::read(float* destination, int numValues) const noexcept
{
    const int size = (int) ring.size();
    if (size == 0 || numValues <= 0)
        return;
    numValues = std::min(numValues, size);

    // Starts L values before the first value of the last push; the modulo can go negative, hence
    // the correction.
    int start = (writePosition - lastPushedCount - delaySamples) % size;
    if (start < 0)
        start += size;
    const int first = std::min(numValues, size - start);
    std::copy(ring.begin() + start, ring.begin() + start + first, destination);
    std::copy(ring.begin(), ring.begin() + (numValues - first), destination + first);
}
} // namespace effects
