#pragma once

#include "dsp/framework/Dsp.h"

namespace effects
{
/** Look-ahead peak limiter on the "Threshold" parameter: hard knee, infinite ratio, 20 ms release. */
class Limiter : public zel::effects::Dsp
{
public:
    Limiter(const juce::String& thresholdParameterId, float lookAheadSeconds);

    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepareLeaf() override;

private:
    juce::String thresholdParameterId;
    juce::AudioParameterFloat* thresholdParameter = nullptr;
    float lookAheadSeconds;
};
} // namespace effects
