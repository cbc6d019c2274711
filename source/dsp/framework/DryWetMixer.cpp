/*
 * Delays the dry signal through a ring buffer for each channel and blends it with the wet block
 * using two linearly ramped volumes. prepare allocates the rings, write positions, allpass
 * memories and the delayed-dry block. setWetLatency splits the delay into a whole part and an
 * allpass coefficient. A push call fills delayedDry and records how many samples it wrote, and
 * mixWetSamples then blends at most that many. The last output of each channel is kept as the
 * allpass memory, so the plain, allpass and crossfading paths continue from the previous sample.
 */
#include "dsp/framework/DryWetMixer.h"

#include <algorithm>

namespace zel::managers
{
DryWetMixer::DryWetMixer(int maximumWetLatencySamples)
    : maximumLatency(juce::jmax(0, maximumWetLatencySamples)), ringSize(juce::jmax(4, maximumLatency + 1))
{
    setWetMixProportion(1.0f);
    // Before prepare, the ramps are timed at the default rate of 44100.
    dryVolume.reset(sampleRate, 0.05);
    wetVolume.reset(sampleRate, 0.05);
}

void DryWetMixer::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const int numChannels = (int) spec.numChannels;
    // Clears the delay line, so after a prepare the dry output starts from silence.
    ring.assign((size_t) numChannels * (size_t) ringSize, 0.0f);
    positions.assign((size_t) numChannels, 0);
    allpassState.assign((size_t) numChannels, 0.0f);
    delayedDry.setSize(numChannels, juce::jmax(1, (int) spec.maximumBlockSize), false, false, true);
    pushedSamples = 0;

    // Re-targets the volumes at the current mix. The resets below then settle both volumes on
    // their targets, so no ramp follows a prepare.
    setWetMixProportion(mix);
    dryVolume.reset(sampleRate, 0.05);
    wetVolume.reset(sampleRate, 0.05);
}

void DryWetMixer::setWetMixProportion(float newWetMixProportion)
{
    // The linear rule: dry 1 - mix, wet mix.
    mix = juce::jlimit(0.0f, 1.0f, newWetMixProportion);
    dryVolume.setTargetValue(1.0f - mix);
    wetVolume.setTargetValue(mix);
}

void DryWetMixer::setWetLatency(float wetLatencySamples)
{
    // The delay is clamped to the ring, so 5000 with a ringSize of 4097 becomes 4096.
    const float delay = juce::jlimit(0.0f, (float) (ringSize - 1), wetLatencySamples);
    delayWhole = (int) std::floor(delay);
    delayFraction = delay - (float) delayWhole;

    // The Thiran allpass works best with a fraction of 0.618..1.618: borrow a whole sample. A whole
    // latency then gives alpha = 0, a plain delay of delayWhole + 1.
    if (delayFraction < 0.618f && delayWhole >= 1)
    {
        // For example, 220.3 splits into 220 and 0.3; borrowing gives 219 and 1.3, so alpha is (1
        // - 1.3) / 2.3, about -0.13. A whole 220 becomes 219 and 1.0, so alpha is 0. With
        // delayWhole 0 nothing can be borrowed, and the fraction stays below 0.618.
        delayFraction += 1.0f;
        --delayWhole;
    }
    alpha = (1.0f - delayFraction) / (1.0f + delayFraction);
}

void DryWetMixer::pushDrySamples(juce::dsp::AudioBlock<const float> drySamples) noexcept
{
    const int numChannels = juce::jmin((int) drySamples.getNumChannels(), delayedDry.getNumChannels());
    // pushedSamples limits the following mixWetSamples; samples beyond the delayedDry size are not
    // delayed.
    pushedSamples = juce::jmin((int) drySamples.getNumSamples(), delayedDry.getNumSamples());
    for (int c = 0; c < numChannels; ++c)
        delayDry(drySamples.getChannelPointer((size_t) c), delayedDry.getWritePointer(c), c, pushedSamples);
}

void DryWetMixer::pushDrySamplesBetween(juce::dsp::AudioBlock<const float> drySamples, int fromDelay, int toDelay,
                                        const float* weights) noexcept
{
    const int numChannels = juce::jmin((int) drySamples.getNumChannels(), delayedDry.getNumChannels());
    pushedSamples = juce::jmin((int) drySamples.getNumSamples(), delayedDry.getNumSamples());
    // Both delays are clamped to the ring, so each read falls within the last ringSize - 1
    // samples.
    fromDelay = juce::jlimit(0, ringSize - 1, fromDelay);
    toDelay = juce::jlimit(0, ringSize - 1, toDelay);
    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = drySamples.getChannelPointer((size_t) c);
        float* out = delayedDry.getWritePointer(c);
        float* channelRing = ring.data() + (size_t) c * (size_t) ringSize;
        int& position = positions[(size_t) c];
        for (int i = 0; i < pushedSamples; ++i)
        {
            channelRing[position] = in[i];
            // Writes before reading, so a delay of 0 returns the current input sample.
            const float from = channelRing[(position - fromDelay + ringSize) % ringSize];
            const float to = channelRing[(position - toDelay + ringSize) % ringSize];
            out[i] = from + (to - from) * weights[i];
            position = position + 1 == ringSize ? 0 : position + 1;
        }
        if (pushedSamples > 0)
            allpassState[(size_t) c] = out[pushedSamples - 1];
    }
}

void DryWetMixer::delayDry(const float* in, float* out, int channel, int numSamples) noexcept
{
    float* channelRing = ring.data() + (size_t) channel * (size_t) ringSize;
    int& position = positions[(size_t) channel];

    // A whole delay has alpha 0 after the borrow, so it takes the block-copy path below instead.
    if (delayFraction != 0.0f && alpha != 0.0f)
    {
        // y(n) = x(n - d - 1) + alpha (x(n - d) - y(n - 1)), d = delayWhole.
        float v = allpassState[(size_t) channel];
        for (int i = 0; i < numSamples; ++i)
        {
            channelRing[position] = in[i];
            // newer holds x(n - d), and older holds x(n - d - 1), one slot further back with
            // wraparound.
            const int newer = (position - delayWhole + ringSize) % ringSize;
            const int older = newer == 0 ? ringSize - 1 : newer - 1;
            v = channelRing[older] + alpha * (channelRing[newer] - v);
            out[i] = v;
            position = position + 1 == ringSize ? 0 : position + 1;
        }
        allpassState[(size_t) channel] = v;
        return;
    }

    // A plain delay: the allpass with alpha = 0 (or no delay at all).
    const int delay = delayFraction == 0.0f ? delayWhole : delayWhole + 1;
    // For example, a ringSize of 4097 and a delay of 220 give chunks of 3877. Each chunk is
    // written whole before it is read, and a longer chunk would overwrite slots it still has to
    // read.
    const int chunk = ringSize - delay; // a chunk may not overwrite what it still has to read
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = juce::jmin(chunk, numSamples - start);
        const int first = juce::jmin(count, ringSize - position);
        std::copy(in + start, in + start + first, channelRing + position);
        std::copy(in + start + first, in + start + count, channelRing);

        // The read window starts delay slots behind the write position and may wrap, hence the two
        // copies.
        const int read = (position - delay + ringSize) % ringSize;
        const int firstRead = juce::jmin(count, ringSize - read);
        std::copy(channelRing + read, channelRing + read + firstRead, out + start);
        std::copy(channelRing, channelRing + (count - firstRead), out + start + firstRead);
        position = (position + count) % ringSize;
    }
    if (numSamples > 0)
        allpassState[(size_t) channel] = out[numSamples - 1];
}

void DryWetMixer::mixWetSamples(juce::dsp::AudioBlock<float> wetSamples) noexcept
{
    const int numChannels = (int) wetSamples.getNumChannels();
    // Only as many samples as were last pushed are mixed; the rest of the wet block stays as it
    // is.
    const int numSamples = juce::jmin((int) wetSamples.getNumSamples(), pushedSamples);
    const int dryChannels = juce::jmin(numChannels, delayedDry.getNumChannels());

    if (! wetVolume.isSmoothing() && ! dryVolume.isSmoothing())
    {
        const float wet = wetVolume.getTargetValue();
        const float dry = dryVolume.getTargetValue();
        // wet x 1 + dry x 0 is the wet sample itself.
        if (wet == 1.0f && dry == 0.0f)
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            float* out = wetSamples.getChannelPointer((size_t) c);
            if (c < dryChannels)
            {
                const float* delayed = delayedDry.getReadPointer(c);
                for (int i = 0; i < numSamples; ++i)
                    out[i] = out[i] * wet + delayed[i] * dry;
            }
            else
            {
                // Channels with no delayed dry channel get only the wet gain.
                juce::FloatVectorOperations::multiply(out, wet, numSamples);
            }
        }
        return;
    }

    // While the volumes ramp, each sample takes the next step of both, on every channel.
    const bool wetRamps = wetVolume.isSmoothing();
    const bool dryRamps = dryVolume.isSmoothing();
    for (int i = 0; i < numSamples; ++i)
    {
        const float wet = wetRamps ? wetVolume.getNextValue() : wetVolume.getTargetValue();
        const float dry = dryRamps ? dryVolume.getNextValue() : dryVolume.getTargetValue();
        for (int c = 0; c < numChannels; ++c)
        {
            float& out = wetSamples.getChannelPointer((size_t) c)[i];
            out = c < dryChannels ? out * wet + delayedDry.getReadPointer(c)[i] * dry : out * wet;
        }
    }
}
} // namespace zel::managers
