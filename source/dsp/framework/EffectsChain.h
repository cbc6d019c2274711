#pragma once

#include "dsp/framework/BaseProcessing.h"

#include <memory>
#include <utility>
#include <vector>

namespace zel::managers
{
/** One entry of a chain: a node with an optional on/off gate. */
struct EffectsChainElement
{
    std::shared_ptr<BaseProcessing> node;
    juce::AudioParameterBool* gate = nullptr;
    bool skipWhen = false;

    /** Active when there is no gate or the gate's state differs from skipWhen. */
    bool isActive() const noexcept { return gate == nullptr || gate->get() != skipWhen; }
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

    /** Appends a node; returns the chain so that calls can be chained. */
    std::shared_ptr<EffectsChain> addElement(int elementId, std::shared_ptr<BaseProcessing> node,
                                             juce::AudioParameterBool* gate = nullptr, bool skipWhen = false);

    /** The node of the first element with this id, searching depth-first; null when absent. */
    std::shared_ptr<BaseProcessing> findNode(int elementId);

    /** Stores the services and initialises the node once, as the root of a graph. */
    void initialiseRoot(juce::AudioProcessor& processor,
                        std::shared_ptr<zel::services::ParametersTreeStateService> paramsService,
                        std::shared_ptr<zel::services::AppPropertiesService>& appProperties, int elementId);

    /** Prepares, now, every leaf below whose spec differs from this block format, so that the
        first block in that format does not have to do it on the audio thread. */
    void prepareLeavesFor(double sampleRate, int numChannels);

    const std::vector<std::shared_ptr<Element>>& getElements() const noexcept { return elements; }

protected:
    virtual int choiceKeyFor(int) const { return -1; }

    std::vector<std::shared_ptr<Element>> elements;
};
} // namespace zel::managers
