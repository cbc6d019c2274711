#pragma once

#include "dsp/framework/EffectsChain.h"

#include <map>

namespace zel::managers
{
/** Runs exactly one of its elements, chosen by a parameter through a map from choice value to
    element id. The other elements keep their inner state until they are chosen again. */
class PathChoiceChain : public EffectsChain
{
public:
    explicit PathChoiceChain(juce::AudioParameterBool* choice);

    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void updateParameters() override;

    /** Maps a choice value to an element id (overwriting); returns the chain. */
    std::shared_ptr<EffectsChain> mapChoice(int choiceValue, int elementId);

    using EffectsChain::insertElement;
    /** Inserts an element for a choice value that has no mapping yet. */
    std::shared_ptr<EffectsChain> insertElement(int index, int elementId, std::shared_ptr<EffectsChainElement> element,
                                                int choiceValue);
    void removeElement(int index) override;

    /** The element id the choice currently selects (0 without a choosing parameter). */
    int currentElementId() const;

protected:
    int choiceKeyFor(int elementId) const override;

private:
    std::shared_ptr<BaseProcessing> currentNode();

    std::map<int, int> paths;
    juce::AudioParameterBool* boolChoice = nullptr;
    juce::AudioParameterChoice* choiceChoice = nullptr;
};
} // namespace zel::managers
