#include "dsp/effects/Limiter.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/VectorMath.h"

#include <cmath>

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

void Limiter::GainComputer::updateCoefficients() noexcept
{
    // c = 1 - exp(-1 / (fs * t)); a time of 0 (or no rate yet) follows at once.
    auto coefficient = [this](float seconds)
    {
        const float samples = (float) sampleRate * seconds;
        return samples > 0.0f ? 1.0f - std::exp(-1.0f / samples) : 1.0f;
    };
    attackCoefficient = coefficient(attackTime);
    releaseCoefficient = coefficient(releaseTime);
}

void Limiter::GainComputer::process(const float* levels, float* reductions, int numSamples) noexcept
{
    // Below this level the overshoot is certainly <= 0 and the log can be skipped (the margin of
    // 0.01 dB is far above log10f's rounding, so the result is the same as always taking it).
    const float noOvershootBelow = juce::Decibels::decibelsToGain(threshold - 0.01f, -1000.0f);

    if (state == 0.0f
        && juce::FloatVectorOperations::findMaximum(levels, numSamples) <= noOvershootBelow)
    {
        juce::FloatVectorOperations::clear(reductions, numSamples);
        return;
    }

    // The logs for a stretch of levels go in one call, ahead of the one-pole that follows them.
    constexpr int stretch = 256;
    float logs[stretch];
    float s = state;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = juce::jmin(stretch, numSamples - start);
        zel::vector_math::log10(levels + start, logs, count);
        for (int i = 0; i < count; ++i)
        {
            float target = 0.0f;
            if (levels[start + i] > noOvershootBelow)
            {
                const float overshoot = 20.0f * logs[i] - threshold;
                target = overshoot > 0.0f ? overshoot * slope : 0.0f;
            }
            const float difference = target - s;
            s += difference * (difference < 0.0f ? attackCoefficient : releaseCoefficient);
            reductions[start + i] = s;
        }
    }
    state = s;
}

void Limiter::initialiseLeaf(juce::AudioProcessor&)
{
    if (paramsService != nullptr)
        thresholdParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(thresholdParameterId));

    lookAhead.setDelayTime(std::max(0.0f, lookAheadSeconds));
    if (lookAhead.getSampleRate() > 0.0)
        lookAhead.prepare(lookAhead.getSampleRate(), lookAhead.getBlockSize());

    gainComputer.attackTime = attackTimeMs / 1000.0f;
    gainComputer.releaseTime = releaseTimeMs / 1000.0f;
    gainComputer.slope = 1.0f / ratio - 1.0f;
    gainComputer.updateCoefficients();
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

    lookAhead.setDelayTime(std::max(0.0f, lookAheadSeconds));
    lookAhead.prepare(sampleRate, blockSize);

    gainComputer.sampleRate = sampleRate;
    gainComputer.updateCoefficients();
    gainComputer.state = 0.0f; // the delayed audio and the curve start from silence too

    delay.prepare(numChannels, zel::effects::lookAheadSamples(sampleRate, lookAheadSeconds));
    outputDelay.prepare(numChannels, outputDelaySamples);

    truePeakHistory.assign((size_t) maximumTruePeakChannels * 2 * truePeakHalfLength, 0.0f);
    truePeakScratch.assign((size_t) (blockSize + 2 * truePeakHalfLength), 0.0f);
    truePeakSums.assign((size_t) blockSize, 0.0f);
    lastTruePeak = 0.0f;
    lookAhead.shortenDelay(activePhases > 1 ? truePeakHalfLength : 0);
}

void Limiter::setTruePeak(bool on) noexcept
{
    const int phases = on ? kernelPhases : detectionFactor;
    if (on == truePeak && phases == activePhases)
        return;
    truePeak = on;
    activePhases = phases;
    // The interpolating detector's output lags by D samples: the curve is read D samples sooner.
    lookAhead.shortenDelay(activePhases > 1 ? truePeakHalfLength : 0);
}

void Limiter::reset()
{
    delay.reset();
    outputDelay.reset();
    lookAhead.reset();
    gainComputer.state = 0.0f;
    std::fill(truePeakHistory.begin(), truePeakHistory.end(), 0.0f);
    lastTruePeak = 0.0f;
    updateParameters();
}

void Limiter::updateParameters()
{
    if (thresholdParameter != nullptr)
        gainComputer.threshold = thresholdParameter->get();
    setTruePeak(truePeakParameter != nullptr && truePeakParameter->get());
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
        float* sum = truePeakSums.data();
        const int stride = kernelPhases / activePhases;
        for (int p = stride; p < kernelPhases; p += stride)
        {
            const float* h = truePeakKernels.data() + (size_t) (p - 1) * taps;
            std::fill(sum, sum + numSamples, 0.0f);
            for (int j = 0; j < taps; ++j)
            {
                const float tap = h[j];
                const float* x = extended + 2 * d - j;
                for (int i = 0; i < numSamples; ++i)
                    sum[i] += tap * x[i];
            }
            for (int i = 0; i < numSamples; ++i)
                level[i] = juce::jmax(level[i], std::abs(sum[i]));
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
    const int chunk = juce::jmin(scratch.getNumSamples(), lookAhead.getBlockSize());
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
    float* curve = scratch.getWritePointer(1);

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
            FVO::abs(curve, channels[c], numSamples);
            FVO::max(level, level, curve, numSamples);
        }
    }
    keepTruePeakHistory(channels, numChannels, numSamples);

    gainComputer.process(level, curve, numSamples);

    delay.process(channels, numChannels, numSamples);

    lookAhead.push(curve, numSamples);
    lookAhead.process();
    lookAhead.read(curve, numSamples);

    // g = 10^(dB / 20), 0 below -100 dB; 0 dB is exactly 1, so a block without reduction leaves
    // the audio as it is.
    bool unity = true;
    for (int i = 0; i < numSamples; ++i)
        unity = unity && curve[i] == 0.0f;
    if (reductionReadOut != nullptr)
        reductionReadOut->publish(unity ? 0.0f : -FVO::findMinimum(curve, numSamples));

    if (! unity)
    {
        zel::vector_math::decibelsToGain(curve, curve, numSamples);
        for (int c = 0; c < numChannels; ++c)
            FVO::multiply(channels[c], curve, numSamples);
    }

    // In step with a sibling path that takes longer (the oversampled soft clipper).
    outputDelay.process(channels, numChannels, numSamples);
}
} // namespace effects
