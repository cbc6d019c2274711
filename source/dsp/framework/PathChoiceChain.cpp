/*
 * Runs one of several elements per block, chosen by a bool or choice parameter through the map
 * `paths` from choice keys to element ids. A change of choice resets the new element and runs it
 * alongside the old one for a warm-up while only the old one is heard, then crossfades with a
 * raised cosine. The old element runs on a copy of the block in `fadingBuffer`, and the per-sample
 * weights stay in `weights` for getLastTransition. prepare sizes those buffers; process needs it
 * first.
 */
#include "dsp/framework/PathChoiceChain.h"

#include <cmath>

namespace zel::managers
{
PathChoiceChain::PathChoiceChain(juce::AudioParameterBool* choice) : boolChoice(choice) {}

PathChoiceChain::PathChoiceChain(juce::AudioParameterChoice* choice) : choiceChoice(choice) {}

// The key is 1 or 0 for a bool and the rounded index for a choice. An unmapped key, or no
// parameter at all, gives id 0.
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

BaseProcessing* PathChoiceChain::nodeWithId(int id) const noexcept
{
    for (const auto& element : elements)
        if (element->first == id)
            return element->second->node.get();
    return nullptr;
}

void PathChoiceChain::prepare(double sampleRate, int maximumBlockSize)
{
    EffectsChain::prepare(sampleRate, maximumBlockSize);
    fadingBuffer.setSize(maximumChannels, juce::jmax(1, maximumBlockSize), false, false, true);
    weights.assign((size_t) juce::jmax(1, maximumBlockSize), 1.0f);
    lastBlockMixed = false;
    playingId = -1;
    fadingFromId = -1;
    switchPosition = 0;
}

void PathChoiceChain::reset()
{
    EffectsChain::reset();
    playingId = -1;
    fadingFromId = -1;
    switchPosition = 0;
}

// The element being left keeps its state and goes on running. The new one starts from a reset,
// with current parameters, so the warm-up lets it settle before it is heard.
void PathChoiceChain::startSwitch(int newId)
{
    fadingFromId = playingId;
    playingId = newId;
    switchPosition = 0;
    if (auto* node = nodeWithId(newId))
    {
        node->reset();
        node->updateParameters();
    }
}

void PathChoiceChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // A missing or implausible rate falls back to 44100 Hz, so the warm-up and crossfade lengths
    // stay finite.
    const double rate = info.sampleRate > 0.0 && info.sampleRate < 1.0e7 ? info.sampleRate : 44100.0;
    warmUpSamples = (int) std::ceil(rate * warmUpTime);
    crossfadeSamples = juce::jmax(1, (int) std::ceil(rate * crossfadeSeconds));

    const int wanted = currentElementId();
    // This also covers a playing element that has since been removed.
    if (playingId < 0 || nodeWithId(playingId) == nullptr)
    {
        // The first block after a prepare or reset: nothing to switch from.
        playingId = wanted;
        fadingFromId = -1;
    }
    else if (wanted != playingId)
    {
        // The weight is still 0, so the old element was never replaced and simply continues; the
        // reset new one is dropped.
        if (wanted == fadingFromId && switchPosition < warmUpSamples)
        {
            // Back before the new element was ever heard.
            playingId = fadingFromId;
            fadingFromId = -1;
        }
        else if (wanted == fadingFromId)
        {
            // Back during the crossfade: both are warm, the weights turn round where they are.
            std::swap(playingId, fadingFromId);
            // This mirrors the position inside the crossfade so the mix is unchanged. With a
            // warm-up of 100 and a crossfade of 200, position 150 (50 into the fade) becomes 250
            // (150 into it), so w' = 1 - w.
            switchPosition = warmUpSamples + crossfadeSamples - (switchPosition - warmUpSamples);
        }
        else
        {
            startSwitch(wanted);
        }
    }

    // An unmapped choice runs nothing: the block passes unchanged.
    lastBlockMixed = false;
    lastToId = lastFromId = playingId;
    auto* node = nodeWithId(playingId);
    if (node == nullptr)
        return;

    auto* from = fadingFromId >= 0 ? nodeWithId(fadingFromId) : nullptr;
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // The fade also needs the copy buffer and the weight array to hold the whole block. Otherwise
    // the fade is abandoned and the new element alone runs.
    if (from == nullptr || numChannels > fadingBuffer.getNumChannels() || numSamples > fadingBuffer.getNumSamples()
        || numSamples > (int) weights.size())
    {
        // Nothing to fade from, or a block too large to fade: the new element alone.
        fadingFromId = -1;
        node->process(buffer, info);
        return;
    }
    lastFromId = fadingFromId;
    lastBlockMixed = true;

    // The element being left runs on a copy of the block, the new one on the block itself.
    juce::AudioBuffer<float> fading(fadingBuffer.getArrayOfWritePointers(), numChannels, numSamples);
    // The copy has to be made before node->process overwrites the block in place.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::copy(fading.getWritePointer(c), buffer.getReadPointer(c), numSamples);
    from->process(fading, info);
    node->process(buffer, info);
    mixSwitch(buffer, numChannels, numSamples);
}

// Each weight is stored even when it is 1, so getLastTransition can give other code the same
// curve.
void PathChoiceChain::mixSwitch(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // w = 0 during the warm-up, then (1 - cos(pi t)) / 2 over the crossfade, then 1:
    // out = old (1 - w) + new w.
    for (int i = 0; i < numSamples; ++i)
    {
        const int position = switchPosition + i - warmUpSamples;
        float w = 1.0f;
        if (position < 0)
            w = 0.0f;
        else if (position < crossfadeSamples)
            w = 0.5f - 0.5f * (float) std::cos(juce::MathConstants<double>::pi * (double) position / (double) crossfadeSamples);
        weights[(size_t) i] = w;

        if (w == 1.0f)
            continue;
        for (int c = 0; c < numChannels; ++c)
        {
            float* out = buffer.getWritePointer(c);
            const float old = fadingBuffer.getReadPointer(c)[i];
            // At w = 0 the old sample is copied exactly rather than interpolated; at w = 1 the new
            // output is left as it is.
            out[i] = w == 0.0f ? old : old + (out[i] - old) * w;
        }
    }

    switchPosition += numSamples;
    // Once the fade ends the old element is released, and later blocks run the new one alone.
    if (switchPosition >= warmUpSamples + crossfadeSamples)
        fadingFromId = -1;
}

// The element being faded from is updated as well, but not a second time when it is the same node.
void PathChoiceChain::updateParameters()
{
    auto node = currentNode();
    if (node != nullptr)
        node->updateParameters();
    if (fadingFromId >= 0)
        if (auto* from = nodeWithId(fadingFromId); from != nullptr && from != node.get())
            from->updateParameters();
}

std::shared_ptr<EffectsChain> PathChoiceChain::mapChoice(int choiceValue, int id)
{
    // An existing mapping for the key is overwritten. This needs the chain to be owned by a
    // shared_ptr.
    paths[choiceValue] = id;
    return shared_from_this();
}

std::shared_ptr<EffectsChain> PathChoiceChain::insertElement(int index, int id, std::shared_ptr<EffectsChainElement> element,
                                                             int choiceValue)
{
    auto self = shared_from_this();
    // A key that is already mapped leaves the chain unchanged, and the element is discarded.
    if (paths.find(choiceValue) == paths.end())
    {
        EffectsChain::insertElement(index, id, std::move(element));
        paths[choiceValue] = id;
    }
    return self;
}

// Every key mapped to the removed id is erased, so those keys become unmapped. An index out of
// range does nothing.
void PathChoiceChain::removeElement(int index)
{
    if (index < 0 || index >= (int) elements.size())
        return;

    const int id = elements[(size_t) index]->first;
    for (auto it = paths.begin(); it != paths.end();)
        it = it->second == id ? paths.erase(it) : std::next(it);
    EffectsChain::removeElement(index);
}

int PathChoiceChain::latencyOf(int id) const noexcept
{
    const auto found = elementLatencies.find(id);
    return found != elementLatencies.end() ? found->second : 0;
}

// With no fade, both latencies are the playing element's. Weights are given only when the two
// latencies differ; they point into `weights`, which the next process overwrites.
PathChoiceChain::Transition PathChoiceChain::getLastTransition() const noexcept
{
    Transition transition;
    transition.toLatency = latencyOf(lastToId);
    transition.fromLatency = lastBlockMixed ? latencyOf(lastFromId) : transition.toLatency;
    transition.weights = lastBlockMixed && transition.fromLatency != transition.toLatency ? weights.data() : nullptr;
    return transition;
}

// This returns the first key the map yields for that id, or -1 if no key maps to it.
int PathChoiceChain::choiceKeyFor(int id) const
{
    for (const auto& [key, mapped] : paths)
        if (mapped == id)
            return key;
    return -1;
}
} // namespace zel::managers
