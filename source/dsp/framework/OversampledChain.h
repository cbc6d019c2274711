#pragma once

#include "dsp/framework/EffectsChain.h"
#include "dsp/framework/HalfBandFilter.h"

#include <vector>

namespace zel::managers
{
/** Runs its elements at 2, 4 or 8 times the host's rate: the block goes up through one half-band
    stage per doubling, is processed, and comes down through the same stages.

    The stages are linear-phase FIRs (HalfBandDesign), so the elements' output stays in time with
    a dry path at every frequency. The first stage holds the audio band flat to 0.45 of the
    host's rate and removes everything from 0.55 on; each later stage only has to keep its
    neighbourhood of the audio band clean, since the band above the first stage's cut-off is empty
    on the way up and will be removed on the way down, so later stages are far shorter.

    The stages' delays come to a whole number of the highest rate's samples, usually a fraction of
    the host's; the downsamplers read their input one sample later where that makes the total a
    whole number of host samples (getLatencySamples), at no cost. The elements are prepared once
    for the higher rate and block size, so the audio thread never prepares anything. */
class OversampledChain : public EffectsChain
{
public:
    /** factor: 2, 4 or 8. */
    explicit OversampledChain(int factor);
    ~OversampledChain() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void reset() override;
    /** Its leaves run at the higher rate: they are prepared for that. */
    void prepareLeavesFor(double sampleRate, int numChannels) override;

    int getFactor() const noexcept { return factor; }
    /** The filters' delay in samples at the host's rate (a whole number). */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** The designs of the stages, from the host's rate up, for a factor of 2, 4 or 8. */
    static std::vector<oversampling::HalfBandDesign> designsFor(int factor);

    /** The most channels the filters are prepared for; further channels pass unprocessed. */
    static constexpr int maximumChannels = 2;

private:
    int factor;
    int stages;
    int latencySamples = 0;
    int preparedBlockSize = 0;
    std::vector<oversampling::HalfBandUpsampler> upsamplers;     // from the host's rate up
    std::vector<oversampling::HalfBandDownsampler> downsamplers; // likewise
    std::vector<std::vector<float>> between;                     // interleaved stereo at 2x, 4x
    std::vector<float> topLeft, topRight;                        // the elements' rate
    std::vector<float> unusedRight;                              // the right output of a mono block
};
} // namespace zel::managers
