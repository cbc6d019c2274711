// The vector helpers here and tanhOf pass 32-byte vectors by value but are always inlined into
// the clones below, so the calling convention GCC warns about never applies. (Templates are
// instantiated at the end of the file, so the warning is off for all of it.)
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/effects/SoftClipper.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/LaneMath.h"

#include <cstring>
#include <iterator>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace effects
{
namespace
{
using zel::lanes::Wide; // eight samples of one channel
using zel::lanes::WideMask;
constexpr int wideCount = 8;

[[gnu::always_inline]] inline bool anyLane(const WideMask& mask) noexcept
{
    const zel::lanes::LaneMask halves = __builtin_shufflevector(mask, mask, 0, 1, 2, 3) | __builtin_shufflevector(mask, mask, 4, 5, 6, 7);
#if defined(__SSE__)
    return _mm_movemask_ps((__m128) halves) != 0;
#else
    return (halves[0] | halves[1] | halves[2] | halves[3]) != 0;
#endif
}

/** SoftClipper::clip in every lane. Where no lane reaches the knee, the samples pass and tanh is
    not evaluated; the result is the same either way. */
[[gnu::always_inline]] inline Wide clipLanes(const Wide& x, const Wide& threshold) noexcept
{
    const Wide knee = 0.6f * threshold;
    const Wide a = (Wide) ((WideMask) x & 0x7fffffff);
    Wide y = a;
    const WideMask bends = ~(knee > a);
    if (anyLane(bends))
    {
        const Wide range = threshold - knee;
        const Wide bent = zel::lanes::tanhOf((a - knee) * (1.0f / range)) * range + knee;
        y = bends ? bent : a;
    }
    const Wide signedY = x > 0.0f ? y : -y;
    return threshold > 0.0f ? signedY : Wide {};
}

/** The thresholds of samples from .. from + count - 1 (count up to eight): from the array, or the
    one threshold when there is no array. */
[[gnu::always_inline]] inline Wide thresholdsAt(const float* thresholds, float threshold, int from, int count) noexcept
{
    if (thresholds == nullptr)
        return Wide {} + threshold;
    float t[wideCount] {};
    std::memcpy(t, thresholds + from, sizeof(float) * (size_t) count);
    Wide lanes;
    std::memcpy(&lanes, t, sizeof(lanes));
    return lanes;
}

/** clipLanes over a block, eight samples at a time; the last few go through the same lanes, so
    that no sample's result depends on where the block ends. (No lambda here: in GCC's clones of a
    function, a Debug build with UBSan found a lambda's captures through a null pointer.) */
ZEL_WIDE_CLONES void clipAll(float* samples, int numSamples, const float* thresholds, float threshold) noexcept
{
    int i = 0;
    for (; i + wideCount <= numSamples; i += wideCount)
    {
        Wide x;
        std::memcpy(&x, samples + i, sizeof(x));
        const Wide y = clipLanes(x, thresholdsAt(thresholds, threshold, i, wideCount));
        std::memcpy(samples + i, &y, sizeof(y));
    }
    if (const int rest = numSamples - i; rest > 0)
    {
        float x[wideCount] {};
        std::memcpy(x, samples + i, sizeof(float) * (size_t) rest);
        Wide lanes;
        std::memcpy(&lanes, x, sizeof(lanes));
        const Wide y = clipLanes(lanes, thresholdsAt(thresholds, threshold, i, rest));
        std::memcpy(samples + i, &y, sizeof(float) * (size_t) rest);
    }
}
} // namespace

void SoftClipper::clipBlock(float* samples, int numSamples, float threshold) noexcept
{
    clipAll(samples, numSamples, nullptr, threshold);
}

void SoftClipper::clipBlock(float* samples, const float* thresholds, int numSamples) noexcept
{
    clipAll(samples, numSamples, thresholds, 0.0f);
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
