#pragma once

#include "dsp/effects/FixedDelay.h"
#include "dsp/effects/LookAheadBuffer.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/LevelReadOut.h"

#include <limits>
#include <memory>

namespace effects
{
/** Look-ahead peak limiter on the "Threshold" parameter: hard knee, infinite ratio, instant attack,
    20 ms release, one gain for all channels. The audio is delayed by the look-ahead L and every
    reduction is faded in over the L samples before its peak, so no sample leaves above the threshold. */
class Limiter : public zel::effects::Dsp
{
public:
    /** oversamplingFactor: how many times the host's rate the detector looks at the signal (the
        values between samples interpolated); with "True Peak" on, at least four times. The gain
        is applied at the host's rate, so the sample peak stays at the threshold. */
    Limiter(const juce::String& thresholdParameterId, float lookAheadSeconds, int oversamplingFactor = 1);

    /** Delays the output by this many more samples (takes effect at the next prepare). */
    void setOutputDelay(int samples) noexcept { outputDelaySamples = juce::jmax(0, samples); }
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
        the gain curve is read as much sooner. */
    static constexpr int truePeakHalfLength = 16;

private:
    /** Turns the side-chain level into a smoothed gain reduction in dB. */
    struct GainComputer
    {
        double sampleRate = 0.0;
        float threshold = -10.0f;
        float attackTime = 0.01f;
        float releaseTime = 0.15f;
        float slope = -0.5f;
        float state = 0.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;

        void updateCoefficients() noexcept;
        /** levels: linear side-chain peaks in, reductions in dB out (may be the same array). */
        void process(const float* levels, float* reductions, int numSamples) noexcept;
    };

    void prepareFor(double sampleRate, int blockSize, int numChannels);
    void processChunk(float* const* channels, int numChannels, int numSamples) noexcept;
    /** level[i] = the largest |x| of the channels from sample i - D - 1 to sample i - D + 1,
        the values between samples found by a windowed-sinc interpolator: the peak of the stretch
        on either side of sample i - D. */
    void detectTruePeaks(float* const* channels, int numChannels, int numSamples, float* level) noexcept;
    void keepTruePeakHistory(float* const* channels, int numChannels, int numSamples) noexcept;
    void setTruePeak(bool on) noexcept;

    FixedDelay delay;
    LookAheadBuffer lookAhead;
    GainComputer gainComputer;
    juce::AudioBuffer<float> scratch; // 0: side-chain level, 1: reduction (dB), then gain
    float releaseTimeMs = 20.0f;
    float attackTimeMs = 0.0f;
    float ratio = std::numeric_limits<float>::infinity();
    juce::String thresholdParameterId;
    juce::AudioParameterFloat* thresholdParameter = nullptr;
    float lookAheadSeconds;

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
    std::vector<float> truePeakSums;    // one phase's values over a chunk
    float lastTruePeak = 0.0f;           // the last stretch's peak of the chunk before
    std::shared_ptr<zel::effects::LevelReadOut> reductionReadOut;
};
} // namespace effects
