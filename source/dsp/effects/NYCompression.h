#pragma once

#include "dsp/framework/Dsp.h"

namespace effects
{
/** The heavily compressed signal of the parallel ("NYC") compression, with make-up gain. */
class NYCompression : public zel::effects::Dsp
{
public:
    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

private:
    juce::dsp::Compressor<float> compressor;
    float releaseMs = 30.0f;
    float attackMs = 1.0f;
    float ratio = 6.0f;
    float thresholdDb = -50.0f;
    float makeupFigure = 0.0f;
};
} // namespace effects
