#pragma once

#include "core/ParameterDefinition.h"
#include "dsp/effects/Shapers.h"
#include "dsp/framework/BandStage.h"
#include "dsp/framework/Dsp.h"

#include <memory>
#include <string>
#include <vector>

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

    /** Whether this shaper can be one band of a pass shared with other bands' shapers on this
        block (see ShapersTogether): its format prepared, one or two channels. */
    bool canShapeWithOtherBands(const ProcessorInfo& info, int bufferChannels);
    /** The longest stretch it shapes at once. */
    int getChunkSize() const noexcept { return transientGains.getNumSamples(); }
    /** Moves the glides on over a chunk and describes this band's part of the shared pass. */
    shapers::BandShaping beginSharedChunk(juce::AudioBuffer<float>& buffer, int start, int bufferChannels, int numSamples) noexcept;
    /** After the shared pass: the shapers' amounts where the glides are. */
    void endSharedChunk() noexcept;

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
    /** Each amount for every sample of the next chunk while it glides (nullptr while it rests). */
    void glideChunk(int numSamples, const float*& transientAmounts, const float*& tailAmounts) noexcept;

    // Two copies of the block that the shapers turn into gains, sized in prepare.
    juce::AudioBuffer<float> transientGains;
    juce::AudioBuffer<float> sustainGains;
    // The amounts as they glide, and their values for each sample of a chunk while they do.
    juce::SmoothedValue<float> transientAmount, tailAmount;
    juce::AudioBuffer<float> glidingAmounts;
};

/** The shapers of a split's bands in one pass: their envelopes side by side, so that the processor
    overlaps them. Band b (the split's element b) is shaped by shapers[b]; each band comes out as
    its shaper alone would make it. */
class ShapersTogether : public zel::managers::BandStage
{
public:
    explicit ShapersTogether(std::vector<std::shared_ptr<TransientShaper>> shapersInBandOrder);

    bool canProcessTogether(const int* bands, int count, const zel::BaseProcessing::ProcessorInfo& info,
                            int numChannels) noexcept override;
    void processTogether(juce::AudioBuffer<float>* const* buffers, const int* bands, int count,
                         const zel::BaseProcessing::ProcessorInfo& info) noexcept override;

private:
    std::vector<std::shared_ptr<TransientShaper>> shapers;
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
