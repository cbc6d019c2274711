#include "dsp/effects/Shapers.h"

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

void Sustain::prepare(const juce::dsp::ProcessSpec& spec)
{
    BaseShaper::prepare(spec);
    attackCoefficient = coefficient(attackMs);
    fastReleaseCoefficient = coefficient(fastReleaseMs);
    slowReleaseCoefficient = coefficient(slowReleaseMs);
}
} // namespace effects::shapers
