#pragma once

#include "dsp/effects/FixedDelay.h"
#include "dsp/effects/LookAheadBuffer.h"
#include "dsp/framework/Dsp.h"

#include <limits>

namespace effects
{
/** Look-ahead peak limiter on the "Threshold" parameter: hard knee, infinite ratio, instant attack,
    20 ms release, one gain for all channels. The audio is delayed by the look-ahead L and every
    reduction is faded in over the L samples before its peak, so no sample leaves above the threshold. */
class Limiter : public zel::effects::Dsp
{
public:
    Limiter(const juce::String& thresholdParameterId, float lookAheadSeconds);
    ~Limiter() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepareLeaf() override;
    void reset() override;

    /** The audio delay in samples (the look-ahead L at the prepared rate). */
    int getDelaySamples() const noexcept { return delay.getDelay(); }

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
};
} // namespace effects
