#pragma once

#include "dsp/effects/CrossoverFilter.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/SplitChain.h"

namespace effects
{
/** A crossover frequency on its way to a new value: it glides over crossoverGlideSeconds, by the
    same ratio every sample (straight in a logarithmic frequency scale). */
using CutoffGlide = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;
inline constexpr double crossoverGlideSeconds = 0.05;

/** An outer band of a three-band split: low-pass (type 0) or high-pass (other types) following
    one frequency, a fourth-order Linkwitz-Riley section whose cutoff is kept at least 2 Hz below
    Nyquist. Given the other crossover's parameter, the band is compensated so that the three bands
    sum to an all-pass (flat in level, whatever the two frequencies):
    low = LP(lo) AP(hi), middle = HP(lo) LP(hi), high = HP(lo) HP(hi). */
class EQSplitSingle : public zel::effects::Dsp
{
public:
    EQSplitSingle(const juce::String& parameterId, int type, const juce::String& otherCrossoverId = {});
    ~EQSplitSingle() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void updateParameters() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    void reset() override;

    /** The cutoff the filter runs with, in Hz. */
    float getCutoff() const noexcept { return filter.getCutoffFrequency(); }
    /** The other crossover's cutoff in Hz (the all-pass of the low band, the high pass at the low
        crossover of the high band); 0 without compensation. */
    float getCompensationCutoff() const noexcept { return compensated() ? compensation.getCutoffFrequency() : 0.0f; }

private:
    friend class ThreeBandSplitter;

    bool compensated() const noexcept { return otherParameter != nullptr; }
    bool gliding() const noexcept { return cutoff.isSmoothing() || otherCutoff.isSmoothing(); }

    void run(float* const* channels, int numChannels, int numSamples) noexcept;

    juce::String parameterId;
    juce::AudioParameterFloat* frequencyParameter = nullptr;
    CutoffGlide cutoff { 800.0f };
    CrossoverFilter filter;
    int filterType;
    juce::String otherParameterId;
    juce::AudioParameterFloat* otherParameter = nullptr;
    CutoffGlide otherCutoff { 800.0f };
    CrossoverFilter compensation;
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
    void reset() override;

    float getLowCutoff() const noexcept { return lowCrossoverFilter.getCutoffFrequency(); }
    float getHighCutoff() const noexcept { return highCrossoverFilter.getCutoffFrequency(); }

private:
    friend class ThreeBandSplitter;

    bool gliding() const noexcept { return lowCutoff.isSmoothing() || highCutoff.isSmoothing(); }

    CrossoverFilter lowCrossoverFilter;
    CrossoverFilter highCrossoverFilter;
    juce::String lowParameterId;
    juce::AudioParameterFloat* lowParameter = nullptr;
    juce::String highParameterId;
    juce::AudioParameterFloat* highParameter = nullptr;
    CutoffGlide highCutoff { 8000.0f };
    CutoffGlide lowCutoff { 800.0f };
};

/** The three bands' filters in one pass over the input (CrossoverFilter::splitInThree), standing
    for the nodes at the head of a SplitChain's bands: each band gets what its node would give it.
    Blocks it cannot take that way (a crossover gliding, more than two channels, nodes out of
    step) are left to the nodes. */
class ThreeBandSplitter : public zel::managers::BandSplitter
{
public:
    ThreeBandSplitter(std::shared_ptr<EQSplitSingle> low, std::shared_ptr<EQSplitDual> middle, std::shared_ptr<EQSplitSingle> high);

    bool split(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* bands, int numBands,
               const zel::BaseProcessing::ProcessorInfo& info) noexcept override;

private:
    std::shared_ptr<EQSplitSingle> low, high;
    std::shared_ptr<EQSplitDual> middle;
};
} // namespace effects
