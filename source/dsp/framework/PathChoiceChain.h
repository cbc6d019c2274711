#pragma once

#include "dsp/framework/EffectsChain.h"

#include <map>

namespace zel::managers
{
/** Runs one of its elements, chosen by a parameter through a map from choice value to element id.

    A change of choice is seamless: the newly chosen element starts from silence (reset) and runs
    beside the one playing for a warm-up, so that its delay lines, filters and envelopes hold the
    audio of the last moments instead of whatever they kept from the last time they ran; then the
    output crossfades from the old element to the new one with a raised cosine. Only then does the
    old element stop. A change back while the new element is still warming up cancels it; a change
    back during the crossfade turns the crossfade round from where it is. */
class PathChoiceChain : public EffectsChain
{
public:
    explicit PathChoiceChain(juce::AudioParameterBool* choice);
    /** Chosen by a choice parameter: key = its index. */
    explicit PathChoiceChain(juce::AudioParameterChoice* choice);

    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void reset() override;

    /** How long a newly chosen element runs unheard, and how long the crossfade lasts. */
    static constexpr double warmUpSeconds = 0.02;
    static constexpr double crossfadeSeconds = 0.01;
    /** The most channels a switch crossfades; blocks with more channels switch at once. */
    static constexpr int maximumChannels = 8;

    /** True while two elements run: warming up or crossfading. */
    bool isSwitching() const noexcept { return fadingFromId >= 0; }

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
    BaseProcessing* nodeWithId(int elementId) const noexcept;
    void startSwitch(int newId);
    void mixSwitch(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    int playingId = -1;    // the element heard (or, while switching, the one being switched to)
    int fadingFromId = -1; // while switching: the element being left
    int switchPosition = 0; // samples since the switch began: warm-up, then crossfade
    int warmUpSamples = 0, crossfadeSamples = 0;
    juce::AudioBuffer<float> fadingBuffer; // the block as the element being left processes it

    std::map<int, int> paths;
    juce::AudioParameterBool* boolChoice = nullptr;
    juce::AudioParameterChoice* choiceChoice = nullptr;
};
} // namespace zel::managers
