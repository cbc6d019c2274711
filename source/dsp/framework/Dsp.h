#pragma once

#include "dsp/framework/BaseProcessing.h"

#include <juce_dsp/juce_dsp.h>

namespace zel::effects
{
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
