#include "dsp/effects/Shapers.h"

#include "dsp/framework/Lanes.h"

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
using zel::lanes::LaneMask;
using zel::lanes::Lanes;

/** Lanes 0 and 1 carry the transient shaper, lanes 2 and 3 the sustain shaper. */
constexpr LaneMask transientLanes { -1, -1, 0, 0 };

[[gnu::always_inline]] inline Lanes select(LaneMask mask, Lanes yes, Lanes no) noexcept
{
    return (Lanes) (((LaneMask) yes & mask) | ((LaneMask) no & ~mask));
}

/** The gains' constants per lane: magnitude, the transient gain's ceiling (none for the sustain
    lanes), and which lanes invert (a negative amount). */
struct GainConstants
{
    Lanes magnitude, ceiling;
    LaneMask invert;
    bool anyInverted;
};

[[gnu::always_inline]] inline GainConstants gainConstantsFor(float t, float s) noexcept
{
    const float tm = std::abs(t), sm = std::abs(s);
    const int ti = ! (t >= 0.0f) ? -1 : 0, si = ! (s >= 0.0f) ? -1 : 0;
    return GainConstants { Lanes { tm, tm, sm, sm },
                           select(transientLanes, zel::lanes::broadcast(18.0f * tm + 2.0f),
                                  zel::lanes::broadcast(std::numeric_limits<float>::infinity())),
                           LaneMask { ti, ti, si, si }, ti != 0 || si != 0 };
}
} // namespace

// Compiled twice, with AVX2's three-operand and blend instructions and without (no FMA in
// either, so both give the scalar code's results).
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void shapeTogether(Transient& transient, Sustain& sustain, float* const* channels, int numChannels, int numSamples,
                   const float* transientAmounts, const float* sustainAmounts) noexcept
{
    using namespace zel::lanes;
    // Two channels at a time, in one register: lanes 0 and 1 carry the transient shaper's
    // envelopes of the two channels, lanes 2 and 3 the sustain shaper's. The fast envelopes (A and
    // sustain A) share one register, the slow ones (B and sustain B) another, each lane with its
    // own shaper's coefficients, so one step moves both shapers; every lane does exactly the
    // scalar arithmetic.
    const float fast = transient.fastAttackCoefficient;
    const Lanes fastAttack = broadcast(fast);
    const Lanes fastAttacks { fast, fast, sustain.attackCoefficient, sustain.attackCoefficient };
    const Lanes fastReleases { transient.releaseCoefficient, transient.releaseCoefficient, sustain.fastReleaseCoefficient,
                               sustain.fastReleaseCoefficient };
    const Lanes slowReleases { transient.releaseCoefficient, transient.releaseCoefficient, sustain.slowReleaseCoefficient,
                               sustain.slowReleaseCoefficient };
    const Lanes referenceAttack = broadcast(transient.referenceAttackCoefficient);
    const Lanes referenceRelease = broadcast(transient.referenceReleaseCoefficient);
    const Lanes slowAttackStart = broadcast(transient.slowAttackStart);
    const float sampleRate = transient.sampleRate;
    const float triggerRatio = transient.triggerRatio;

    const Lanes one = broadcast(1.0f), highest = broadcast(50.0f), lowest = broadcast(0.02f);
    const Lanes smallest = broadcast(std::numeric_limits<float>::min());
    const GainConstants steady = gainConstantsFor(transient.amount, sustain.amount);
    const bool gliding = transientAmounts != nullptr || sustainAmounts != nullptr;

    for (int first = 0; first < numChannels; first += 2)
    {
        const int second = first + 1 < numChannels ? first + 1 : first;
        float* left = channels[first];
        float* right = channels[second];
        const bool stereo = second != first;

        Lanes fastEnvelopes { transient.envelopeA[first], transient.envelopeA[second], sustain.envelopeA[first], sustain.envelopeA[second] };
        Lanes slowEnvelopes { transient.envelopeB[first], transient.envelopeB[second], sustain.envelopeB[first], sustain.envelopeB[second] };
        Lanes reference { transient.referenceEnvelope[first], transient.referenceEnvelope[second], 0.0f, 0.0f };
        // The slow envelopes' attack: the transient shaper's adaptive one, the sustain shaper's own.
        Lanes slowAttacks { transient.slowAttackCoefficient[first], transient.slowAttackCoefficient[second], sustain.attackCoefficient,
                            sustain.attackCoefficient };

        for (int i = 0; i < numSamples; ++i)
        {
            const float l = left[i], r = right[i];
            const Lanes x { l, r, l, r };
            const Lanes v = absolute(x);

            // Transient::shapeChannel and Sustain::updateEnvelopes, side by side.
            fastEnvelopes += (v - fastEnvelopes) * (v > fastEnvelopes ? fastAttacks : fastReleases);
            slowEnvelopes += (v - slowEnvelopes) * (v > slowEnvelopes ? slowAttacks : slowReleases);
            reference += (v - reference) * (v > reference ? referenceAttack : referenceRelease);
            const LaneMask speeding = (slowAttacks < fastAttack) & transientLanes;
            slowAttacks = select(speeding, fastEnvelopes * (1.0f / sampleRate) + slowAttacks, slowAttacks);
            const LaneMask trigger = (fastEnvelopes > reference * triggerRatio) & transientLanes;
            const LaneMask follow = ~trigger & (slowEnvelopes > fastEnvelopes) & transientLanes;
            slowAttacks = select(trigger, slowAttackStart, select(follow, fastAttack, slowAttacks));
            fastEnvelopes = select(follow, slowEnvelopes, fastEnvelopes);
            slowEnvelopes = select(trigger, reference, slowEnvelopes);

            // The gains: transient max(1, min(18 |t| + 2, (A / B) |t|)), sustain max(1, |s| B / A),
            // each inverted for a negative amount and 1 where its divisor is (nearly) 0; their
            // product limited to 0.02..50.
            const GainConstants c = gliding ? gainConstantsFor(transientAmounts != nullptr ? transientAmounts[i] : transient.amount,
                                                       sustainAmounts != nullptr ? sustainAmounts[i] : sustain.amount)
                                        : steady;
            const Lanes numerator = select(transientLanes, fastEnvelopes, slowEnvelopes);
            const Lanes divisor = select(transientLanes, slowEnvelopes, fastEnvelopes);
            const Lanes quotient = select(transientLanes, numerator, c.magnitude * numerator) / divisor;
            Lanes gain = select(transientLanes, quotient * c.magnitude, quotient);
            gain = gain < c.ceiling ? gain : c.ceiling;
            gain = one < gain ? gain : one;
            if (c.anyInverted)
                gain = select(c.invert, 1.0f / gain, gain);
            gain = absolute(divisor) < smallest ? one : gain;
            Lanes product = gain * __builtin_shuffle(gain, LaneMask { 2, 3, 0, 1 });
            product = product < highest ? product : highest;
            product = product > lowest ? product : lowest;
            const Lanes y = x * product;
            left[i] = y[0];
            if (stereo)
                right[i] = y[1];
        }

        for (int j = 0; j < (stereo ? 2 : 1); ++j)
        {
            const int c = first + j;
            transient.envelopeA.setUnchecked(c, fastEnvelopes[j]);
            transient.envelopeB.setUnchecked(c, slowEnvelopes[j]);
            transient.slowAttackCoefficient.setUnchecked(c, slowAttacks[j]);
            transient.referenceEnvelope.setUnchecked(c, reference[j]);
            sustain.envelopeA.setUnchecked(c, fastEnvelopes[2 + j]);
            sustain.envelopeB.setUnchecked(c, slowEnvelopes[2 + j]);
        }
    }
}
} // namespace effects::shapers
