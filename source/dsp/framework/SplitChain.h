#pragma once

#include "dsp/framework/BandStage.h"
#include "dsp/framework/EffectsChain.h"

#include <atomic>
#include <thread>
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

    The band paths run on worker threads that are started at prepare and live until the chain is
    destroyed; per block nothing is created, allocated or locked. Blocks shorter than
    `parallelThreshold` samples are run on the calling thread alone, where waking the workers
    would cost more than it saves. Each band only ever touches its own buffer and nodes, and the
    sum is formed in element order on the calling thread, so the output is bit-identical whoever
    runs a band. */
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

    /** Blocks at least this long are shared out to the worker threads. */
    void setParallelThreshold(int numSamples) noexcept { parallelThreshold = numSamples; }
    int getNumWorkers() const noexcept { return (int) workers.size(); }

    /** Runs the last node of every band through `stage`, all bands in one pass, on blocks where
        every band is a chain whose last element is steady and heard (see BandStage). */
    void setLastNodesTogether(std::shared_ptr<BandStage> stage) noexcept { lastNodesTogether = std::move(stage); }

    static constexpr int maxBandChannels = 7;

private:
    void startWorkers(size_t count);
    void stopWorkers();
    void workerLoop(size_t workerIndex, size_t stride, juce::uint32 seen);
    void runBand(size_t index);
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
    int parallelThreshold = 2048;

    // Work hand-over: the audio thread publishes a block by bumping `generation`; each worker runs
    // the bands i with i % (workers + 1) == worker + 1 and decrements `pending`.
    std::vector<std::thread> workers;
    std::atomic<juce::uint32> generation { 0 };
    std::atomic<int> pending { 0 };
    std::atomic<bool> quit { false };
    const ProcessorInfo* currentInfo = nullptr;

    std::shared_ptr<BandStage> lastNodesTogether;
};
} // namespace zel::managers
