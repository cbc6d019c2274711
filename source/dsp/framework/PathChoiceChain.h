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
    /** The element heard (or, while switching, the one being switched to); -1 before playback. */
    int getPlayingId() const noexcept { return playingId; }
    /** While switching, the element being left; -1 otherwise. */
    int getFadingFromId() const noexcept { return fadingFromId; }

    /** Maps a choice value to an element id (overwriting); returns the chain. */
    std::shared_ptr<EffectsChain> mapChoice(int choiceValue, int elementId);

    using EffectsChain::insertElement;
    /** Inserts an element for a choice value that has no mapping yet. */
    std::shared_ptr<EffectsChain> insertElement(int index, int elementId, std::shared_ptr<EffectsChainElement> element,
                                                int choiceValue);
    void removeElement(int index) override;

    /** The element id the choice currently selects (0 without a choosing parameter). */
    int currentElementId() const;

    /** How long a newly chosen element runs unheard before the crossfade (default warmUpSeconds). */
    void setWarmUpSeconds(double seconds) noexcept { warmUpTime = juce::jmax(0.0, seconds); }

    /** Each element's delay beyond the others', in samples (for the dry side of a mix, and the
        bypass, which must follow the element heard). Set before playback. */
    void setElementLatency(int id, int samples) { elementLatencies[id] = samples; }

    /** What the last block played, for a mix or a bypass that must stay in step: the delay of the
        element being left and of the one chosen, and while both are heard, per sample the chosen
        one's weight (nullptr when one element alone was heard: `to` then counts throughout). */
    struct Transition
    {
        int fromLatency = 0;
        int toLatency = 0;
        const float* weights = nullptr;
    };
    Transition getLastTransition() const noexcept;

protected:
    int choiceKeyFor(int elementId) const override;

private:
    std::shared_ptr<BaseProcessing> currentNode();
    BaseProcessing* nodeWithId(int elementId) const noexcept;
    void startSwitch(int newId);
    void mixSwitch(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    int latencyOf(int id) const noexcept;

    int playingId = -1;    // the element heard (or, while switching, the one being switched to)
    int fadingFromId = -1; // while switching: the element being left
    int switchPosition = 0; // samples since the switch began: warm-up, then crossfade
    int warmUpSamples = 0, crossfadeSamples = 0;
    juce::AudioBuffer<float> fadingBuffer; // the block as the element being left processes it
    double warmUpTime = warmUpSeconds;
    std::map<int, int> elementLatencies;
    std::vector<float> weights;              // the chosen element's weight over the last block
    int lastFromId = -1, lastToId = -1;      // the elements of the last block
    bool lastBlockMixed = false;

    std::map<int, int> paths;
    juce::AudioParameterBool* boolChoice = nullptr;
    juce::AudioParameterChoice* choiceChoice = nullptr;
};
} // namespace zel::managers
