#include "dsp/effects/Shapers.h"

#include "dsp/framework/Lanes.h"

#include <cstring>
#include <limits>

namespace effects::shapers
{
void BaseShaper::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    if ((int) spec.numChannels != envelopeA.size())
    {
        envelopeA.clearQuick();
        envelopeB.clearQuick();
        envelopeA.insertMultiple(0, 0.0f, (int) spec.numChannels);
        envelopeB.insertMultiple(0, 0.0f, (int) spec.numChannels);
    }
}

void BaseShaper::reset() noexcept
{
    envelopeA.fill(0.0f);
    envelopeB.fill(0.0f);
}

void BaseShaper::shapeBlock(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    const int channels = juce::jmin(numChannels, buffer.getNumChannels(), envelopeA.size(), envelopeB.size());
    const int samples = juce::jmin(numSamples, buffer.getNumSamples());
    for (int c = 0; c < channels; ++c)
        shapeChannel(buffer.getWritePointer(c), samples, c);
}

void BaseShaper::shapeChannel(float* samples, int numSamples, int channel)
{
    float& a = envelopeA.getReference(channel);
    float& b = envelopeB.getReference(channel);
    for (int i = 0; i < numSamples; ++i)
    {
        updateEnvelopes(samples[i], channel, a, b);
        adaptDetector(channel, a, b);
        samples[i] = computeGain(a, b, amount);
    }
}

void Transient::prepare(const juce::dsp::ProcessSpec& spec)
{
    BaseShaper::prepare(spec);
    fastAttackCoefficient = coefficient(fastAttackMs);
    releaseCoefficient = coefficient(releaseMs);
    referenceAttackCoefficient = coefficient(referenceAttackMs);
    referenceReleaseCoefficient = coefficient(referenceReleaseMs);
    slowAttackStart = coefficient(slowAttackMs);

    // The adaptive attack and the reference start over on every prepare.
    if ((int) spec.numChannels != slowAttackCoefficient.size())
    {
        slowAttackCoefficient.resize((int) spec.numChannels);
        referenceEnvelope.resize((int) spec.numChannels);
    }
    slowAttackCoefficient.fill(slowAttackStart);
    referenceEnvelope.fill(0.0f);
}

void Transient::shapeChannel(float* samples, int numSamples, int channel)
{
    if (channel >= slowAttackCoefficient.size() || channel >= referenceEnvelope.size())
    {
        BaseShaper::shapeChannel(samples, numSamples, channel);
        return;
    }

    // updateEnvelopes, adaptDetector and computeGain step by step, with the per-channel state in
    // locals for the block.
    float a = envelopeA.getReference(channel);
    float b = envelopeB.getReference(channel);
    float k = slowAttackCoefficient.getReference(channel);
    float r = referenceEnvelope.getReference(channel);
    const float currentAmount = amount;

    for (int i = 0; i < numSamples; ++i)
    {
        const float v = std::abs(samples[i]);
        a += (v - a) * (v > a ? fastAttackCoefficient : releaseCoefficient);
        b += (v - b) * (v > b ? k : releaseCoefficient);
        r += (v - r) * (v > r ? referenceAttackCoefficient : referenceReleaseCoefficient);

        // The slow attack speeds up with the level until it is as fast as the fast one.
        if (k < fastAttackCoefficient)
            k = a / sampleRate + k;

        if (a > r * triggerRatio)
        {
            // A new attack: the slow envelope restarts from the reference.
            k = slowAttackStart;
            b = r;
        }
        else if (b > a)
        {
            a = b;
            k = fastAttackCoefficient;
        }

        samples[i] = computeGain(a, b, currentAmount);
    }

    envelopeA.setUnchecked(channel, a);
    envelopeB.setUnchecked(channel, b);
    slowAttackCoefficient.setUnchecked(channel, k);
    referenceEnvelope.setUnchecked(channel, r);
}

void Transient::reset() noexcept
{
    BaseShaper::reset();
    slowAttackCoefficient.fill(slowAttackStart);
    referenceEnvelope.fill(0.0f);
}

void Sustain::prepare(const juce::dsp::ProcessSpec& spec)
{
    BaseShaper::prepare(spec);
    attackCoefficient = coefficient(attackMs);
    fastReleaseCoefficient = coefficient(fastReleaseMs);
    slowReleaseCoefficient = coefficient(slowReleaseMs);
}

bool canShapeTogether(const Transient& transient, const Sustain& sustain, int numChannels) noexcept
{
    return numChannels <= juce::jmin(transient.envelopeA.size(), transient.envelopeB.size(), sustain.envelopeA.size(),
                                     sustain.envelopeB.size())
           && numChannels <= juce::jmin(transient.slowAttackCoefficient.size(), transient.referenceEnvelope.size());
}

namespace
{
/** The constants of both shapers' gains. */
struct GainSettings
{
    float transientAmount, transientMagnitude, transientCeiling;
    float sustainAmount, sustainMagnitude;
};

/** Transient::computeGain: max(1, min(18 |amount| + 2, (A / B) |amount|)), inverted for a negative
    amount, 1 where B is (approximately) 0; times Sustain::computeGain: max(1, |amount| B / A) likewise;
    limited to 0.02..50. For one sample (T = float) or four of one channel (T = Lanes): the same
    operations in the same order either way. */
template <typename T>
inline T combinedGain(T a, T b, T sustainA, T sustainB, const GainSettings& settings) noexcept
{
    using zel::lanes::absolute;
    const T one = T {} + 1.0f;
    const T ceiling = T {} + settings.transientCeiling;
    const T smallest = T {} + std::numeric_limits<float>::min();
    const T highest = T {} + 50.0f;
    const T lowest = T {} + 0.02f;

    T transientGain = (a / b) * settings.transientMagnitude;
    transientGain = transientGain < ceiling ? transientGain : ceiling;
    transientGain = one < transientGain ? transientGain : one;
    if (! (settings.transientAmount >= 0.0f))
        transientGain = 1.0f / transientGain;
    transientGain = absolute(b) < smallest ? one : transientGain;

    T sustainGain = settings.sustainMagnitude * sustainB / sustainA;
    sustainGain = one < sustainGain ? sustainGain : one;
    if (! (settings.sustainAmount >= 0.0f))
        sustainGain = 1.0f / sustainGain;
    sustainGain = absolute(sustainA) < smallest ? one : sustainGain;

    T gain = transientGain * sustainGain;
    gain = gain < highest ? gain : highest;
    return gain > lowest ? gain : lowest;
}
} // namespace

void shapeTogether(Transient& transient, Sustain& sustain, float* const* channels, int numChannels, int numSamples,
                   const float* transientAmounts, const float* sustainAmounts) noexcept
{
    using namespace zel::lanes;
    const Lanes fastAttack = broadcast(transient.fastAttackCoefficient);
    const Lanes release = broadcast(transient.releaseCoefficient);
    const Lanes referenceAttack = broadcast(transient.referenceAttackCoefficient);
    const Lanes referenceRelease = broadcast(transient.referenceReleaseCoefficient);
    const Lanes slowAttackStart = broadcast(transient.slowAttackStart);
    const float sampleRate = transient.sampleRate;
    const float triggerRatio = transient.triggerRatio;
    const Lanes sustainAttack = broadcast(sustain.attackCoefficient);
    const Lanes sustainFastRelease = broadcast(sustain.fastReleaseCoefficient);
    const Lanes sustainSlowRelease = broadcast(sustain.slowReleaseCoefficient);
    const GainSettings settings { transient.amount, std::abs(transient.amount), 18.0f * std::abs(transient.amount) + 2.0f,
                                  sustain.amount, std::abs(sustain.amount) };

    // The envelopes run sample by sample with the channels side by side; the gains, which feed
    // nothing back, then go four samples of a channel at a time, so the divisions fill every lane.
    constexpr int stretch = 256;
    alignas(16) float envelopes[4][laneCount][stretch + 4]; // A, B, sustain A, sustain B

    for (int first = 0; first < numChannels; first += laneCount)
    {
        const Group group(channels, first, numChannels);
        const int lanes = group.size();
        Lanes a {}, b {}, k {}, r {}, sustainA {}, sustainB {};
        for (int j = 0; j < lanes; ++j)
        {
            a[j] = transient.envelopeA[first + j];
            b[j] = transient.envelopeB[first + j];
            k[j] = transient.slowAttackCoefficient[first + j];
            r[j] = transient.referenceEnvelope[first + j];
            sustainA[j] = sustain.envelopeA[first + j];
            sustainB[j] = sustain.envelopeB[first + j];
        }

        for (int start = 0; start < numSamples; start += stretch)
        {
            const int count = juce::jmin(stretch, numSamples - start);
            for (int i = 0; i < count; ++i)
            {
                const Lanes v = absolute(group.read(start + i));

                // Transient::shapeChannel
                a += (v - a) * (v > a ? fastAttack : release);
                b += (v - b) * (v > b ? k : release);
                r += (v - r) * (v > r ? referenceAttack : referenceRelease);
                k = k < fastAttack ? a / sampleRate + k : k;
                const LaneMask trigger = a > r * triggerRatio;
                const LaneMask follow = ~trigger & (b > a);
                k = trigger ? slowAttackStart : (follow ? fastAttack : k);
                a = follow ? b : a;
                b = trigger ? r : b;

                // Sustain::updateEnvelopes
                sustainA += (v - sustainA) * (v > sustainA ? sustainAttack : sustainFastRelease);
                sustainB += (v - sustainB) * (v > sustainB ? sustainAttack : sustainSlowRelease);

                for (int j = 0; j < lanes; ++j)
                {
                    envelopes[0][j][i] = a[j];
                    envelopes[1][j][i] = b[j];
                    envelopes[2][j][i] = sustainA[j];
                    envelopes[3][j][i] = sustainB[j];
                }
            }

            // y = x g, g = clamp(transient gain x sustain gain, 0.02, 50).
            if (transientAmounts != nullptr || sustainAmounts != nullptr)
            {
                // An amount glides: the gains' constants for every sample.
                for (int j = 0; j < lanes; ++j)
                {
                    float* x = group.channel(j) + start;
                    for (int i = 0; i < count; ++i)
                    {
                        const float t = transientAmounts != nullptr ? transientAmounts[start + i] : transient.amount;
                        const float s = sustainAmounts != nullptr ? sustainAmounts[start + i] : sustain.amount;
                        const GainSettings gliding { t, std::abs(t), 18.0f * std::abs(t) + 2.0f, s, std::abs(s) };
                        x[i] = x[i] * combinedGain(envelopes[0][j][i], envelopes[1][j][i], envelopes[2][j][i], envelopes[3][j][i], gliding);
                    }
                }
                continue;
            }
            for (int j = 0; j < lanes; ++j)
            {
                float* x = group.channel(j) + start;
                const float* eA = envelopes[0][j];
                const float* eB = envelopes[1][j];
                const float* eSA = envelopes[2][j];
                const float* eSB = envelopes[3][j];
                int i = 0;
                for (; i + laneCount <= count; i += laneCount)
                {
                    auto load = [](const float* p)
                    {
                        Lanes value;
                        std::memcpy(&value, p, sizeof value);
                        return value;
                    };
                    const Lanes y = load(x + i) * combinedGain(load(eA + i), load(eB + i), load(eSA + i), load(eSB + i), settings);
                    std::memcpy(x + i, &y, sizeof y);
                }
                for (; i < count; ++i)
                    x[i] = x[i] * combinedGain(eA[i], eB[i], eSA[i], eSB[i], settings);
            }
        }

        for (int j = 0; j < lanes; ++j)
        {
            transient.envelopeA.setUnchecked(first + j, a[j]);
            transient.envelopeB.setUnchecked(first + j, b[j]);
            transient.slowAttackCoefficient.setUnchecked(first + j, k[j]);
            transient.referenceEnvelope.setUnchecked(first + j, r[j]);
            sustain.envelopeA.setUnchecked(first + j, sustainA[j]);
            sustain.envelopeB.setUnchecked(first + j, sustainB[j]);
        }
    }
}
} // namespace effects::shapers
