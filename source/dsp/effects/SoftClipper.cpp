#include "dsp/effects/SoftClipper.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/LaneMath.h"

#include <iterator>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace effects
{
namespace
{
using zel::lanes::LaneMask;
using zel::lanes::Lanes;

bool anyLane(LaneMask mask) noexcept
{
#if defined(__SSE__)
    return _mm_movemask_ps((__m128) mask) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

/** SoftClipper::clip in every lane. Where no lane reaches the knee, the samples pass and tanh is
    not evaluated; the result is the same either way. */
inline Lanes clipLanes(Lanes x, Lanes threshold) noexcept
{
    const Lanes knee = 0.6f * threshold;
    const Lanes a = zel::lanes::absolute(x);
    Lanes y = a;
    const LaneMask bends = ~(knee > a);
    if (anyLane(bends))
    {
        const Lanes range = threshold - knee;
        const Lanes bent = zel::lanes::tanh((a - knee) * (1.0f / range)) * range + knee;
        y = bends ? bent : a;
    }
    const Lanes signedY = x > 0.0f ? y : -y;
    return threshold > 0.0f ? signedY : Lanes {};
}

/** The last numSamples (under four) of a block through the same lanes. */
template <typename Thresholds>
void clipTail(float* samples, int numSamples, Thresholds thresholdAt) noexcept
{
    Lanes x {}, threshold {};
    for (int k = 0; k < numSamples; ++k)
    {
        x[k] = samples[k];
        threshold[k] = thresholdAt(k);
    }
    const Lanes y = clipLanes(x, threshold);
    for (int k = 0; k < numSamples; ++k)
        samples[k] = y[k];
}
} // namespace

void SoftClipper::clipBlock(float* samples, int numSamples, float threshold) noexcept
{
    const Lanes t = zel::lanes::broadcast(threshold);
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        zel::lanes::store(samples + i, clipLanes(zel::lanes::load(samples + i), t));
    clipTail(samples + i, numSamples - i, [threshold](int) { return threshold; });
}

void SoftClipper::clipBlock(float* samples, const float* thresholds, int numSamples) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        zel::lanes::store(samples + i, clipLanes(zel::lanes::load(samples + i), zel::lanes::load(thresholds + i)));
    clipTail(samples + i, numSamples - i, [thresholds, i](int k) { return thresholds[i + k]; });
}

SoftClipper::SoftClipper(const juce::String& id, float lookAhead, int factor)
    : thresholdParameterId(id), lookAheadSeconds(lookAhead), oversamplingFactor(juce::jmax(1, factor))
{
}

SoftClipper::~SoftClipper() = default;

float SoftClipper::currentThresholdDb() const noexcept
{
    return thresholdParameter != nullptr ? thresholdParameter->get() : 0.0f;
}

void SoftClipper::rebuildSmoothers(int count)
{
    thresholdSmoothers.assign((size_t) juce::jmax(0, count), Smoother(currentThresholdDb()));
}

void SoftClipper::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
        thresholdParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(thresholdParameterId));
    rebuildSmoothers(2);
}

void SoftClipper::prepare(double sampleRate, int maximumBlockSize)
{
    // The stored sample rate is left alone, so that a block in a new format still prepares the leaf.
    spec.maximumBlockSize = (juce::uint32) juce::jmax(1, maximumBlockSize);
    delay.prepare((int) spec.numChannels, zel::effects::lookAheadSamples(sampleRate, lookAheadSeconds, oversamplingFactor));
}

void SoftClipper::prepareLeaf()
{
    delay.prepare((int) spec.numChannels, zel::effects::lookAheadSamples(spec.sampleRate, lookAheadSeconds, oversamplingFactor));

    if ((int) thresholdSmoothers.size() != (int) spec.numChannels)
        rebuildSmoothers((int) spec.numChannels);

    // Ramp length = whole part of fs x 0.05. The threshold starts where the parameter is: only
    // changes while playing glide.
    const float threshold = currentThresholdDb();
    for (auto& smoother : thresholdSmoothers)
    {
        smoother.reset(spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0, rampTime);
        smoother.setCurrentAndTargetValue(threshold);
    }
}

void SoftClipper::reset()
{
    delay.reset();
    const float threshold = currentThresholdDb();
    for (auto& smoother : thresholdSmoothers)
        smoother.setCurrentAndTargetValue(threshold);
}

void SoftClipper::updateParameters()
{
    const float target = currentThresholdDb();
    for (auto& smoother : thresholdSmoothers)
        smoother.setTargetValue(target);
}

void SoftClipper::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    delay.process(buffer.getArrayOfWritePointers(), numChannels, numSamples);

    const int channelsWithSmoother = juce::jmin(numChannels, (int) thresholdSmoothers.size());
    for (int c = 0; c < channelsWithSmoother; ++c)
    {
        auto& smoother = thresholdSmoothers[(size_t) c];
        float* samples = buffer.getWritePointer(c);
        int i = 0;
        if (reductionReadOut != nullptr)
        {
            // Reduction at the peak, 20 log10(|x| / |clip(x)|), at the threshold the block ends on.
            const auto peak = juce::FloatVectorOperations::findMinAndMax(samples, numSamples);
            const float x = juce::jmax(-peak.getStart(), peak.getEnd());
            const float y = clip(x, juce::Decibels::decibelsToGain(smoother.getTargetValue()));
            if (y > 0.0f && x > y)
                reductionReadOut->publish(20.0f * std::log10(x / y));
        }

        // While the threshold glides, T = 10^(dB / 20) per sample.
        while (i < numSamples && smoother.isSmoothing())
        {
            float thresholds[64];
            int n = 0;
            for (; n < (int) std::size(thresholds) && i + n < numSamples && smoother.isSmoothing(); ++n)
                thresholds[n] = juce::Decibels::decibelsToGain(smoother.getNextValue());
            clipBlock(samples + i, thresholds, n);
            i += n;
        }

        if (i < numSamples)
        {
            // Settled: one T for the rest of the block (getNextValue would return the target).
            smoother.skip(numSamples - i);
            clipBlock(samples + i, numSamples - i, juce::Decibels::decibelsToGain(smoother.getTargetValue()));
        }
    }
}
} // namespace effects
