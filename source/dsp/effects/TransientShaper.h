#pragma once

#include "core/ParameterDefinition.h"
#include "dsp/effects/Shapers.h"
#include "dsp/framework/Dsp.h"

#include <memory>
#include <string>

namespace effects
{
/** Emphasises or softens attacks ("Transient") and tails ("Tail") of the signal: the product of the
    Transient and Sustain shapers' gains, limited to 0.02..50, multiplies every sample. */
class TransientShaper : public zel::effects::Dsp
{
public:
    TransientShaper(const std::string& transientName, const std::string& lengthId, const std::string& tailName);
    ~TransientShaper() override;

    void updateParameters() override;
    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepareLeaf() override;
    void reset() override;

    /** How long a change of either amount glides. */
    static constexpr double glideSeconds = 0.02;

protected:
    zel::ParameterDefinition<float> transientDefinition;
    zel::ParameterDefinition<float> tailDefinition;
    juce::AudioParameterFloat* transientParameter = nullptr;
    juce::AudioParameterFloat* tailParameter = nullptr;
    std::string lengthId;
    std::unique_ptr<shapers::Transient> transientShaper;
    std::unique_ptr<shapers::Sustain> sustainShaper;

private:
    void processChunk(juce::AudioBuffer<float>& buffer, int start, int numChannels, int numSamples);

    // Two copies of the block that the shapers turn into gains, sized in prepare.
    juce::AudioBuffer<float> transientGains;
    juce::AudioBuffer<float> sustainGains;
    // The amounts as they glide, and their values for each sample of a chunk while they do.
    juce::SmoothedValue<float> transientAmount, tailAmount;
    juce::AudioBuffer<float> glidingAmounts;
};

class TransientShaper1 : public TransientShaper
{
public:
    TransientShaper1() : TransientShaper("Transient MB 1", "Length MB 1", "Tail MB 1") {}
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};

class TransientShaper2 : public TransientShaper
{
public:
    TransientShaper2() : TransientShaper("Transient MB 2", "Length MB 2", "Tail MB 2") {}
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};

class TransientShaper3 : public TransientShaper
{
public:
    TransientShaper3() : TransientShaper("Transient MB 3", "Length MB 3", "Tail MB 3") {}
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};

class TransientShaperSingle : public TransientShaper
{
public:
    TransientShaperSingle() : TransientShaper("Transient SB", "Length SB", "Tail SB") {}
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};
} // namespace effects
