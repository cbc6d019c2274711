#pragma once

#include "dsp/framework/Dsp.h"

namespace effects
{
/** tanh soft clipper on the "Threshold" parameter, delayed by the limiter's look-ahead. */
class SoftClipper : public zel::effects::Dsp
{
public:
    SoftClipper(const juce::String& thresholdParameterId, float lookAheadSeconds);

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
