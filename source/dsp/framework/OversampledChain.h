#pragma once

#include "dsp/effects/FixedDelay.h"
#include "dsp/framework/EffectsChain.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace zel::managers
{
/** Runs its elements at a multiple of the host's rate: the block is upsampled, processed and
    downsampled again with linear-phase half-band FIR stages (JUCE's equiripple designs at their
    highest quality). Their delay comes to a whole number of the oversampled rate's samples, which
    may be a fraction of the host's; a plain delay at the higher rate rounds it up to whole host
    samples, so that a dry path delayed by whole samples stays in time with it at every frequency. The elements are prepared once for the higher rate and block size, so the
    audio thread never prepares anything. */
class OversampledChain : public EffectsChain
{
public:
    /** factor: 2, 4 or 8. */
    explicit OversampledChain(int factor);
    ~OversampledChain() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void reset() override;

    int getFactor() const noexcept { return factor; }
    /** The filters' delay in samples at the host's rate (a whole number). */
    int getLatencySamples() const noexcept { return latencySamples; }

    /** The most channels the filters are prepared for; further channels pass unprocessed. */
    static constexpr int maximumChannels = 2;

private:
    int factor;
    int latencySamples = 0;
    int preparedBlockSize = 0;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    ::effects::FixedDelay padding; // at the higher rate: the filters' delay up to whole host samples
};
} // namespace zel::managers
