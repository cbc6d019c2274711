/*
 * Runs each element on its own copy of the block and sums the results back into it. prepare sizes
 * one band buffer per element and records which elements are chains. process fills the bands,
 * either all at once through the splitter (which stands in for each band chain's first node) or
 * from copies of the input; it then runs the bands and calls sumBands. splitDone is set once per
 * block and tells runBand and runBandsTogether whether to skip each chain's first node. Fading
 * gates are applied in sumBands with the shared ramp, so a gated band keeps running while it
 * fades.
 */
#include "dsp/framework/SplitChain.h"

namespace zel::managers
{
SplitChain::SplitChain() = default;

SplitChain::~SplitChain() = default;

void SplitChain::runBand(size_t index, const ProcessorInfo& info)
{
    // An inactive band stays silent: process cleared it, and sumBands leaves cleared bands out of
    // the sum.
    if (bandActive[index] == 0)
        return;
    // The range from 1 to the element count skips the chain's first node, whose work the splitter
    // already did; canSplit only lets the splitter run when every band is a chain.
    if (splitDone)
        bandChains[index]->processRange(1, bandChains[index]->getElements().size(), bandBuffers[index], info);
    else
        elements[index]->second->node->process(bandBuffers[index], info);
}

bool SplitChain::runBandsTogether(const ProcessorInfo& info, int numChannels)
{
    // Every check runs before any band is processed, so a false return leaves the bands as filled
    // and process can still run them one by one.
    if (lastNodesTogether == nullptr || bandChains.size() != elements.size())
        return false;
    constexpr int most = 8;
    int bands[most];
    juce::AudioBuffer<float>* buffers[most];
    int count = 0;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (bandActive[i] == 0)
            continue;
        // Refuses a ninth active band, a band that is not a chain, one whose last element fades or
        // is unheard, and a chain too short: after the splitter it needs the skipped first node
        // plus a last node, so at least two elements.
        if (count == most || bandChains[i] == nullptr || ! bandChains[i]->lastElementSteadyAndHeard()
            || bandChains[i]->getElements().size() < (splitDone ? 2u : 1u))
            return false;
        bands[count] = (int) i;
        buffers[count] = &bandBuffers[i];
        ++count;
    }
    if (count == 0 || ! lastNodesTogether->canProcessTogether(bands, count, info, numChannels))
        return false;

    // Each band up to its last node (after the split's own filters when the splitter ran them).
    const size_t first = splitDone ? 1 : 0;
    // Each chain runs up to but not including its last node; processTogether then runs that node
    // for all collected bands in one pass.
    for (int k = 0; k < count; ++k)
    {
        auto* chain = bandChains[(size_t) bands[k]];
        chain->processRange(first, chain->getElements().size() - 1, *buffers[k], info);
    }
    lastNodesTogether->processTogether(buffers, bands, count, info);
    return true;
}

bool SplitChain::canSplit() const noexcept
{
    // The splitter fills every band, so it can stand in only when all bands run and each starts
    // with an active first node that has no fading gate.
    if (splitter == nullptr || bandChains.size() != elements.size())
        return false;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (bandActive[i] == 0 || bandChains[i] == nullptr || bandChains[i]->getElements().empty())
            return false;
        const auto& first = *bandChains[i]->getElements().front()->second;
        if (first.fades() || ! first.isActive())
            return false;
    }
    return true;
}

void SplitChain::prepare(double sampleRate, int maximumBlockSize)
{
    // At least one sample, so even a zero maximum block size leaves buffers that process can
    // resize within.
    const int samples = juce::jmax(1, maximumBlockSize);
    bandBuffers.clear();
    bandBuffers.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i)
        bandBuffers.emplace_back(maxBandChannels, samples);
    bandActive.assign(elements.size(), 0);
    bandChains.clear();
    for (const auto& element : elements)
        bandChains.push_back(dynamic_cast<EffectsChain*>(element->second->node.get()));
    heard.clear();
    // Reserved here so that sumBands can push back without allocating per block.
    heard.reserve(elements.size());

    for (const auto& element : elements)
        element->second->node->prepare(sampleRate, maximumBlockSize);
    prepareFades(sampleRate, maximumBlockSize, false);
}

void SplitChain::updateParameters()
{
    for (const auto& element : elements)
        element->second->node->updateParameters();
}

void SplitChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (bandBuffers.size() != elements.size())
    {
        // Not prepared: nothing can be split without allocating, so the block passes unchanged.
        return;
    }

    for (size_t i = 0; i < elements.size(); ++i)
    {
        // Resizing within the prepared size keeps the allocation.
        bandBuffers[i].setSize(numChannels, numSamples, false, false, true);
        // A band whose gate fades runs whatever the gate says; the sum below fades it.
        const auto& entry = *elements[i]->second;
        // A band runs when its gate is open, or when its gate fades and ramps were prepared, so a
        // band fading out (or already faded) keeps running.
        bandActive[i] = entry.isActive() || (entry.fades() && ! ramp.empty()) ? 1 : 0;
    }

    // The splitter is tried only on a non-silent block that canSplit accepts; if it declines, the
    // bands are filled below as copies instead.
    splitDone = ! buffer.hasBeenCleared() && canSplit()
                && splitter->split(buffer, bandBuffers.data(), (int) bandBuffers.size(), info);
    if (! splitDone)
    {
        for (size_t i = 0; i < elements.size(); ++i)
        {
            auto& band = bandBuffers[i];
            // Silent input gives silent bands without copying.
            if (bandActive[i] == 0 || buffer.hasBeenCleared())
                band.clear();
            else
                for (int c = 0; c < numChannels; ++c)
                    band.copyFrom(c, 0, buffer, c, 0, numSamples);
        }
    }

    // Falls back to running one band at a time when the shared last-node pass cannot take this
    // block.
    if (! runBandsTogether(info, numChannels))
        for (size_t band = 0; band < elements.size(); ++band)
            runBand(band, info);

    // Only the channels the host reports are summed; sumBands clears the rest.
    sumBands(buffer, juce::jmin(info.numChannels, numChannels), numSamples);
}

void SplitChain::sumBands(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    heard.clear();
    for (size_t i = 0; i < bandBuffers.size(); ++i)
    {
        auto& band = bandBuffers[i];
        auto& entry = *elements[i]->second;
        if (entry.fades())
        {
            // A block longer than the prepared ramp cannot be faded: an inactive band is dropped
            // and an active one is summed at full level.
            if (numSamples > (int) ramp.size())
            {
                if (! entry.isActive())
                    continue; // longer than prepared: switched at once
            }
            else if (entry.nextRamp(ramp.data(), numSamples))
            {
                // nextRamp returned true: the gate is mid-fade and ramp holds this block's gains,
                // applied to every channel of the band.
                for (int c = 0; c < band.getNumChannels(); ++c)
                    if (! band.hasBeenCleared())
                        juce::FloatVectorOperations::multiply(band.getWritePointer(c), ramp.data(), numSamples);
            }
            else if (entry.weight == 0.0f)
            {
                continue; // faded out: it ran, unheard
            }
        }
        // A cleared band adds nothing, so it is left out of heard.
        if (! band.hasBeenCleared())
            heard.push_back(i);
    }

    // The heard bands added in order, the first one copied: (b0 + b1) + b2 in every sample.
    if (heard.empty())
    {
        buffer.clear();
        return;
    }
    // Channels beyond those summed are silenced rather than left holding the input.
    for (int c = numChannels; c < buffer.getNumChannels(); ++c)
        buffer.clear(c, 0, numSamples);
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = buffer.getWritePointer(c);
        // The three-band loop adds left to right, (a + b) + d, the same order and so the same
        // float result as the copy-then-add path below; for example, 0.1, 0.2 and 0.3 give (0.1 +
        // 0.2) + 0.3 either way.
        if (heard.size() == 3)
        {
            const float* a = bandBuffers[heard[0]].getReadPointer(c);
            const float* b = bandBuffers[heard[1]].getReadPointer(c);
            const float* d = bandBuffers[heard[2]].getReadPointer(c);
            for (int i = 0; i < numSamples; ++i)
                out[i] = a[i] + b[i] + d[i];
            continue;
        }
        juce::FloatVectorOperations::copy(out, bandBuffers[heard[0]].getReadPointer(c), numSamples);
        for (size_t k = 1; k < heard.size(); ++k)
            juce::FloatVectorOperations::add(out, bandBuffers[heard[k]].getReadPointer(c), numSamples);
    }
}
} // namespace zel::managers
