#pragma once

#include "dsp/effects/FixedDelay.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/LevelReadOut.h"

#include <memory>
#include <vector>

namespace effects
{
/** tanh soft clipper on the "Threshold" parameter, delayed by the limiter's look-ahead so that the
    latency does not depend on which of the two runs. Below 0.6 T the signal passes; above, it bends
    towards T and never passes it. Threshold changes glide over 50 ms. */
class SoftClipper : public zel::effects::Dsp
{
public:
    /** oversamplingFactor: how many times the host's rate the clipper runs at. */
    SoftClipper(const juce::String& thresholdParameterId, float lookAheadSeconds, int oversamplingFactor = 1);
    ~SoftClipper() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepareLeaf() override;
    void reset() override;

    /** The transfer curve for one sample and a linear threshold T > 0:
        K = 0.6 T; |x| < K passes; above, y = K + (T - K) tanh((|x| - K) / (T - K)), sign of x.
        A threshold of 0 (-100 dB or less) gives silence. */
    static float clip(float x, float threshold) noexcept
    {
        if (! (threshold > 0.0f))
            return 0.0f;
        const float knee = 0.6f * threshold;
        const float a = std::abs(x);
        float y = a;
        if (! (knee > a))
        {
            const float range = threshold - knee;
            y = std::tanh((a - knee) * (1.0f / range)) * range + knee;
        }
        return x > 0.0f ? y : -y;
    }

    /** clip() on a block with one threshold, eight samples at a time (AVX2 with FMA where the
        processor has it); the same arithmetic but for tanh, which is zel::lanes::tanhOf (within
        two units in the last place, as the C library's is within one or two). Each result
        depends on its own sample alone. */
    static void clipBlock(float* samples, int numSamples, float threshold) noexcept;

    /** The same with a threshold per sample. */
    static void clipBlock(float* samples, const float* thresholds, int numSamples) noexcept;

    int getDelaySamples() const noexcept { return delay.getDelay(); }

    /** Where the largest gain reduction of each block goes (in dB, positive), for the editor's
        meter. The curve rises with |x|, so the largest reduction is at the block's peak. */
    void setReductionReadOut(std::shared_ptr<zel::effects::LevelReadOut> readOut) noexcept { reductionReadOut = std::move(readOut); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void rebuildSmoothers(int count);
    float currentThresholdDb() const noexcept;

    juce::String thresholdParameterId;
    juce::AudioParameterFloat* thresholdParameter = nullptr;
    float lookAheadSeconds;
    int oversamplingFactor = 1;
    double rampTime = 0.05;
    FixedDelay delay;
    std::vector<Smoother> thresholdSmoothers; // one per channel, in dB
    std::shared_ptr<zel::effects::LevelReadOut> reductionReadOut;
};
} // namespace effects
