#include "dsp/framework/HalfBandFilter.h"

#include "dsp/framework/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace zel::oversampling
{
using lanes::Lanes;
using lanes::load;
using lanes::store;

namespace
{
constexpr double pi = 3.14159265358979323846;

/** The modified Bessel function I0 by its power series, to double precision. */
double besselI0(double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double quarterSquare = 0.25 * x * x;
    for (int k = 1; k < 500 && term > 1.0e-17 * sum; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;
    }
    return sum;
}

/** Kaiser's beta for a stop band attenuation in dB. */
double kaiserBeta(double attenuationDb) noexcept
{
    if (attenuationDb > 50.0)
        return 0.1102 * (attenuationDb - 8.7);
    if (attenuationDb >= 21.0)
        return 0.5842 * std::pow(attenuationDb - 21.0, 0.4) + 0.07886 * (attenuationDb - 21.0);
    return 0.0;
}

// Two consecutive frames of both channels in one register, (L0 R0 L1 R1), and the conversions to
// and from two channels.
inline Lanes interleaveLow(Lanes left, Lanes right) noexcept
{
    return __builtin_shufflevector(left, right, 0, 4, 1, 5);
}

inline Lanes interleaveHigh(Lanes left, Lanes right) noexcept
{
    return __builtin_shufflevector(left, right, 2, 6, 3, 7);
}

/** (x0, x1, x2, x3) and (y0, y1, y2, y3) as the frames (x0 x1), (y0 y1), (x2 x3), (y2 y3): the
    left channel of those four frames. */
inline Lanes leftOfAlternate(Lanes x, Lanes y) noexcept
{
    return __builtin_shufflevector(x, y, 0, 4, 2, 6);
}

inline Lanes rightOfAlternate(Lanes x, Lanes y) noexcept
{
    return __builtin_shufflevector(x, y, 1, 5, 3, 7);
}

/** Four consecutive frames of both channels, (L0 R0 L1 R1 L2 R2 L3 R3), in one Wide vector; the
    FIR loops are ZEL_WIDE_CLONES functions. */
using lanes::Wide;
constexpr int wideFrames = 4;

// The helpers below pass 32-byte vectors by value; they are always inlined into the loops, so
// the calling convention GCC warns about never applies. (Templates are instantiated at the end of
// the file, so the warning stays off to the end.)
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline Wide loadWide(const float* source) noexcept
{
    Wide values;
    std::memcpy(&values, source, sizeof(values));
    return values;
}

/** The first `count` floats of `values`. */
[[gnu::always_inline]] inline void storeWide(float* destination, const Wide& values, int count) noexcept
{
    if (count >= 8)
    {
        std::memcpy(destination, &values, sizeof(values));
        return;
    }
    float all[8];
    std::memcpy(all, &values, sizeof(values));
    std::memcpy(destination, all, sizeof(float) * (size_t) count);
}

/** sum over j of g[j] (at(hi + j) + at(lo - j)), frames two floats apart; four partial sums so
    that the additions do not wait on each other. */
template <int fixedPairs>
[[gnu::always_inline]] inline Wide symmetricSum(const float* hi, const float* lo, const float* g, int pairs) noexcept
{
    if constexpr (fixedPairs > 0)
        pairs = fixedPairs; // the later stages' few coefficients, unrolled
    Wide s0 {}, s1 {}, s2 {}, s3 {};
    int j = 0;
    for (; j + 4 <= pairs; j += 4)
    {
        s0 += (loadWide(hi + 2 * j) + loadWide(lo - 2 * j)) * g[j];
        s1 += (loadWide(hi + 2 * j + 2) + loadWide(lo - 2 * j - 2)) * g[j + 1];
        s2 += (loadWide(hi + 2 * j + 4) + loadWide(lo - 2 * j - 4)) * g[j + 2];
        s3 += (loadWide(hi + 2 * j + 6) + loadWide(lo - 2 * j - 6)) * g[j + 3];
    }
    if (j < pairs)
        s0 += (loadWide(hi + 2 * j) + loadWide(lo - 2 * j)) * g[j];
    if (j + 1 < pairs)
        s1 += (loadWide(hi + 2 * j + 2) + loadWide(lo - 2 * j - 2)) * g[j + 1];
    if (j + 2 < pairs)
        s2 += (loadWide(hi + 2 * j + 4) + loadWide(lo - 2 * j - 4)) * g[j + 2];
    return (s0 + s1) + (s2 + s3);
}
/** Calls call(std::integral_constant<int, K>) for the few pair counts that get a loop of their
    own (unrolled), call(std::integral_constant<int, 0>) for the others. */
template <typename Call>
void withFixedPairs(int pairs, Call&& call)
{
    switch (pairs)
    {
        case 2: return call(std::integral_constant<int, 2> {});
        case 3: return call(std::integral_constant<int, 3> {});
        case 4: return call(std::integral_constant<int, 4> {});
        case 5: return call(std::integral_constant<int, 5> {});
        case 6: return call(std::integral_constant<int, 6> {});
        case 7: return call(std::integral_constant<int, 7> {});
        case 8: return call(std::integral_constant<int, 8> {});
        default: return call(std::integral_constant<int, 0> {});
    }
}

/** step(done, n) for consecutive pieces of at most `capacity` frames. */
template <typename Step>
void inPieces(int frames, int capacity, Step&& step)
{
    for (int done = 0; done < frames; done += capacity)
        step(done, std::min(capacity, frames - done));
}
} // namespace

HalfBandDesign HalfBandDesign::kaiser(double attenuationDb, double transitionWidth)
{
    // Kaiser's estimate of the length, N = (A - 7.95) / (14.36 dF) + 1 taps; 4K - 1 taps cover it.
    const double taps = (attenuationDb - 7.95) / (14.36 * std::max(1.0e-3, transitionWidth)) + 1.0;
    return kaiserWithPairs(attenuationDb, std::max(1, (int) std::ceil((taps + 1.0) / 4.0)));
}

HalfBandDesign HalfBandDesign::kaiserWithPairs(double attenuationDb, int pairs)
{
    pairs = std::max(1, pairs);
    const double beta = kaiserBeta(attenuationDb);
    const double halfWidth = 2.0 * pairs; // the window reaches zero at the next even tap
    const double normaliser = besselI0(beta);

    std::vector<double> taps((size_t) pairs);
    double sum = 0.0;
    for (int j = 0; j < pairs; ++j)
    {
        const double d = 2.0 * j + 1.0;
        const double sinc = ((j % 2) == 0 ? 1.0 : -1.0) / (pi * d); // sin(pi d / 2) / (pi d)
        const double u = d / halfWidth;
        taps[(size_t) j] = sinc * besselI0(beta * std::sqrt(1.0 - u * u)) / normaliser;
        sum += taps[(size_t) j];
    }

    // 0.5 + 2 sum g = 1 at 0 Hz.
    HalfBandDesign design;
    design.coefficients.resize((size_t) pairs);
    for (int j = 0; j < pairs; ++j)
        design.coefficients[(size_t) j] = (float) (taps[(size_t) j] * 0.25 / sum);
    return design;
}

double HalfBandDesign::magnitudeAt(double frequency) const noexcept
{
    double response = 0.5;
    for (int j = 0; j < pairs(); ++j)
        response += 2.0 * (double) coefficients[(size_t) j] * std::cos(2.0 * pi * frequency * (2.0 * j + 1.0));
    return std::abs(response);
}

//==============================================================================
HalfBandUpsampler::HalfBandUpsampler(const HalfBandDesign& design)
    : pairs(std::max(1, design.pairs()))
{
    gains.assign((size_t) pairs, 0.0f);
    for (int j = 0; j < design.pairs(); ++j)
        gains[(size_t) j] = 2.0f * design.coefficients[(size_t) j];
}

// The buffer: 2K - 1 frames of history, the block, and the three frames more that the last
// register of a block reads into lanes whose results are thrown away.
void HalfBandUpsampler::prepare(int maximumInputFrames)
{
    capacity = std::max(1, maximumInputFrames);
    samples.assign((size_t) 2 * (size_t) (2 * pairs - 1 + capacity + wideFrames - 1), 0.0f);
}

void HalfBandUpsampler::reset() noexcept
{
    std::fill(samples.begin(), samples.end(), 0.0f);
}

void HalfBandUpsampler::append(const float* interleavedIn, int frames) noexcept
{
    std::memcpy(samples.data() + 2 * (2 * pairs - 1), interleavedIn, sizeof(float) * 2 * (size_t) frames);
}

void HalfBandUpsampler::append(const float* left, const float* right, int frames) noexcept
{
    float* x = samples.data() + 2 * (2 * pairs - 1);
    int i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        const Lanes l = load(left + i), r = load(right + i);
        store(x + 2 * i, interleaveLow(l, r));
        store(x + 2 * i + 4, interleaveHigh(l, r));
    }
    for (; i < frames; ++i)
    {
        x[2 * i] = left[i];
        x[2 * i + 1] = right[i];
    }
}

template <bool planarOut>
void HalfBandUpsampler::run(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept
{
    withFixedPairs(pairs, [&](auto fixed) { runWith<planarOut, decltype(fixed)::value>(interleavedOut, leftOut, rightOut, frames); });
}

template <bool planarOut, int fixedPairs>
ZEL_WIDE_CLONES void HalfBandUpsampler::runWith(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept
{
    // Output 2m = sum over j of 2 g[j] (x[m - K + 1 + j] + x[m - K - j]); output 2m + 1 = x[m - K + 1].
    const int history = 2 * pairs - 1;
    const float* x = samples.data();
    const float* g = gains.data();
    for (int i = 0; i < frames; i += wideFrames)
    {
        const int m = history + i;
        const float* hi = x + 2 * (m - pairs + 1);
        const float* lo = x + 2 * (m - pairs);
        const Wide even = symmetricSum<fixedPairs>(hi, lo, g, pairs); // outputs 2i, 2i + 2, 2i + 4, 2i + 6
        const Wide odd = loadWide(hi);                                // outputs 2i + 1, 2i + 3, ...
        const int count = std::min(wideFrames, frames - i);           // inputs whose outputs are kept
        if constexpr (planarOut)
        {
            storeWide(leftOut + 2 * i, __builtin_shufflevector(even, odd, 0, 8, 2, 10, 4, 12, 6, 14), 2 * count);
            storeWide(rightOut + 2 * i, __builtin_shufflevector(even, odd, 1, 9, 3, 11, 5, 13, 7, 15), 2 * count);
        }
        else
        {
            storeWide(interleavedOut + 4 * i, __builtin_shufflevector(even, odd, 0, 1, 8, 9, 2, 3, 10, 11), std::min(8, 4 * count));
            if (count > 2)
                storeWide(interleavedOut + 4 * i + 8, __builtin_shufflevector(even, odd, 4, 5, 12, 13, 6, 7, 14, 15), 4 * count - 8);
        }
    }
    std::memmove(samples.data(), samples.data() + 2 * frames, sizeof(float) * 2 * (size_t) history);
}

void HalfBandUpsampler::interleavedToInterleaved(const float* interleavedIn, float* interleavedOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 append(interleavedIn + 2 * done, n);
                 run<false>(interleavedOut + 4 * done, nullptr, nullptr, n);
             });
}

void HalfBandUpsampler::channelsToInterleaved(const float* left, const float* right, float* interleavedOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 append(left + done, right + done, n);
                 run<false>(interleavedOut + 4 * done, nullptr, nullptr, n);
             });
}

void HalfBandUpsampler::interleavedToChannels(const float* interleavedIn, float* leftOut, float* rightOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 append(interleavedIn + 2 * done, n);
                 run<true>(nullptr, leftOut + 2 * done, rightOut + 2 * done, n);
             });
}

void HalfBandUpsampler::channelsToChannels(const float* left, const float* right, float* leftOut, float* rightOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 append(left + done, right + done, n);
                 run<true>(nullptr, leftOut + 2 * done, rightOut + 2 * done, n);
             });
}

//==============================================================================
HalfBandDownsampler::HalfBandDownsampler(const HalfBandDesign& design, int extra)
    : pairs(std::max(1, design.pairs())), extraDelay(extra != 0 ? 1 : 0)
{
    gains.assign((size_t) pairs, 0.0f);
    for (int j = 0; j < design.pairs(); ++j)
        gains[(size_t) j] = design.coefficients[(size_t) j];
}

// Each stream: 2K frames of history (the FIR reaches 2K - 1 back, one more with the extra
// delay), the block, and the three frames that a block's last register reads in vain.
void HalfBandDownsampler::prepare(int maximumOutputFrames)
{
    capacity = std::max(1, maximumOutputFrames);
    const size_t size = (size_t) 2 * (size_t) (2 * pairs + capacity + wideFrames - 1);
    evenSamples.assign(size, 0.0f);
    oddSamples.assign(size, 0.0f);
}

void HalfBandDownsampler::reset() noexcept
{
    std::fill(evenSamples.begin(), evenSamples.end(), 0.0f);
    std::fill(oddSamples.begin(), oddSamples.end(), 0.0f);
}

void HalfBandDownsampler::split(const float* in, int frames) noexcept
{
    float* even = evenSamples.data() + 2 * (2 * pairs);
    float* odd = oddSamples.data() + 2 * (2 * pairs);
    int i = 0;
    for (; i + 2 <= frames; i += 2)
    {
        const Lanes a = load(in + 4 * i), b = load(in + 4 * i + 4); // input frames 2i .. 2i + 3
        store(even + 2 * i, __builtin_shufflevector(a, b, 0, 1, 4, 5));
        store(odd + 2 * i, __builtin_shufflevector(a, b, 2, 3, 6, 7));
    }
    for (; i < frames; ++i)
    {
        even[2 * i] = in[4 * i];
        even[2 * i + 1] = in[4 * i + 1];
        odd[2 * i] = in[4 * i + 2];
        odd[2 * i + 1] = in[4 * i + 3];
    }
}

void HalfBandDownsampler::split(const float* left, const float* right, int frames) noexcept
{
    float* even = evenSamples.data() + 2 * (2 * pairs);
    float* odd = oddSamples.data() + 2 * (2 * pairs);
    int i = 0;
    for (; i + 2 <= frames; i += 2)
    {
        const Lanes l = load(left + 2 * i), r = load(right + 2 * i); // input samples 2i .. 2i + 3
        store(even + 2 * i, leftOfAlternate(l, r));
        store(odd + 2 * i, rightOfAlternate(l, r));
    }
    for (; i < frames; ++i)
    {
        even[2 * i] = left[2 * i];
        even[2 * i + 1] = right[2 * i];
        odd[2 * i] = left[2 * i + 1];
        odd[2 * i + 1] = right[2 * i + 1];
    }
}

template <bool planarOut>
void HalfBandDownsampler::run(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept
{
    withFixedPairs(pairs, [&](auto fixed) { runWith<planarOut, decltype(fixed)::value>(interleavedOut, leftOut, rightOut, frames); });
}

template <bool planarOut, int fixedPairs>
ZEL_WIDE_CLONES void HalfBandDownsampler::runWith(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept
{
    // y[m] = 0.5 o[m - K] + sum over j of g[j] (e[m - K + 1 + j] + e[m - K - j]), with e the even
    // input samples and o the odd ones. One sample of extra delay turns the odd samples into the
    // even ones one sample late, and the even ones into the odd ones.
    const int history = 2 * pairs;
    const float* e = extraDelay != 0 ? oddSamples.data() : evenSamples.data();
    const float* o = extraDelay != 0 ? evenSamples.data() : oddSamples.data();
    const float* g = gains.data();
    for (int i = 0; i < frames; i += wideFrames)
    {
        const int m = history + i;
        const int newestEven = m - extraDelay;
        const Wide y = symmetricSum<fixedPairs>(e + 2 * (newestEven - pairs + 1), e + 2 * (newestEven - pairs), g, pairs)
                       + loadWide(o + 2 * (m - pairs)) * 0.5f;
        const int count = std::min(wideFrames, frames - i);
        if constexpr (planarOut)
        {
            for (int k = 0; k < count; ++k)
            {
                leftOut[i + k] = y[2 * k];
                rightOut[i + k] = y[2 * k + 1];
            }
        }
        else
        {
            storeWide(interleavedOut + 2 * i, y, 2 * count);
        }
    }
    std::memmove(evenSamples.data(), evenSamples.data() + 2 * frames, sizeof(float) * 2 * (size_t) history);
    std::memmove(oddSamples.data(), oddSamples.data() + 2 * frames, sizeof(float) * 2 * (size_t) history);
}

void HalfBandDownsampler::interleavedToInterleaved(const float* interleavedIn, float* interleavedOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 split(interleavedIn + 4 * done, n);
                 run<false>(interleavedOut + 2 * done, nullptr, nullptr, n);
             });
}

void HalfBandDownsampler::channelsToInterleaved(const float* left, const float* right, float* interleavedOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 split(left + 2 * done, right + 2 * done, n);
                 run<false>(interleavedOut + 2 * done, nullptr, nullptr, n);
             });
}

void HalfBandDownsampler::interleavedToChannels(const float* interleavedIn, float* leftOut, float* rightOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 split(interleavedIn + 4 * done, n);
                 run<true>(nullptr, leftOut + done, rightOut + done, n);
             });
}

void HalfBandDownsampler::channelsToChannels(const float* left, const float* right, float* leftOut, float* rightOut, int frames) noexcept
{
    inPieces(frames, capacity, [&](int done, int n)
             {
                 split(left + 2 * done, right + 2 * done, n);
                 run<true>(nullptr, leftOut + done, rightOut + done, n);
             });
}
} // namespace zel::oversampling
