#include "dsp/framework/PathChoiceChain.h"

namespace zel::managers
{
PathChoiceChain::PathChoiceChain(juce::AudioParameterBool* choice) : boolChoice(choice) {}

int PathChoiceChain::currentElementId() const
{
    int key = 0;
    if (boolChoice != nullptr)
        key = boolChoice->get() ? 1 : 0;
    else if (choiceChoice != nullptr)
        key = juce::roundToInt(choiceChoice->getIndex());
    else
        return 0;

    const auto found = paths.find(key);
    return found != paths.end() ? found->second : 0;
}

std::shared_ptr<BaseProcessing> PathChoiceChain::currentNode()
{
    const int id = currentElementId();
    for (const auto& element : elements)
        if (element->first == id)
            return element->second->node;
    return findNode(id);
}

void PathChoiceChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // An unmapped choice runs nothing: the block passes unchanged.
    if (auto node = currentNode())
        node->process(buffer, info);
}

void PathChoiceChain::updateParameters()
{
    if (auto node = currentNode())
        node->updateParameters();
}

std::shared_ptr<EffectsChain> PathChoiceChain::mapChoice(int choiceValue, int id)
{
    paths[choiceValue] = id;
    return shared_from_this();
}

std::shared_ptr<EffectsChain> PathChoiceChain::insertElement(int index, int id, std::shared_ptr<EffectsChainElement> element,
                                                             int choiceValue)
{
    auto self = shared_from_this();
    if (paths.find(choiceValue) == paths.end())
    {
        EffectsChain::insertElement(index, id, std::move(element));
        paths[choiceValue] = id;
    }
    return self;
}

void PathChoiceChain::removeElement(int index)
{
    if (index < 0 || index >= (int) elements.size())
        return;

    const int id = elements[(size_t) index]->first;
    for (auto it = paths.begin(); it != paths.end();)
        it = it->second == id ? paths.erase(it) : std::next(it);
    EffectsChain::removeElement(index);
}

int PathChoiceChain::choiceKeyFor(int id) const
{
    for (const auto& [key, mapped] : paths)
        if (mapped == id)
            return key;
    return -1;
}
} // namespace zel::managers
