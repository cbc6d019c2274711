/*
 * Runs a list of gated nodes in order on one buffer, fading a node in or out when its gate
 * switches, and passes lifecycle calls (prepare, reset, parameter updates, GUI attach and detach,
 * initialisation) on to every node. Nested chains are reached by dynamic casts for graph listing,
 * id lookup and leaf preparation. prepare must run before fading works: it sizes the input copy
 * and the ramp that processFading uses. Until then, or when no element fades, the ramp is empty
 * and gates switch at once.
 */
#include "dsp/framework/EffectsChain.h"

#include "dsp/framework/Dsp.h"

namespace zel::managers
{
void EffectsChainElement::prepareFade(double sampleRate) noexcept
{
    weight = isActive() ? 1.0f : 0.0f;
    // Example: 48000 Hz with fadeSeconds 0.01 gives ceil(480) = 480 samples, so the step is 1/480.
    // The jmax keeps a fade shorter than one sample at a step of 1, and non-fading elements also
    // get 1.
    step = fades() && sampleRate > 0.0 ? 1.0f / (float) juce::jmax(1.0, std::ceil(sampleRate * fadeSeconds)) : 1.0f;
}

bool EffectsChainElement::nextRamp(float* rampOut, int numSamples) noexcept
{
    const float target = isActive() ? 1.0f : 0.0f;
    // Returning false leaves rampOut untouched.
    if (weight == target)
        return false;
    for (int i = 0; i < numSamples; ++i)
    {
        // Clamping to the target makes the weight land exactly on 0 or 1, so the equality tests
        // here and in processFading hold afterwards. With step 0.3 from 0 the weights are 0.3,
        // 0.6, 0.9, 1.0, 1.0.
        weight = target > weight ? juce::jmin(target, weight + step) : juce::jmax(target, weight - step);
        rampOut[i] = weight;
    }
    return true;
}

void EffectsChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    processRange(0, elements.size(), buffer, info);
}

void EffectsChain::processRange(size_t first, size_t end, juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // An end past the element count is clamped, and first >= end runs nothing.
    for (size_t i = first; i < juce::jmin(end, elements.size()); ++i)
    {
        auto& entry = *elements[i]->second;
        // An empty ramp means prepareFades found no fading element or has not run, so even fading
        // gates switch at once.
        if (entry.fades() && ! ramp.empty())
            processFading(entry, buffer, info);
        else if (entry.isActive())
            entry.node->process(buffer, info);
    }
}

bool EffectsChain::lastElementSteadyAndHeard() const noexcept
{
    if (elements.empty())
        return false;
    const auto& entry = *elements.back()->second;
    // A weight of 1 means any fade in has finished.
    return entry.isActive() && (! entry.fades() || ramp.empty() || entry.weight == 1.0f);
}

void EffectsChain::processFading(EffectsChainElement& element, juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    // Blocks longer than the prepared ramp or wider than the kept input have no room for a dry
    // copy.
    if (numSamples > (int) ramp.size() || numChannels > unprocessed.getNumChannels())
    {
        if (element.isActive()) // not prepared for this block: switch at once
            element.node->process(buffer, info);
        return;
    }

    const bool heard = element.isActive();
    // Fully heard, so no dry copy is needed.
    if (heard && element.weight == 1.0f)
    {
        element.node->process(buffer, info);
        return;
    }

    // The node always runs; what leaves is the input, or a fade from one to the other.
    for (int c = 0; c < numChannels; ++c)
        unprocessed.copyFrom(c, 0, buffer, c, 0, numSamples);
    // Fully faded out.
    if (! heard && element.weight == 0.0f)
    {
        // Skipped: the node runs on the copy, unheard, and the block leaves as it came.
        juce::AudioBuffer<float> copy(unprocessed.getArrayOfWritePointers(), numChannels, numSamples);
        element.node->process(copy, info);
        return;
    }
    element.node->process(buffer, info);
    // Heard and not heard both reach here only while the weight is still moving, so nextRamp
    // always fills the ramp.
    element.nextRamp(ramp.data(), numSamples);
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = buffer.getWritePointer(c);
        const float* dry = unprocessed.getReadPointer(c);
        for (int i = 0; i < numSamples; ++i)
            out[i] = dry[i] + (out[i] - dry[i]) * ramp[(size_t) i];
    }
}

void EffectsChain::prepare(double sampleRate, int maximumBlockSize)
{
    for (const auto& element : elements)
        element->second->node->prepare(sampleRate, maximumBlockSize);
    prepareFades(sampleRate, maximumBlockSize, true);
}

void EffectsChain::prepareFades(double sampleRate, int maximumBlockSize, bool keepsInput)
{
    bool anyFade = false;
    for (const auto& element : elements)
    {
        element->second->prepareFade(sampleRate);
        anyFade |= element->second->fades();
    }
    // At least one sample when anything fades, even for a zero block size.
    const int samples = anyFade ? juce::jmax(1, maximumBlockSize) : 0;
    // Channels are kept only when the input must be kept aside. Without that, unprocessed has zero
    // channels, and processFading then switches at once.
    unprocessed.setSize(anyFade && keepsInput ? maxFadeChannels : 0, keepsInput ? samples : 0);
    ramp.assign((size_t) samples, 1.0f);
}

void EffectsChain::snapFades() noexcept
{
    // Ends every fade at once, so a reset never resumes halfway through a ramp.
    for (const auto& element : elements)
        element->second->weight = element->second->isActive() ? 1.0f : 0.0f;
}

void EffectsChain::reset()
{
    for (const auto& element : elements)
        element->second->node->reset();
    snapFades();
}

void EffectsChain::updateParameters()
{
    for (const auto& element : elements)
    {
        auto& node = element->second->node;
        if (node->updateRequested.load())
        {
            // The node's update hook runs before the flag is cleared and before this block's
            // updateParameters.
            node->onUpdateRequested();
            node->updateRequested.exchange(false);
        }
        node->updateParameters();
    }
}

void EffectsChain::detachGui()
{
    for (const auto& element : elements)
    {
        element->second->node->detachGui();
        // Clearing the flag lets a later attachGui attach this node again.
        element->second->node->guiAttached = false;
    }
}

void EffectsChain::requestUpdate()
{
    for (const auto& element : elements)
        element->second->node->requestUpdate();
}

void EffectsChain::initialise(juce::AudioProcessor& processor)
{
    for (const auto& element : elements)
    {
        auto& node = element->second->node;
        // Nodes already set up are skipped, so a repeat call initialises only elements inserted
        // since.
        if (node->initialised)
            continue;
        node->appProperties = appProperties;
        node->paramsService = paramsService;
        // This id becomes the node's elementId, which a nested chain reports as parentId in
        // collectGraph.
        node->elementId = element->first;
        node->initialised = true;
        node->initialise(processor);
    }
}

void EffectsChain::attachGui(std::shared_ptr<GUIDefinitionBase>& guiDefinition)
{
    for (const auto& element : elements)
    {
        auto& node = element->second->node;
        if (node->guiAttached)
            continue;
        node->attachGui(guiDefinition);
        node->guiAttached = true;
    }
}

void EffectsChain::collectGraph(juce::Array<GraphEntry>& entries)
{
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const auto& element = elements[i];
        // Each child row follows its parent's row, so the listing is depth-first.
        entries.add({ element->first, elementId, (int) i, choiceKeyFor(element->first) });
        if (! element->second->node->isLeaf())
            if (auto chain = std::dynamic_pointer_cast<EffectsChain>(element->second->node))
                chain->collectGraph(entries);
    }
}

std::shared_ptr<EffectsChain> EffectsChain::insertElement(int index, int id, std::shared_ptr<EffectsChainElement> element)
{
    // shared_from_this needs this chain to be owned by a shared_ptr.
    auto self = shared_from_this();
    // Out-of-range indices are clamped: a negative index inserts at the front, and a large one
    // appends.
    const auto position = elements.begin() + juce::jlimit(0, (int) elements.size(), index);
    elements.insert(position, std::make_shared<Element>(id, std::move(element)));
    return self;
}

void EffectsChain::removeElement(int index)
{
    // Indices outside the list are ignored.
    if (index >= 0 && index < (int) elements.size())
        elements.erase(elements.begin() + index);
}

std::shared_ptr<EffectsChain> EffectsChain::addElement(int id, std::shared_ptr<BaseProcessing> node,
                                                       juce::AudioParameterBool* gate, bool skipWhen, double fadeSeconds)
{
    auto self = shared_from_this();
    auto element = std::make_shared<EffectsChainElement>();
    element->node = std::move(node);
    element->gate = gate;
    element->skipWhen = skipWhen;
    element->fadeSeconds = fadeSeconds;
    elements.push_back(std::make_shared<Element>(id, std::move(element)));
    return self;
}

std::shared_ptr<BaseProcessing> EffectsChain::findNode(int id)
{
    for (const auto& element : elements)
    {
        if (element->first == id)
            return element->second->node;

        // Nested chains are searched before later siblings, so the first match in depth-first
        // order wins.
        if (! element->second->node->isLeaf())
            if (auto chain = std::dynamic_pointer_cast<EffectsChain>(element->second->node))
                if (auto found = chain->findNode(id))
                    return found;
    }
    return nullptr;
}

void EffectsChain::initialiseRoot(juce::AudioProcessor& processor,
                                  std::shared_ptr<zel::services::ParametersTreeStateService> paramsServiceToUse,
                                  std::shared_ptr<zel::services::AppPropertiesService>& appPropertiesToUse, int id)
{
    // Only the first call stores the services and id.
    if (initialised)
        return;
    paramsService = std::move(paramsServiceToUse);
    appProperties = appPropertiesToUse;
    elementId = id;
    initialised = true;
    initialise(processor);
}

void EffectsChain::prepareLeavesFor(double sampleRate, int numChannels)
{
    for (const auto& element : elements)
    {
        auto& node = element->second->node;
        // Dsp leaves are prepared and nested chains recurse. Any other node kind is passed over.
        if (auto* leaf = dynamic_cast<zel::effects::Dsp*>(node.get()))
        {
            if (leaf->needsPrepare(sampleRate, numChannels))
            {
                leaf->setSpec(sampleRate, numChannels);
                leaf->prepareLeaf();
            }
        }
        else if (auto* chain = dynamic_cast<EffectsChain*>(node.get()))
        {
            chain->prepareLeavesFor(sampleRate, numChannels);
        }
    }
}
} // namespace zel::managers
