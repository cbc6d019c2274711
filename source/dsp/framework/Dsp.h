#pragma once

#include "dsp/framework/BaseProcessing.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zel::effects
{
/** Look-ahead length in samples: the whole part of sampleRate x seconds. The small allowance
    keeps a float time such as 0.005f (stored as 0.00499999989) from losing a sample to rounding:
    240 at 48 kHz, 220 at 44.1 kHz, 110 at 22.05 kHz. */
inline int lookAheadSamples(double sampleRate, float seconds) noexcept
{
    if (! (sampleRate > 0.0) || ! (seconds > 0.0f) || sampleRate > 1.0e7)
        return 0;
    return (int) std::floor(sampleRate * (double) seconds + 1.0e-3);
}

/** The same look-ahead for a node running at `factor` times the host's rate: `factor` times the
    host's whole samples, so that it lasts exactly as long as the latency the host is told
    (220 samples at 44.1 kHz are 440 at 88.2 kHz, where 5 ms would be 441). */
inline int lookAheadSamples(double sampleRate, float seconds, int factor) noexcept
{
    factor = factor > 1 ? factor : 1;
    return factor * lookAheadSamples(sampleRate / factor, seconds);
}

class Base : public zel::BaseProcessing
{
};

/** Base of every leaf. A leaf re-prepares itself when a block arrives with another sample rate
    or channel count than the one it was prepared for. */
class Dsp : public Base
{
public:
    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override {}
    void detachGui() override {}
    void requestUpdate() override;
    bool isLeaf() override { return true; }
    void onUpdateRequested() override {}
    void initialise(juce::AudioProcessor& processor) override;
    void attachGui(std::shared_ptr<GUIDefinitionBase>&) override {}

    virtual void setSpec(double sampleRate, int numChannels);
    virtual void initialiseLeaf(juce::AudioProcessor& processor) = 0;
    virtual void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) = 0;
    /** Prepares the leaf for the stored spec. */
    virtual void prepareLeaf() = 0;
    virtual bool needsPrepare(double sampleRate, int numChannels);

    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }

protected:
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
};
} // namespace zel::effects
