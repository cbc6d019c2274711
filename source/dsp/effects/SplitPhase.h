#pragma once

#include "dsp/effects/CrossoverFilter.h"
#include "dsp/effects/EQSplit.h"
#include "dsp/framework/Dsp.h"

namespace zel::managers
{
class PathChoiceChain;
}

namespace effects
{
/** Gives the single-band path the phase of the three-band split while the two are crossfaded.

    With neutral bands the split sums to the all-passes of its two crossovers, AP(lo) AP(hi);
    crossfading it with the single-band path, which has no such phase turn, would cancel where the
    two differ by half a cycle. So while the path choice switches, this node turns the single-band
    path's phase the same way: leaving the single band, its all-passes glide in from a cutoff so
    low that they pass everything unchanged (engageSeconds) before the crossfade starts; entering
    it, they start at the crossovers and glide out again once the crossfade is over. Between
    switches it does nothing and costs nothing. */
class SplitPhase : public zel::effects::Dsp
{
public:
    SplitPhase(const juce::String& lowParameterId, const juce::String& highParameterId);
    ~SplitPhase() override;

    /** The choice switching between the single-band path (`pathId`) and the split. */
    void follow(const zel::managers::PathChoiceChain* choice, int pathId) noexcept
    {
        pathChoice = choice;
        singlePathId = pathId;
    }

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void reset() override;

    /** True while the all-passes run. */
    bool isEngaged() const noexcept { return engaged; }

    /** How long the phase turn takes to come in or go. */
    static constexpr double engageSeconds = 0.4;

private:
    /** A cutoff that glides straight in log(g), g = tan(pi f / fs): from just below Nyquist, where
        the all-pass passes everything as it is, down to a crossover, the phase turn comes in
        smoothly at every frequency. */
    using WarpedGlide = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    double warp(float frequency) const noexcept;
    float unwarp(double warped) const noexcept;
    void jump(WarpedGlide& glide, CrossoverFilter& filter, double to) noexcept;
    double resting() const noexcept { return warp((float) spec.sampleRate * 0.5f - 2.0f); }

    juce::String lowParameterId, highParameterId;
    juce::AudioParameterFloat* lowParameter = nullptr;
    juce::AudioParameterFloat* highParameter = nullptr;
    const zel::managers::PathChoiceChain* pathChoice = nullptr;
    int singlePathId = -1;
    CrossoverFilter lowAllpass, highAllpass;
    WarpedGlide lowCutoff, highCutoff;
    bool engaged = false;
};
} // namespace effects
