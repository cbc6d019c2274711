#pragma once

#include <juce_dsp/juce_dsp.h>

namespace effects::shapers
{
class Transient;
class Sustain;

/** Both shapers over a block, on the audio itself: every sample becomes
    x clamp(gTransient x gSustain, 0.02, 50). The same steps, in the same order, as running
    Transient::shapeBlock and Sustain::shapeBlock on copies and then multiplying, clamping and
    applying their gains, so the result is identical to the float; but in one pass, with up to four
    channels side by side in vector lanes. The channels must be within both shapers' prepared
    channel count. While an amount glides, `transientAmounts` or `sustainAmounts` give it for every
    sample (nullptr: the shaper's own amount throughout). */
void shapeTogether(Transient& transient, Sustain& sustain, float* const* channels, int numChannels, int numSamples,
                   const float* transientAmounts = nullptr, const float* sustainAmounts = nullptr) noexcept;

/** One band's shapers and its audio (one or two channels: `right` nullptr or `left` for one), for
    shapeBandsTogether. The amounts as for shapeTogether. */
struct BandShaping
{
    Transient* transient = nullptr;
    Sustain* sustain = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    const float* transientAmounts = nullptr;
    const float* sustainAmounts = nullptr;
};

constexpr int maximumBandsTogether = 3;

/** Up to three bands over a block, each band exactly as shapeTogether shapes it alone, but in one
    pass: the bands' envelopes run side by side, so the processor overlaps their steps instead of
    waiting on each band's in turn. Every band's shapers must hold state for its channels. */
void shapeBandsTogether(const BandShaping* bands, int numBands, int numSamples) noexcept;

/** True when both shapers hold state for `numChannels` channels, as shapeTogether needs. */
bool canShapeTogether(const Transient& transient, const Sustain& sustain, int numChannels) noexcept;

/** Envelope-follower shaper: turns a block of audio into a block of per-sample gains.

    Every time constant t (ms) becomes a one-pole coefficient c(t) = 1000 / (fs x t), and an envelope
    e follows the rectified input v as e <- e + (v - e) c. */
class BaseShaper
{
public:
    virtual ~BaseShaper() = default;

    virtual void adaptDetector(int, float&, float&) {}
    virtual void updateEnvelopes(float sample, int channel, float& envelopeA, float& envelopeB) = 0;
    /** Sizes the per-channel envelopes (cleared only when the channel count changes). */
    virtual void prepare(const juce::dsp::ProcessSpec& spec);
    /** Envelopes back to silence, as after the first prepare. */
    virtual void reset() noexcept;
    virtual float computeGain(float envelopeA, float envelopeB, float amount) = 0;

    /** Replaces every sample of the first `numChannels` channels by the shaper's gain for it. */
    void shapeBlock(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);
    void shapeBlock(juce::AudioBuffer<float>& buffer) { shapeBlock(buffer, buffer.getNumChannels(), buffer.getNumSamples()); }

    float amount = 0.0f;

protected:
    float coefficient(float milliseconds) const noexcept { return 1000.0f / (sampleRate * milliseconds); }

    /** One channel: envelopes, detector, gain per sample. The default goes through the virtual
        steps; the shapers below run the same steps without a virtual call per sample. */
    virtual void shapeChannel(float* samples, int numSamples, int channel);

    template <typename Shaper>
    static void shapeChannelWith(Shaper& shaper, float* samples, int numSamples, int channel)
    {
        float a = shaper.envelopeA.getReference(channel);
        float b = shaper.envelopeB.getReference(channel);
        const float currentAmount = shaper.amount;
        for (int i = 0; i < numSamples; ++i)
        {
            shaper.Shaper::updateEnvelopes(samples[i], channel, a, b);
            shaper.Shaper::adaptDetector(channel, a, b);
            samples[i] = shaper.Shaper::computeGain(a, b, currentAmount);
        }
        shaper.envelopeA.setUnchecked(channel, a);
        shaper.envelopeB.setUnchecked(channel, b);
    }

    float sampleRate = 0.0f;
    juce::Array<float> envelopeB;
    juce::Array<float> envelopeA;

    friend void shapeTogether(Transient&, Sustain&, float* const*, int, int, const float*, const float*) noexcept;
    friend bool canShapeTogether(const Transient&, const Sustain&, int) noexcept;
    friend struct ShaperAccess;
};

/** Follows attacks: a fast envelope against a slow one whose attack speeds up with the level, reset
    by a reference envelope at each new attack. Gain = (A / B) x |amount|, between 1 and
    18 |amount| + 2; its reciprocal for a negative amount. */
class Transient final : public BaseShaper
{
public:
    void adaptDetector(int channel, float& a, float& b) override
    {
        float k = slowAttackCoefficient[channel];
        if (k < fastAttackCoefficient)
        {
            k = a / sampleRate + k;
            if (channel < slowAttackCoefficient.size())
                slowAttackCoefficient.setUnchecked(channel, k);
        }

        const float reference = referenceEnvelope[channel];
        if (a > reference * triggerRatio)
        {
            if (channel < slowAttackCoefficient.size())
                slowAttackCoefficient.setUnchecked(channel, slowAttackStart);
            b = reference;
        }
        else if (b > a)
        {
            a = b;
            if (channel < slowAttackCoefficient.size())
                slowAttackCoefficient.setUnchecked(channel, fastAttackCoefficient);
        }
    }

    void updateEnvelopes(float sample, int channel, float& a, float& b) override
    {
        const float v = std::abs(sample);
        a += (v - a) * (v > a ? fastAttackCoefficient : releaseCoefficient);

        const float k = slowAttackCoefficient[channel];
        b += (v - b) * (v > b ? k : releaseCoefficient);

        if (channel < referenceEnvelope.size())
        {
            float& r = referenceEnvelope.getReference(channel);
            r += (v - r) * (v > r ? referenceAttackCoefficient : referenceReleaseCoefficient);
        }
    }

    void prepare(const juce::dsp::ProcessSpec& spec) override;
    void reset() noexcept override;

    float computeGain(float a, float b, float currentAmount) override
    {
        if (juce::approximatelyEqual(b, 0.0f))
            return 1.0f;
        const float magnitude = std::abs(currentAmount);
        const float g = juce::jmax(1.0f, juce::jmin(18.0f * magnitude + 2.0f, (a / b) * magnitude));
        return currentAmount >= 0.0f ? g : 1.0f / g;
    }

    float releaseMs = 12.4f;
    float fastAttackMs = 8.23f;
    float slowAttackMs = 119.32f;
    float releaseCoefficient = 0.0f;
    float fastAttackCoefficient = 0.0f;
    juce::Array<float> slowAttackCoefficient;
    float referenceAttackMs = 80.84f;
    float referenceReleaseMs = 9.67f;
    float referenceAttackCoefficient = 0.0f;
    float referenceReleaseCoefficient = 0.0f;
    float triggerRatio = 1.0f;
    juce::Array<float> referenceEnvelope;

private:
    void shapeChannel(float* samples, int numSamples, int channel) override;

    float slowAttackStart = 0.0f; // c(slowAttackMs)

    friend void shapeTogether(Transient&, Sustain&, float* const*, int, int, const float*, const float*) noexcept;
    friend bool canShapeTogether(const Transient&, const Sustain&, int) noexcept;
    friend struct ShaperAccess;
};

/** Follows decays: the same attack on two envelopes with a fast (46.63 ms) and a slow (300 ms)
    release. Gain = |amount| x B / A, at least 1; its reciprocal for a negative amount. */
class Sustain final : public BaseShaper
{
public:
    void updateEnvelopes(float sample, int, float& a, float& b) override
    {
        const float v = std::abs(sample);
        a += (v - a) * (v > a ? attackCoefficient : fastReleaseCoefficient);
        b += (v - b) * (v > b ? attackCoefficient : slowReleaseCoefficient);
    }

    void prepare(const juce::dsp::ProcessSpec& spec) override;

    float computeGain(float a, float b, float currentAmount) override
    {
        if (juce::approximatelyEqual(a, 0.0f))
            return 1.0f;
        const float g = juce::jmax(1.0f, std::abs(currentAmount) * b / a);
        return currentAmount >= 0.0f ? g : 1.0f / g;
    }

    float attackMs = 0.1f;
    float fastReleaseMs = 46.63f;
    float slowReleaseMs = 300.0f;
    float attackCoefficient = 0.0f;
    float fastReleaseCoefficient = 0.0f;
    float slowReleaseCoefficient = 0.0f;

private:
    void shapeChannel(float* samples, int numSamples, int channel) override { shapeChannelWith(*this, samples, numSamples, channel); }
};
} // namespace effects::shapers
