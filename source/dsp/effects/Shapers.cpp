// The gain pass passes 32-byte vectors only to always-inlined code, so the calling convention
// GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "dsp/effects/Shapers.h"

#include "dsp/framework/LaneMath.h"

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
using zel::lanes::LaneMask;
using zel::lanes::Lanes;

/** Lanes 0 and 1 carry the transient shaper, lanes 2 and 3 the sustain shaper. */
constexpr LaneMask transientLanes { -1, -1, 0, 0 };

/** yes where the mask is set (all bits), no elsewhere: one blend on processors that have it. */
[[gnu::always_inline]] inline Lanes select(LaneMask mask, Lanes yes, Lanes no) noexcept
{
    return mask < 0 ? yes : no;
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

/** One pair of channels of one band's shapers, side by side in lanes: lanes 0 and 1 carry the
    transient shaper's envelopes of the two channels, lanes 2 and 3 the sustain shaper's. The fast
    envelopes (A and sustain A) share one register, the slow ones (B and sustain B) another, each
    lane with its own shaper's coefficients, so one step moves both shapers; every lane does
    exactly the scalar arithmetic. */
struct Pair
{
    Lanes fastEnvelopes, slowEnvelopes, reference, slowAttacks;
    Lanes fastAttack, fastAttacks, fastReleases, slowReleases, referenceAttack, referenceRelease, slowAttackStart;
    float sampleRate, triggerRatio;
    GainConstants steady;
    float transientAmount, sustainAmount;
    const float* transientAmounts;
    const float* sustainAmounts;
    float* left;
    float* right;
    bool stereo;
};
} // namespace

/** Reads and writes the shapers' state for the shared passes. */
struct ShaperAccess
{
    static Pair pairFor(const Transient& transient, const Sustain& sustain, float* left, float* right, int first, int second,
                        const float* transientAmounts, const float* sustainAmounts) noexcept;
    static void keepPair(const Pair& p, Transient& transient, Sustain& sustain, int first) noexcept;
};

Pair ShaperAccess::pairFor(const Transient& transient, const Sustain& sustain, float* left, float* right, int first, int second,
                           const float* transientAmounts, const float* sustainAmounts) noexcept
{
    using namespace zel::lanes;
    const float fast = transient.fastAttackCoefficient;
    Pair p;
    p.fastEnvelopes = Lanes { transient.envelopeA[first], transient.envelopeA[second], sustain.envelopeA[first], sustain.envelopeA[second] };
    p.slowEnvelopes = Lanes { transient.envelopeB[first], transient.envelopeB[second], sustain.envelopeB[first], sustain.envelopeB[second] };
    p.reference = Lanes { transient.referenceEnvelope[first], transient.referenceEnvelope[second], 0.0f, 0.0f };
    // The slow envelopes' attack: the transient shaper's adaptive one, the sustain shaper's own.
    p.slowAttacks = Lanes { transient.slowAttackCoefficient[first], transient.slowAttackCoefficient[second], sustain.attackCoefficient,
                            sustain.attackCoefficient };
    p.fastAttack = broadcast(fast);
    p.fastAttacks = Lanes { fast, fast, sustain.attackCoefficient, sustain.attackCoefficient };
    p.fastReleases = Lanes { transient.releaseCoefficient, transient.releaseCoefficient, sustain.fastReleaseCoefficient,
                             sustain.fastReleaseCoefficient };
    p.slowReleases = Lanes { transient.releaseCoefficient, transient.releaseCoefficient, sustain.slowReleaseCoefficient,
                             sustain.slowReleaseCoefficient };
    p.referenceAttack = broadcast(transient.referenceAttackCoefficient);
    p.referenceRelease = broadcast(transient.referenceReleaseCoefficient);
    p.slowAttackStart = broadcast(transient.slowAttackStart);
    p.sampleRate = transient.sampleRate;
    p.triggerRatio = transient.triggerRatio;
    p.steady = gainConstantsFor(transient.amount, sustain.amount);
    p.transientAmount = transient.amount;
    p.sustainAmount = sustain.amount;
    p.transientAmounts = transientAmounts;
    p.sustainAmounts = sustainAmounts;
    p.left = left;
    p.right = right;
    p.stereo = first != second;
    return p;
}

void ShaperAccess::keepPair(const Pair& p, Transient& transient, Sustain& sustain, int first) noexcept
{
    for (int j = 0; j < (p.stereo ? 2 : 1); ++j)
    {
        const int c = first + j;
        transient.envelopeA.setUnchecked(c, p.fastEnvelopes[j]);
        transient.envelopeB.setUnchecked(c, p.slowEnvelopes[j]);
        transient.slowAttackCoefficient.setUnchecked(c, p.slowAttacks[j]);
        transient.referenceEnvelope.setUnchecked(c, p.reference[j]);
        sustain.envelopeA.setUnchecked(c, p.fastEnvelopes[2 + j]);
        sustain.envelopeB.setUnchecked(c, p.slowEnvelopes[2 + j]);
    }
}

namespace
{
/** Sample i of one pair: Transient::shapeChannel and Sustain::updateEnvelopes side by side. The
    envelopes the gains need go to `fastOut` and `slowOut` (four floats each). */
[[gnu::always_inline]] inline void step(const Pair& p, Lanes& fastEnvelopes, Lanes& slowEnvelopes, Lanes& reference, Lanes& slowAttacks,
                                       int i, float* fastOut, float* slowOut) noexcept
{
    using namespace zel::lanes;
    const float l = p.left[i], r = p.right[i];
    const Lanes v = absolute(Lanes { l, r, l, r });

    fastEnvelopes += (v - fastEnvelopes) * (v > fastEnvelopes ? p.fastAttacks : p.fastReleases);
    slowEnvelopes += (v - slowEnvelopes) * (v > slowEnvelopes ? slowAttacks : p.slowReleases);
    reference += (v - reference) * (v > reference ? p.referenceAttack : p.referenceRelease);
    const LaneMask speeding = (slowAttacks < p.fastAttack) & transientLanes;
    slowAttacks = select(speeding, fastEnvelopes / p.sampleRate + slowAttacks, slowAttacks);
    const LaneMask trigger = (fastEnvelopes > reference * p.triggerRatio) & transientLanes;
    const LaneMask follow = ~trigger & (slowEnvelopes > fastEnvelopes) & transientLanes;
    slowAttacks = select(trigger, p.slowAttackStart, select(follow, p.fastAttack, slowAttacks));
    fastEnvelopes = select(follow, slowEnvelopes, fastEnvelopes);
    slowEnvelopes = select(trigger, reference, slowEnvelopes);

    std::memcpy(fastOut, &fastEnvelopes, sizeof(Lanes));
    std::memcpy(slowOut, &slowEnvelopes, sizeof(Lanes));
}

using zel::lanes::Wide;
using zel::lanes::WideMask;

/** The gains' constants for two samples side by side (lanes 0..3 the first, 4..7 the second). */
struct WideConstants
{
    Wide magnitude, ceiling;
    WideMask invert;
    bool anyInverted;
};

[[gnu::always_inline]] inline WideConstants wideConstants(const GainConstants& first, const GainConstants& second) noexcept
{
    WideConstants c;
    for (int j = 0; j < 4; ++j)
    {
        c.magnitude[j] = first.magnitude[j];
        c.magnitude[4 + j] = second.magnitude[j];
        c.ceiling[j] = first.ceiling[j];
        c.ceiling[4 + j] = second.ceiling[j];
        c.invert[j] = first.invert[j];
        c.invert[4 + j] = second.invert[j];
    }
    c.anyInverted = first.anyInverted || second.anyInverted;
    return c;
}

/** The gains' constants at sample i of a glide. */
[[gnu::always_inline]] inline GainConstants amountsAt(const Pair& p, int i) noexcept
{
    return gainConstantsFor(p.transientAmounts != nullptr ? p.transientAmounts[i] : p.transientAmount,
                            p.sustainAmounts != nullptr ? p.sustainAmounts[i] : p.sustainAmount);
}

/** The gains of one pair for `count` samples from `start`, from the envelopes `step` left (four
    floats a sample, two samples at a time; the arrays hold an even count), applied to the audio:
    transient max(1, min(18 |t| + 2, (A / B) |t|)), sustain max(1, |s| B / A), each inverted for a
    negative amount and 1 where its divisor is (nearly) 0; their product limited to 0.02..50. Lane
    for lane the scalar code's arithmetic. */
[[gnu::always_inline]] inline void applyGains(const Pair& p, const float* fast, const float* slow, float* products, int start,
                                             int count) noexcept
{
    const WideMask wideTransientLanes { -1, -1, 0, 0, -1, -1, 0, 0 };
    const Wide one = Wide {} + 1.0f, highest = Wide {} + 50.0f, lowest = Wide {} + 0.02f;
    const Wide smallest = Wide {} + std::numeric_limits<float>::min();
    const bool gliding = p.transientAmounts != nullptr || p.sustainAmounts != nullptr;
    const WideConstants steady = wideConstants(p.steady, p.steady);

    for (int k = 0; k < count; k += 2)
    {
        Wide fe, se;
        std::memcpy(&fe, fast + 4 * k, sizeof(Wide));
        std::memcpy(&se, slow + 4 * k, sizeof(Wide));
        const WideConstants c = gliding ? wideConstants(amountsAt(p, start + k), amountsAt(p, start + juce::jmin(k + 1, count - 1))) : steady;
        const Wide numerator = wideTransientLanes < 0 ? fe : se;
        const Wide divisor = wideTransientLanes < 0 ? se : fe;
        const Wide quotient = (wideTransientLanes < 0 ? numerator : c.magnitude * numerator) / divisor;
        Wide gain = wideTransientLanes < 0 ? quotient * c.magnitude : quotient;
        gain = gain < c.ceiling ? gain : c.ceiling;
        gain = one < gain ? gain : one;
        if (c.anyInverted)
            gain = c.invert < 0 ? 1.0f / gain : gain;
        gain = (Wide) ((WideMask) divisor & 0x7fffffff) < smallest ? one : gain;
        Wide product = gain * __builtin_shuffle(gain, WideMask { 2, 3, 0, 1, 6, 7, 4, 5 });
        product = product < highest ? product : highest;
        product = product > lowest ? product : lowest;
        std::memcpy(products + 4 * k, &product, sizeof(Wide));
    }

    float* left = p.left + start;
    float* right = p.right + start;
    for (int k = 0; k < count; ++k)
        left[k] = left[k] * products[4 * k];
    if (p.stereo)
        for (int k = 0; k < count; ++k)
            right[k] = right[k] * products[4 * k + 1];
}

/** N pairs over a block: their envelopes sample by sample, side by side (they depend on nothing
    of each other, so the processor overlaps them), then each pair's gains a stretch at a time.
    Each pair's result is what it gives alone. */
template <int N>
[[gnu::always_inline]] inline void run(Pair* pairs, int numSamples) noexcept
{
    constexpr int stretch = 128;
    alignas(32) float fast[N][4 * stretch];
    alignas(32) float slow[N][4 * stretch];
    alignas(32) float products[4 * stretch];

    // The state in locals, so that it stays in registers from sample to sample.
    Lanes fastEnvelopes[N], slowEnvelopes[N], reference[N], slowAttacks[N];
    for (int b = 0; b < N; ++b)
    {
        fastEnvelopes[b] = pairs[b].fastEnvelopes;
        slowEnvelopes[b] = pairs[b].slowEnvelopes;
        reference[b] = pairs[b].reference;
        slowAttacks[b] = pairs[b].slowAttacks;
    }
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = juce::jmin(stretch, numSamples - start);
        for (int i = 0; i < count; ++i)
        {
#pragma GCC unroll 3
            for (int b = 0; b < N; ++b)
                step(pairs[b], fastEnvelopes[b], slowEnvelopes[b], reference[b], slowAttacks[b], start + i, fast[b] + 4 * i,
                     slow[b] + 4 * i);
        }
        if ((count & 1) != 0)
            for (int b = 0; b < N; ++b)
                for (int j = 0; j < 4; ++j)
                {
                    // The unused half of the last pair of samples: any finite value.
                    fast[b][4 * count + j] = 1.0f;
                    slow[b][4 * count + j] = 1.0f;
                }
        for (int b = 0; b < N; ++b)
            applyGains(pairs[b], fast[b], slow[b], products, start, count);
    }
    for (int b = 0; b < N; ++b)
    {
        pairs[b].fastEnvelopes = fastEnvelopes[b];
        pairs[b].slowEnvelopes = slowEnvelopes[b];
        pairs[b].reference = reference[b];
        pairs[b].slowAttacks = slowAttacks[b];
    }
}

// Compiled twice, with AVX2's three-operand and blend instructions and without (no FMA in
// either, so both give the scalar code's results).
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
#define ZEL_SHAPER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZEL_SHAPER_CLONES
#endif

ZEL_SHAPER_CLONES void runPairs(Pair* pairs, int numPairs, int numSamples) noexcept
{
    switch (numPairs)
    {
        case 1: run<1>(pairs, numSamples); break;
        case 2: run<2>(pairs, numSamples); break;
        case 3: run<3>(pairs, numSamples); break;
        default: break;
    }
}
} // namespace

void shapeTogether(Transient& transient, Sustain& sustain, float* const* channels, int numChannels, int numSamples,
                   const float* transientAmounts, const float* sustainAmounts) noexcept
{
    for (int first = 0; first < numChannels; first += 2)
    {
        const int second = first + 1 < numChannels ? first + 1 : first;
        Pair pair = ShaperAccess::pairFor(transient, sustain, channels[first], channels[second], first, second, transientAmounts,
                                          sustainAmounts);
        runPairs(&pair, 1, numSamples);
        ShaperAccess::keepPair(pair, transient, sustain, first);
    }
}

void shapeBandsTogether(const BandShaping* bands, int numBands, int numSamples) noexcept
{
    Pair pairs[maximumBandsTogether];
    const int count = juce::jmin(numBands, maximumBandsTogether);
    for (int b = 0; b < count; ++b)
    {
        const auto& band = bands[b];
        const int second = band.right != nullptr && band.right != band.left ? 1 : 0;
        pairs[b] = ShaperAccess::pairFor(*band.transient, *band.sustain, band.left, second != 0 ? band.right : band.left, 0, second,
                                         band.transientAmounts, band.sustainAmounts);
    }
    runPairs(pairs, count, numSamples);
    for (int b = 0; b < count; ++b)
        ShaperAccess::keepPair(pairs[b], *bands[b].transient, *bands[b].sustain, 0);
}
} // namespace effects::shapers
