#pragma once

#include "dsp/framework/BandStage.h"
#include "dsp/framework/EffectsChain.h"

#include <vector>

namespace zel::managers
{
/** Stands for the first node of every band's chain in a SplitChain: fills all the bands' buffers
    from the chain's input at once, as those nodes would each fill their band from a copy of it. */
class BandSplitter
{
public:
    virtual ~BandSplitter() = default;

    /** `bands` are the bands' buffers, as many channels and samples as the input. Returns false,
        leaving the bands as they were, when it cannot take this block: the bands then get copies
        of the input and run their first nodes themselves. */
    virtual bool split(const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>* bands, int numBands,
                       const BaseProcessing::ProcessorInfo& info) noexcept = 0;
};

/** Gives every element its own copy of the block, runs the elements side by side and sums their
    outputs. Inactive elements contribute silence; an element whose gate fades keeps running and is
    faded in and out of the sum.

    Everything runs on the calling thread, in element order, and the sum is formed in element
    order. Per block nothing is allocated. */
class SplitChain : public EffectsChain
{
public:
    SplitChain();
    ~SplitChain() override;

    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;

    /** Lets `splitter` fill the bands in place of the first node of each band's chain, whenever
        every band runs and their first nodes are not gated. */
    void setSplitter(std::shared_ptr<BandSplitter> splitterToUse) noexcept { splitter = std::move(splitterToUse); }

    /** Runs the last node of every band through `stage`, all bands in one pass, on blocks where
        every band is a chain whose last element is steady and heard (see BandStage). */
    void setLastNodesTogether(std::shared_ptr<BandStage> stage) noexcept { lastNodesTogether = std::move(stage); }

    static constexpr int maxBandChannels = 7;

private:
    void runBand(size_t index, const ProcessorInfo& info);
    /** The bands with their last nodes together; false (nothing run) when that cannot be. */
    bool runBandsTogether(const ProcessorInfo& info, int numChannels);
    bool canSplit() const noexcept;
    void sumBands(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    std::vector<juce::AudioBuffer<float>> bandBuffers;
    std::vector<char> bandActive;
    std::shared_ptr<BandSplitter> splitter;
    std::vector<EffectsChain*> bandChains; // the elements as chains (null where one is not), set at prepare
    bool splitDone = false;                // this block's bands were filled by the splitter
    std::vector<size_t> heard;             // the bands in this block's sum

    std::shared_ptr<BandStage> lastNodesTogether;
};
} // namespace zel::managers
