#include "dsp/framework/EffectsChain.h"

#include "dsp/framework/Dsp.h"

namespace zel::managers
{
void EffectsChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    for (const auto& element : elements)
        if (element->second->isActive())
            element->second->node->process(buffer, info);
}

void EffectsChain::prepare(double sampleRate, int maximumBlockSize)
{
    for (const auto& element : elements)
        element->second->node->prepare(sampleRate, maximumBlockSize);
}

void EffectsChain::reset()
{
    for (const auto& element : elements)
        element->second->node->reset();
}

void EffectsChain::updateParameters()
{
    for (const auto& element : elements)
    {
        auto& node = element->second->node;
        if (node->updateRequested.load())
        {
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
        if (node->initialised)
            continue;
        node->appProperties = appProperties;
        node->paramsService = paramsService;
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
        entries.add({ element->first, elementId, (int) i, choiceKeyFor(element->first) });
        if (! element->second->node->isLeaf())
            if (auto chain = std::dynamic_pointer_cast<EffectsChain>(element->second->node))
                chain->collectGraph(entries);
    }
}

std::shared_ptr<EffectsChain> EffectsChain::insertElement(int index, int id, std::shared_ptr<EffectsChainElement> element)
{
    auto self = shared_from_this();
    const auto position = elements.begin() + juce::jlimit(0, (int) elements.size(), index);
    elements.insert(position, std::make_shared<Element>(id, std::move(element)));
    return self;
}

void EffectsChain::removeElement(int index)
{
    if (index >= 0 && index < (int) elements.size())
        elements.erase(elements.begin() + index);
}

std::shared_ptr<EffectsChain> EffectsChain::addElement(int id, std::shared_ptr<BaseProcessing> node,
                                                       juce::AudioParameterBool* gate, bool skipWhen)
{
    auto self = shared_from_this();
    auto element = std::make_shared<EffectsChainElement>();
    element->node = std::move(node);
    element->gate = gate;
    element->skipWhen = skipWhen;
    elements.push_back(std::make_shared<Element>(id, std::move(element)));
    return self;
}

std::shared_ptr<BaseProcessing> EffectsChain::findNode(int id)
{
    for (const auto& element : elements)
    {
        if (element->first == id)
            return element->second->node;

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
