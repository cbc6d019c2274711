#include "dsp/framework/OversampledChain.h"

namespace zel::managers
{
namespace
{
int stagesFor(int factor) noexcept
{
    return factor >= 8 ? 3 : factor >= 4 ? 2 : 1;
}
} // namespace

std::vector<oversampling::HalfBandDesign> OversampledChain::designsFor(int factorToUse)
{
    using oversampling::HalfBandDesign;
    // Transition widths as fractions of each stage's own rate: the first stage's band from 0.45
    // to 0.55 of the host's rate; the second keeps 0 to 0.55 and stops from 1.45 (which folds to
    // 0.55); the third keeps 0 to 0.55 and stops from 3.45. Each stage removes less: what is left
    // of the clipper's harmonics falls with their order.
    std::vector<HalfBandDesign> designs { HalfBandDesign::kaiser(80.0, 0.05) };
    if (stagesFor(factorToUse) >= 2)
        designs.push_back(HalfBandDesign::kaiser(60.0, 0.225));
    if (stagesFor(factorToUse) >= 3)
        designs.push_back(HalfBandDesign::kaiser(50.0, 0.3625));
    return designs;
}

OversampledChain::OversampledChain(int factorToUse)
    : factor(1 << stagesFor(factorToUse)), stages(stagesFor(factorToUse))
{
    // Each stage delays by 2K - 1 samples of its higher rate on the way up and again on the way
    // down; in samples of the highest rate that is 2 (2K - 1) 2^(stages - s) for stage s (from 1).
    // The rest to a whole host sample is even, so it is a sum of the stages' extra samples below
    // the top one: stage s's is worth 2^(stages - s) of the highest rate's.
    const auto designs = designsFor(factorToUse);
    long total = 0;
    for (int s = 0; s < stages; ++s)
        total += 2L * (2L * designs[(size_t) s].pairs() - 1L) << (stages - 1 - s);
    const long padding = (total + factor - 1) / factor * factor - total;
    latencySamples = (int) ((total + padding) / factor);

    for (int s = 0; s < stages; ++s)
    {
        upsamplers.emplace_back(designs[(size_t) s]);
        downsamplers.emplace_back(designs[(size_t) s], (int) ((padding >> (stages - 1 - s)) & 1));
    }
}

OversampledChain::~OversampledChain() = default;

void OversampledChain::prepareLeavesFor(double sampleRate, int numChannels)
{
    EffectsChain::prepareLeavesFor(sampleRate * factor, numChannels);
}

void OversampledChain::prepare(double sampleRate, int maximumBlockSize)
{
    preparedBlockSize = juce::jmax(1, maximumBlockSize);
    between.resize((size_t) (stages - 1));
    for (int s = 0; s < stages; ++s)
    {
        upsamplers[(size_t) s].prepare(preparedBlockSize << s);
        downsamplers[(size_t) s].prepare(preparedBlockSize << s);
        if (s + 1 < stages)
            between[(size_t) s].assign((size_t) 2 * (size_t) (preparedBlockSize << (s + 1)), 0.0f);
    }
    topLeft.assign((size_t) (preparedBlockSize * factor), 0.0f);
    topRight.assign((size_t) (preparedBlockSize * factor), 0.0f);
    unusedRight.assign((size_t) preparedBlockSize, 0.0f);
    EffectsChain::prepare(sampleRate * factor, preparedBlockSize * factor);
}

void OversampledChain::reset()
{
    for (auto& stage : upsamplers)
        stage.reset();
    for (auto& stage : downsamplers)
        stage.reset();
    EffectsChain::reset();
}

void OversampledChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), maximumChannels);
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0 || preparedBlockSize <= 0)
        return;

    ProcessorInfo upInfo = info;
    upInfo.sampleRate = info.sampleRate * factor;
    upInfo.numChannels = numChannels;

    // Longer blocks than prepared run in pieces; the filters carry their state across. A mono
    // block goes through both lanes as the same signal, and its right output is dropped.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin(preparedBlockSize, numSamples - start);
        float* left = buffer.getWritePointer(0, start);
        float* right = numChannels > 1 ? buffer.getWritePointer(1, start) : left;
        float* rightOut = numChannels > 1 ? right : unusedRight.data();
        const int last = stages - 1;

        if (stages == 1)
        {
            upsamplers[0].channelsToChannels(left, right, topLeft.data(), topRight.data(), length);
        }
        else
        {
            upsamplers[0].channelsToInterleaved(left, right, between[0].data(), length);
            for (int s = 1; s < last; ++s)
                upsamplers[(size_t) s].interleavedToInterleaved(between[(size_t) s - 1].data(), between[(size_t) s].data(), length << s);
            upsamplers[(size_t) last].interleavedToChannels(between[(size_t) last - 1].data(), topLeft.data(), topRight.data(), length << last);
        }

        float* channels[maximumChannels] = { topLeft.data(), topRight.data() };
        juce::AudioBuffer<float> upBuffer(channels, numChannels, length * factor);
        upInfo.numSamples = length * factor;
        EffectsChain::process(upBuffer, upInfo);

        if (stages == 1)
        {
            downsamplers[0].channelsToChannels(topLeft.data(), topRight.data(), left, rightOut, length);
        }
        else
        {
            downsamplers[(size_t) last].channelsToInterleaved(topLeft.data(), topRight.data(), between[(size_t) last - 1].data(), length << last);
            for (int s = last - 1; s >= 1; --s)
                downsamplers[(size_t) s].interleavedToInterleaved(between[(size_t) s].data(), between[(size_t) s - 1].data(), length << s);
            downsamplers[0].interleavedToChannels(between[0].data(), left, rightOut, length);
        }
    }
}
} // namespace zel::managers
