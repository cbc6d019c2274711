#pragma once

#include "dsp/framework/BaseProcessing.h"

#include <memory>
#include <utility>
#include <vector>

namespace zel::managers
{
/** One entry of a chain: a node with an optional on/off gate.

    A gate without a fade switches at once and its node does not run while skipped. A gate with a
    fade keeps its node running whatever the gate says, so that nothing in it goes stale, and the
    chain fades what the node contributes in and out over `fadeSeconds`. */
struct EffectsChainElement
{
    std::shared_ptr<BaseProcessing> node;
    juce::AudioParameterBool* gate = nullptr;
    bool skipWhen = false;
    double fadeSeconds = 0.0;

    // Audio thread only: how far the node is heard (1 active, 0 skipped) and the change per sample.
    float weight = 1.0f;
    float step = 1.0f;

    /** Active when there is no gate or the gate's state differs from skipWhen. */
    bool isActive() const noexcept { return gate == nullptr || gate->get() != skipWhen; }
    bool fades() const noexcept { return gate != nullptr && fadeSeconds > 0.0; }

    /** Starts the weight at the gate's state, with the step for this rate. */
    void prepareFade(double sampleRate) noexcept;

    /** Fills `ramp` with the weight for each of the next numSamples samples and moves the weight
        on. Returns false, and fills nothing, when the weight already rests at the gate's state. */
    bool nextRamp(float* ramp, int numSamples) noexcept;
};

/** One row of a graph listing. */
struct GraphEntry
{
    int elementId = -1;
    int parentId = -1;
    int index = 0;
    int choiceKey = -1;

    bool operator==(const GraphEntry& other) const noexcept
    {
        return elementId == other.elementId && parentId == other.parentId && index == other.index
               && choiceKey == other.choiceKey;
    }
};

/** Runs its elements in order, in place on the same buffer. */
class EffectsChain : public zel::BaseProcessing, public std::enable_shared_from_this<EffectsChain>
{
public:
    using Element = std::pair<int, std::shared_ptr<EffectsChainElement>>;

    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void reset() override;
    void detachGui() override;
    void requestUpdate() override;
    bool isLeaf() override { return false; }
    void onUpdateRequested() override {}
    void initialise(juce::AudioProcessor& processor) override;
    void attachGui(std::shared_ptr<GUIDefinitionBase>& guiDefinition) override;

    virtual void collectGraph(juce::Array<GraphEntry>& entries);
    virtual std::shared_ptr<EffectsChain> insertElement(int index, int elementId, std::shared_ptr<EffectsChainElement> element);
    virtual void removeElement(int index);

    /** Appends a node; returns the chain so that calls can be chained. A positive fadeSeconds
        makes the gate fade (see EffectsChainElement). */
    std::shared_ptr<EffectsChain> addElement(int elementId, std::shared_ptr<BaseProcessing> node,
                                             juce::AudioParameterBool* gate = nullptr, bool skipWhen = false,
                                             double fadeSeconds = 0.0);

    /** The node of the first element with this id, searching depth-first; null when absent. */
    std::shared_ptr<BaseProcessing> findNode(int elementId);

    /** Stores the services and initialises the node once, as the root of a graph. */
    void initialiseRoot(juce::AudioProcessor& processor,
                        std::shared_ptr<zel::services::ParametersTreeStateService> paramsService,
                        std::shared_ptr<zel::services::AppPropertiesService>& appProperties, int elementId);

    /** Prepares, now, every leaf below whose spec differs from this block format, so that the
        first block in that format does not have to do it on the audio thread. */
    virtual void prepareLeavesFor(double sampleRate, int numChannels);

    const std::vector<std::shared_ptr<Element>>& getElements() const noexcept { return elements; }

    /** Runs the elements from `first` up to (not including) `end`, as process() does: part of
        process once the others have done their part some other way. */
    void processRange(size_t first, size_t end, juce::AudioBuffer<float>& buffer, const ProcessorInfo& info);
    /** True when the last element is heard in full and not fading: process() then runs its node
        as it is, so another caller may run that node's work instead. */
    bool lastElementSteadyAndHeard() const noexcept;

protected:
    virtual int choiceKeyFor(int) const { return -1; }

    /** Sizes the buffers that fading gates use; they get nothing when no gate fades. A chain
        that fades its elements' outputs, not its input, does not keep the input aside. */
    void prepareFades(double sampleRate, int maximumBlockSize, bool keepsInput);
    void snapFades() noexcept;

    std::vector<std::shared_ptr<Element>> elements;
    juce::AudioBuffer<float> unprocessed; // the input of a node whose gate is fading or closed
    std::vector<float> ramp;              // one fade weight per sample

    /** Channels that a fading gate keeps aside; wider blocks switch at once. */
    static constexpr int maxFadeChannels = 8;

private:
    void processFading(EffectsChainElement& element, juce::AudioBuffer<float>& buffer, const ProcessorInfo& info);

};
} // namespace zel::managers
