#pragma once

#include "dsp/effects/FixedDelay.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/LevelReadOut.h"

#include <memory>
#include <vector>

namespace effects
{
/** Look-ahead peak limiter on the "Threshold" parameter: one gain for all channels, applied to the
    audio delayed by the look-ahead L, so that no sample leaves above the threshold.

    Per sample, the detector's level v gives a target gain t = min(1, T / v). The gain curve is
    the smallest t of the last E + 1 + H samples (E the look-ahead the detector leaves, H a hold as
    long), released towards 1 by a one-pole of releaseSeconds, then averaged over E + 1 samples:
    every reduction fades in over the look-ahead as a smooth ramp, is held while the peaks come
    at least every E + 1 + H samples (a low tone's cycles, so its gain does not ripple), and never
    lets a sample through above its target. Everything runs per sample, so the curve does not
    depend on how the audio is cut into blocks. */
class Limiter : public zel::effects::Dsp
{
public:
    /** oversamplingFactor: how many times the host's rate the detector looks at the signal (the
        values between samples interpolated); with "True Peak" on, at least four times. The gain
        is applied at the host's rate, so the sample peak stays at the threshold. */
    Limiter(const juce::String& thresholdParameterId, float lookAheadSeconds, int oversamplingFactor = 1);

    /** Delays the output by this many more samples (takes effect at the next prepare). */
    void setOutputDelay(int samples) noexcept { outputDelaySamples = juce::jmax(0, samples); }
    /** A limiter that acts only with "True Peak" on and is a plain delay of the look-ahead
        otherwise: the ceiling behind the soft clipper. */
    void setActiveOnlyWithTruePeak(bool onlyWithTruePeak) noexcept { activeOnlyWithTruePeak = onlyWithTruePeak; }
    ~Limiter() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepareLeaf() override;
    void reset() override;

    /** The audio delay in samples (the look-ahead L at the prepared rate). */
    int getDelaySamples() const noexcept { return delay.getDelay(); }

    /** The switch that makes the detector see the peaks between samples. */
    void setTruePeakParameter(juce::AudioParameterBool* parameter) noexcept { truePeakParameter = parameter; }
    bool isTruePeak() const noexcept { return truePeak; }
    /** How many values per sample the detector looks at now (1: the samples alone). */
    int getDetectorPhases() const noexcept { return activePhases; }

    /** Where the largest gain reduction of each block goes (in dB, positive), for the editor's meter. */
    void setReductionReadOut(std::shared_ptr<zel::effects::LevelReadOut> readOut) noexcept { reductionReadOut = std::move(readOut); }

    /** Half the true-peak interpolator's length: the detector runs this many samples late, and
        the gain curve has as many samples less to fade in. */
    static constexpr int truePeakHalfLength = 16;
    /** The release's time constant. */
    static constexpr double releaseSeconds = 0.02;
    /** How long a change of the threshold glides. */
    static constexpr double thresholdGlideSeconds = 0.05;

private:
    void prepareFor(double sampleRate, int blockSize, int numChannels);
    /** Look-ahead the curve has (L less the detector's lag) and the lengths that follow from it. */
    void setLead(int lead) noexcept;
    /** Curve back to unity everywhere. */
    void clearCurve() noexcept;
    void processChunk(float* const* channels, int numChannels, int numSamples) noexcept;
    /** The gain curve for a chunk from the side-chain levels (in place). Returns false when every
        gain is exactly 1. */
    bool computeGains(float* levels, int numSamples) noexcept;
    /** level[i] = the largest |x| of the channels from sample i - D - 1 to sample i - D + 1,
        the values between samples found by a windowed-sinc interpolator: the peak of the stretch
        on either side of sample i - D. */
    void detectTruePeaks(float* const* channels, int numChannels, int numSamples, float* level) noexcept;
    void keepTruePeakHistory(float* const* channels, int numChannels, int numSamples) noexcept;
    void setTruePeak(bool on) noexcept;
    float currentThresholdDb() const noexcept;
    bool isActive() const noexcept { return ! activeOnlyWithTruePeak || truePeak; }

    FixedDelay delay;
    juce::AudioBuffer<float> scratch; // 0: side-chain level, then gain; 1: spare
    juce::String thresholdParameterId;
    juce::AudioParameterFloat* thresholdParameter = nullptr;
    float lookAheadSeconds;
    bool activeOnlyWithTruePeak = false;

    // The threshold, linear, gliding multiplicatively (linearly in dB).
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> threshold;

    // The gain curve. Rings are sized for the longest lead at the prepared rate.
    int lookAheadLength = 0;  // L
    int lead = 0;             // E: L less the detector's lag
    int window = 1;           // E + 1 + H: the span of the smallest target
    int average = 1;          // E + 1: the span of the average
    // The smallest target of the last `window` samples, with the samples cut into segments of
    // `window`: the smallest of the finished segment from each position to its end (`suffix`,
    // computed once the segment is full) and of the current segment so far (`prefix`) together
    // cover the window. A few operations a sample, whatever the targets do.
    std::vector<float> segment;      // the current segment's targets
    std::vector<float> suffix;       // the finished segment's smallest from i on; [window] = 1
    int segmentPosition = 0;
    float prefix = 1.0f;
    bool curveClean = true;          // segment and suffix hold nothing but 1
    std::vector<float> bounds;       // ring of the last `lead` targets (the exact bound)
    int boundPosition = 0;
    std::vector<float> released;     // ring of the last `average` released gains
    int releasedPosition = 0;
    double releasedSum = 0.0;
    float releasedGain = 1.0f;
    float releaseCoefficient = 1.0f;
    long long sampleNumber = 0;      // samples the curve has taken in
    long long unitySince = 0;        // sample number from which every target was 1

    juce::AudioParameterBool* truePeakParameter = nullptr;
    bool truePeak = false;
    int detectionFactor = 1; // phases per sample the detector looks at without "True Peak"
    int kernelPhases = 4;    // phases the interpolator is built for: the larger of 4 and that
    int activePhases = 1;    // phases looked at now (1: the samples alone)
    FixedDelay outputDelay;
    int outputDelaySamples = 0;
    static constexpr int maximumTruePeakChannels = 8;
    std::vector<float> truePeakKernels; // (kernelPhases - 1) phases x (2D + 1) taps
    std::vector<float> truePeakHistory; // per channel: the last 2D samples
    std::vector<float> truePeakScratch; // 2D + block
    float lastTruePeak = 0.0f;           // the last stretch's peak of the chunk before
    std::shared_ptr<zel::effects::LevelReadOut> reductionReadOut;
};
} // namespace effects
