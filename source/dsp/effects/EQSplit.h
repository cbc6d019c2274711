#pragma once

#include "dsp/effects/CrossoverFilter.h"
#include "dsp/framework/Dsp.h"

namespace effects
{
/** One crossover half: low-pass (type 0) or high-pass (other types) following one frequency.
    A fourth-order Linkwitz-Riley section; the cutoff is kept at least 2 Hz below Nyquist. */
class EQSplitSingle : public zel::effects::Dsp
{
public:
    EQSplitSingle(const juce::String& parameterId, int type);
    ~EQSplitSingle() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void updateParameters() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    /** The cutoff the filter runs with, in Hz. */
    float getCutoff() const noexcept { return filter.getCutoffFrequency(); }

private:
    juce::String parameterId;
    juce::AudioParameterFloat* frequencyParameter = nullptr;
    float currentCutoff = 800.0f;
    CrossoverFilter filter;
    int filterType;
};

/** The middle band: high-pass at the low crossover, then low-pass at the high crossover. */
class EQSplitDual : public zel::effects::Dsp
{
public:
    EQSplitDual(const juce::String& lowParameterId, const juce::String& highParameterId);
    ~EQSplitDual() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void updateParameters() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    float getLowCutoff() const noexcept { return lowCrossoverFilter.getCutoffFrequency(); }
    float getHighCutoff() const noexcept { return highCrossoverFilter.getCutoffFrequency(); }

private:
    CrossoverFilter lowCrossoverFilter;
    CrossoverFilter highCrossoverFilter;
    juce::String lowParameterId;
    juce::AudioParameterFloat* lowParameter = nullptr;
    juce::String highParameterId;
    juce::AudioParameterFloat* highParameter = nullptr;
    float currentHighCutoff = 8000.0f;
    float currentLowCutoff = 800.0f;
};
} // namespace effects
