#include "dsp/framework/OversampledChain.h"

#include <cmath>

namespace zel::managers
{
namespace
{
size_t stagesFor(int factor) noexcept
{
    return factor >= 8 ? 3 : factor >= 4 ? 2 : 1;
}
} // namespace

OversampledChain::OversampledChain(int factorToUse)
    : factor(1 << stagesFor(factorToUse)),
      oversampling(std::make_unique<juce::dsp::Oversampling<float>>(
          (size_t) maximumChannels, stagesFor(factorToUse), juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false))
{
    // The filters are designed on construction: their delay is known before any prepare.
    latencySamples = (int) std::ceil((double) oversampling->getLatencyInSamples() - 1.0e-6);
}

OversampledChain::~OversampledChain() = default;

void OversampledChain::prepare(double sampleRate, int maximumBlockSize)
{
    preparedBlockSize = juce::jmax(1, maximumBlockSize);
    oversampling->initProcessing((size_t) preparedBlockSize);
    oversampling->reset();
    const double filters = (double) oversampling->getLatencyInSamples();
    latencySamples = (int) std::ceil(filters - 1.0e-6);
    padding.prepare(maximumChannels, (int) std::lround(((double) latencySamples - filters) * factor));
    padding.reset();
    EffectsChain::prepare(sampleRate * factor, preparedBlockSize * factor);
}

void OversampledChain::reset()
{
    oversampling->reset();
    padding.reset();
    EffectsChain::reset();
}

void OversampledChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), maximumChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Longer blocks than prepared run in pieces; the filters carry their state across.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin(preparedBlockSize, numSamples - start);
        juce::dsp::AudioBlock<float> block(buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start, (size_t) length);
        auto up = oversampling->processSamplesUp(block);

        float* channels[maximumChannels];
        for (int c = 0; c < numChannels; ++c)
            channels[c] = up.getChannelPointer((size_t) c);
        juce::AudioBuffer<float> upBuffer(channels, numChannels, (int) up.getNumSamples());

        ProcessorInfo upInfo = info;
        upInfo.sampleRate = info.sampleRate * factor;
        upInfo.numChannels = numChannels;
        upInfo.numSamples = (int) up.getNumSamples();
        EffectsChain::process(upBuffer, upInfo);
        padding.process(channels, numChannels, upInfo.numSamples);

        oversampling->processSamplesDown(block);
    }
}
} // namespace zel::managers
