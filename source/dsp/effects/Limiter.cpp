// The interpolator's loop keeps 32-byte vectors inside one function (never passed to a call), so
// the calling convention GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/effects/Limiter.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/LaneMath.h"

#include <cmath>
#include <cstring>

namespace effects
{
Limiter::Limiter(const juce::String& id, float lookAheadTime, int factor)
    : thresholdParameterId(id), lookAheadSeconds(lookAheadTime), detectionFactor(juce::jmax(1, factor)),
      kernelPhases(juce::jmax(4, detectionFactor)), activePhases(detectionFactor)
{
    // Phase p of the interpolator estimates x at D - p / P samples before the newest one (P the
    // kernel's phases): h_p[j] = sinc(j - D + p / P) w(j - D + p / P), j = 0..2D, with a Kaiser
    // window (beta 8) reaching zero one sample past the ends, each phase scaled to a gain of 1 at
    // DC.
    constexpr int d = truePeakHalfLength;
    const double beta = 8.0;
    auto kaiser = [beta](double u)
    {
        return juce::dsp::SpecialFunctions::besselI0(beta * std::sqrt(juce::jmax(0.0, 1.0 - u * u)))
               / juce::dsp::SpecialFunctions::besselI0(beta);
    };
    for (int p = 1; p < kernelPhases; ++p)
    {
        double sum = 0.0;
        const size_t first = truePeakKernels.size();
        for (int j = 0; j <= 2 * d; ++j)
        {
            const double t = j - d + (double) p / kernelPhases;
            const double sinc = std::sin(juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
            const double value = sinc * kaiser(t / (d + 1));
            truePeakKernels.push_back((float) value);
            sum += value;
        }
        for (size_t k = first; k < truePeakKernels.size(); ++k)
            truePeakKernels[k] = (float) (truePeakKernels[k] / sum);
    }
}

Limiter::~Limiter() = default;

float Limiter::currentThresholdDb() const noexcept
{
    return thresholdParameter != nullptr ? thresholdParameter->get() : 0.0f;
}

void Limiter::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
        thresholdParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(thresholdParameterId));
    threshold.setCurrentAndTargetValue(juce::Decibels::decibelsToGain(currentThresholdDb(), -200.0f));
}

void Limiter::prepare(double sampleRate, int maximumBlockSize)
{
    // The stored sample rate is left alone, so that a block in a new format still prepares the leaf.
    spec.maximumBlockSize = (juce::uint32) juce::jmax(1, maximumBlockSize);
    prepareFor(sampleRate, juce::jmax(1, maximumBlockSize), (int) spec.numChannels);
}

void Limiter::prepareLeaf()
{
    const int blockSize = scratch.getNumSamples() > 0 ? scratch.getNumSamples() : (int) spec.maximumBlockSize;
    prepareFor(spec.sampleRate, juce::jmax(1, blockSize), (int) spec.numChannels);
}

void Limiter::prepareFor(double sampleRate, int blockSize, int numChannels)
{
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize(2, blockSize);

    lookAheadLength = zel::effects::lookAheadSamples(sampleRate, lookAheadSeconds);
    delay.prepare(numChannels, lookAheadLength);
    outputDelay.prepare(numChannels, outputDelaySamples);

    // Room for the longest lead (the detector on the samples alone): the smallest target over
    // 2L + 1 samples, the average over L + 1.
    segment.assign((size_t) (2 * lookAheadLength + 2), 1.0f);
    suffix.assign(segment.size() + 1, 1.0f);
    bounds.assign((size_t) juce::jmax(1, lookAheadLength), 1.0f);
    released.assign((size_t) (lookAheadLength + 1), 1.0f);

    // c = 1 - exp(-1 / (fs t)); no rate yet follows at once.
    const double samples = sampleRate * releaseSeconds;
    releaseCoefficient = samples > 0.0 ? (float) (1.0 - std::exp(-1.0 / samples)) : 1.0f;

    // The threshold starts where the parameter is: only changes while playing glide.
    threshold.reset(sampleRate > 0.0 ? sampleRate : 44100.0, thresholdGlideSeconds);
    threshold.setCurrentAndTargetValue(juce::Decibels::decibelsToGain(currentThresholdDb(), -200.0f));

    truePeakHistory.assign((size_t) maximumTruePeakChannels * 2 * truePeakHalfLength, 0.0f);
    truePeakScratch.assign((size_t) (blockSize + 2 * truePeakHalfLength), 0.0f);
    lastTruePeak = 0.0f;
    setLead(lookAheadLength - (activePhases > 1 ? truePeakHalfLength : 0));
}

void Limiter::setLead(int newLead) noexcept
{
    lead = juce::jlimit(0, juce::jmax(0, lookAheadLength), newLead);
    average = lead + 1;
    window = juce::jmin((int) segment.size(), 2 * lead + 1);
    window = juce::jmax(window, average);
    clearCurve();
}

void Limiter::clearCurve() noexcept
{
    std::fill(segment.begin(), segment.end(), 1.0f);
    std::fill(suffix.begin(), suffix.end(), 1.0f);
    std::fill(bounds.begin(), bounds.end(), 1.0f);
    std::fill(released.begin(), released.end(), 1.0f);
    segmentPosition = 0;
    prefix = 1.0f;
    curveClean = true;
    boundPosition = 0;
    releasedPosition = 0;
    releasedSum = (double) average;
    releasedGain = 1.0f;
    sampleNumber = 0;
    unitySince = 0;
}

void Limiter::setTruePeak(bool on) noexcept
{
    const int phases = on ? kernelPhases : detectionFactor;
    if (on == truePeak && phases == activePhases)
        return;
    truePeak = on;
    activePhases = phases;
    // The interpolating detector's output lags by D samples: the curve has D samples less to fade in.
    if (! segment.empty())
        setLead(lookAheadLength - (activePhases > 1 ? truePeakHalfLength : 0));
}

void Limiter::reset()
{
    delay.reset();
    outputDelay.reset();
    std::fill(truePeakHistory.begin(), truePeakHistory.end(), 0.0f);
    lastTruePeak = 0.0f;
    updateParameters();
    threshold.setCurrentAndTargetValue(threshold.getTargetValue());
    clearCurve();
}

void Limiter::updateParameters()
{
    if (thresholdParameter != nullptr)
        threshold.setTargetValue(juce::Decibels::decibelsToGain(thresholdParameter->get(), -200.0f));
    setTruePeak(truePeakParameter != nullptr && truePeakParameter->get());
}

bool Limiter::computeGains(float* levels, int numSamples) noexcept
{
    if (segment.empty() || released.empty() || bounds.empty())
        return false;

    // Nothing above a threshold that holds still, and nothing of an earlier reduction left in the
    // curve: every gain is 1, and the curve's memory holds nothing else.
    if (! threshold.isSmoothing() && releasedGain == 1.0f && releasedSum == (double) average
        && sampleNumber - unitySince >= (long long) (window + average)
        && juce::FloatVectorOperations::findMaximum(levels, numSamples) <= threshold.getTargetValue())
    {
        if (! curveClean)
        {
            std::fill(segment.begin(), segment.begin() + window, 1.0f);
            std::fill(suffix.begin(), suffix.begin() + window + 1, 1.0f);
            curveClean = true;
        }
        sampleNumber += numSamples;
        segmentPosition = (int) ((segmentPosition + (long long) numSamples) % window);
        prefix = 1.0f;
        releasedPosition = (int) ((releasedPosition + (long long) numSamples) % average);
        if (lead > 0)
            boundPosition = (int) ((boundPosition + (long long) numSamples) % lead);
        return false;
    }
    curveClean = false;

    // The targets first, for the whole chunk (t = T / v above T, else 1), in place of the levels.
    if (threshold.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float ceiling = threshold.getNextValue();
            levels[i] = levels[i] > ceiling ? ceiling / levels[i] : 1.0f;
        }
    }
    else
    {
        const float ceiling = threshold.getTargetValue();
        for (int i = 0; i < numSamples; ++i)
            levels[i] = levels[i] > ceiling ? ceiling / juce::jmax(levels[i], ceiling) : 1.0f;
    }
    for (int i = numSamples; --i >= 0;)
        if (levels[i] < 1.0f)
        {
            unitySince = sampleNumber + i + 1;
            break;
        }

    // Then sample by sample, in runs that end where a segment or a ring ends, so that nothing
    // here depends on where a block ends.
    const double inverseAverage = 1.0 / (double) average;
    const float c = releaseCoefficient, keep = 1.0f - releaseCoefficient;
    float smallest = 1.0f;
    float r = releasedGain;
    double sum = releasedSum;
    float low = prefix;
    const int boundSize = juce::jmax(1, lead);
    for (int i = 0; i < numSamples;)
    {
        const int run = juce::jmin(numSamples - i, window - segmentPosition, average - releasedPosition,
                                   boundSize - boundPosition);
        float* const level = levels + i;
        float* const seg = segment.data() + segmentPosition;
        const float* const after = suffix.data() + segmentPosition + 1;
        float* const ring = released.data() + releasedPosition;
        float* const bound = bounds.data() + boundPosition;
        for (int k = 0; k < run; ++k)
        {
            const float target = level[k];
            seg[k] = target;
            low = juce::jmin(low, target);
            const float held = juce::jmin(low, after[k]);

            // Falls at once (the average makes the ramp), rises with the release and lands on
            // the held value once within 1e-6 of it. (When it falls, r (1 - c) + held c is at
            // least the held value, so the one comparison covers both.)
            const float rising = r * keep + held * c;
            r = rising > held - 1.0e-6f ? held : rising;

            sum += (double) r - (double) ring[k];
            ring[k] = r;

            // The average never exceeds the target of the sample it is applied to; the bound
            // only takes away rounding.
            float limit = target;
            if (lead > 0)
            {
                limit = bound[k];
                bound[k] = target;
            }
            const float gain = juce::jmin((float) (sum * inverseAverage), limit);
            level[k] = gain;
            smallest = juce::jmin(smallest, gain);
        }
        i += run;
        sampleNumber += run;
        segmentPosition += run;
        releasedPosition += run;
        boundPosition += run;

        if (segmentPosition == window)
        {
            // A segment is full: its smallest from each position on, for the next one.
            float tail = 1.0f;
            for (int k = window; --k >= 0;)
            {
                tail = juce::jmin(tail, segment[(size_t) k]);
                suffix[(size_t) k] = tail;
            }
            suffix[(size_t) window] = 1.0f;
            segmentPosition = 0;
            low = 1.0f;
        }
        if (releasedPosition == average)
        {
            // Once a lap, the sum again exactly, so rounding never builds up.
            double exact = 0.0;
            for (int k = 0; k < average; ++k)
                exact += (double) released[(size_t) k];
            sum = exact;
            releasedPosition = 0;
        }
        if (boundPosition == boundSize)
            boundPosition = 0;
    }
    prefix = low;
    releasedGain = r;
    releasedSum = sum;

    return smallest != 1.0f;
}

void Limiter::keepTruePeakHistory(float* const* channels, int numChannels, int numSamples) noexcept
{
    constexpr int span = 2 * truePeakHalfLength;
    for (int c = 0; c < juce::jmin(numChannels, maximumTruePeakChannels); ++c)
    {
        float* history = truePeakHistory.data() + (size_t) c * span;
        if (numSamples >= span)
        {
            std::copy(channels[c] + numSamples - span, channels[c] + numSamples, history);
        }
        else
        {
            std::copy(history + numSamples, history + span, history);
            std::copy(channels[c], channels[c] + numSamples, history + span - numSamples);
        }
    }
}

namespace
{
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
// Also compiled for AVX2 (eight samples in one register; no FMA, so both give the same values).
__attribute__((target_clones("avx2", "default")))
#endif
/** One phase of the interpolator over a chunk: v[i] = sum of h[j] x[i - j] (x[0] the chunk's first
    sample, with the history before it), summed over the taps in order, eight samples at a time in
    one register; the largest of level[i] and |v[i]| goes to level[i]. */
void interpolatePhase(const float* h, int taps, const float* x, float* level, int numSamples) noexcept
{
    using zel::lanes::Wide;
    using zel::lanes::WideMask;
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        Wide sum {};
        for (int j = 0; j < taps; ++j)
        {
            Wide in;
            std::memcpy(&in, x + i - j, sizeof(Wide));
            sum += h[j] * in;
        }
        Wide soFar;
        std::memcpy(&soFar, level + i, sizeof(Wide));
        const Wide magnitude = (Wide) ((WideMask) sum & 0x7fffffff);
        soFar = soFar < magnitude ? magnitude : soFar;
        std::memcpy(level + i, &soFar, sizeof(Wide));
    }
    for (; i < numSamples; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j)
            sum += h[j] * x[i - j];
        level[i] = juce::jmax(level[i], std::abs(sum));
    }
}
} // namespace

void Limiter::detectTruePeaks(float* const* channels, int numChannels, int numSamples, float* level) noexcept
{
    constexpr int d = truePeakHalfLength;
    constexpr int taps = 2 * d + 1;
    juce::FloatVectorOperations::clear(level, numSamples);
    float* extended = truePeakScratch.data();
    for (int c = 0; c < juce::jmin(numChannels, maximumTruePeakChannels); ++c)
    {
        // [the last 2D samples | this chunk]: sample i of the chunk is extended[i + 2D].
        const float* history = truePeakHistory.data() + (size_t) c * 2 * d;
        std::copy(history, history + 2 * d, extended);
        std::copy(channels[c], channels[c] + numSamples, extended + 2 * d);
        // The samples themselves, then each phase between them, a tap at a time over the whole
        // chunk (so that the products run side by side in vector registers).
        for (int i = 0; i < numSamples; ++i)
            level[i] = juce::jmax(level[i], std::abs(extended[i + d]));
        const int stride = kernelPhases / activePhases;
        for (int p = stride; p < kernelPhases; p += stride)
        {
            const float* h = truePeakKernels.data() + (size_t) (p - 1) * taps;
            interpolatePhase(h, taps, extended + 2 * d, level, numSamples);
        }
    }

    // Each stretch counts for the samples at both of its ends.
    float previous = lastTruePeak;
    for (int i = 0; i < numSamples; ++i)
    {
        const float stretch = level[i];
        level[i] = juce::jmax(stretch, previous);
        previous = stretch;
    }
    lastTruePeak = previous;
}

void Limiter::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    const int chunk = scratch.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || chunk <= 0)
        return;

    // Blocks longer than the prepared size run in pieces; the result is the same.
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int start = 0; start < numSamples; start += chunk)
    {
        float* pointers[32];
        const int channelsInChunk = juce::jmin(numChannels, (int) std::size(pointers));
        for (int c = 0; c < channelsInChunk; ++c)
            pointers[c] = channels[c] + start;
        processChunk(pointers, channelsInChunk, juce::jmin(chunk, numSamples - start));
    }
}

void Limiter::processChunk(float* const* channels, int numChannels, int numSamples) noexcept
{
    using FVO = juce::FloatVectorOperations;
    float* level = scratch.getWritePointer(0);
    float* spare = scratch.getWritePointer(1);

    if (isActive())
    {
        // Linked side chain: the louder channel at each sample, or between samples.
        if (activePhases > 1)
        {
            detectTruePeaks(channels, numChannels, numSamples, level);
        }
        else
        {
            FVO::abs(level, channels[0], numSamples);
            for (int c = 1; c < numChannels; ++c)
            {
                FVO::abs(spare, channels[c], numSamples);
                FVO::max(level, level, spare, numSamples);
            }
        }
    }
    keepTruePeakHistory(channels, numChannels, numSamples);

    delay.process(channels, numChannels, numSamples);

    // A gain of exactly 1 leaves the audio as it is.
    if (isActive() && computeGains(level, numSamples))
    {
        if (reductionReadOut != nullptr)
            reductionReadOut->publish(-juce::Decibels::gainToDecibels(FVO::findMinimum(level, numSamples), -200.0f));
        for (int c = 0; c < numChannels; ++c)
            FVO::multiply(channels[c], level, numSamples);
    }

    // In step with a sibling path that takes longer (the oversampled soft clipper).
    outputDelay.process(channels, numChannels, numSamples);
}
} // namespace effects
