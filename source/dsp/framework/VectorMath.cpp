#include "dsp/framework/VectorMath.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZEL_VECTOR_MATH_AVX2 1
#include <immintrin.h>
#endif

namespace zel::vector_math
{
namespace
{
#if ZEL_VECTOR_MATH_AVX2
// The vector code needs AVX2 and FMA (x86-64 since 2013); older processors take the library's own
// functions below. The functions are compiled for those instructions one by one, so the rest of
// the program still runs on any x86-64.
#define ZEL_AVX2 __attribute__((target("avx2,fma")))

bool hasAvx2() noexcept
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
}

constexpr double log2OfE = 1.4426950408889634074;
constexpr double lnOf2 = 0.69314718055994530942;
constexpr double log2Of10 = 3.3219280948873623479;
constexpr double log10Of2 = 0.30102999566398119521;

/** log2 of four positive normal floats, in double (error below 1e-11); finite for any input. */
ZEL_AVX2 inline __m256d log2Of(__m128 x) noexcept
{
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)).
    const __m128i bits = _mm_castps_si128(x);
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    __m128 mantissa = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000)));
    const __m128 large = _mm_cmpgt_ps(mantissa, _mm_set1_ps(1.41421356f));
    mantissa = _mm_blendv_ps(mantissa, _mm_mul_ps(mantissa, _mm_set1_ps(0.5f)), large);
    exponent = _mm_sub_epi32(exponent, _mm_castps_si128(large)); // the mask is -1 where halved

    // ln m = 2 atanh(s) = 2 (s + s^3/3 + ... + s^11/11), s = (m - 1) / (m + 1), |s| <= 0.1716; the
    // first term left out is below 1e-11 of the sum.
    const __m256d m = _mm256_cvtps_pd(mantissa);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, one), _mm256_add_pd(m, one));
    const __m256d s2 = _mm256_mul_pd(s, s);
    __m256d p = _mm256_set1_pd(1.0 / 11.0);
    p = _mm256_fmadd_pd(p, s2, _mm256_set1_pd(1.0 / 9.0));
    p = _mm256_fmadd_pd(p, s2, _mm256_set1_pd(1.0 / 7.0));
    p = _mm256_fmadd_pd(p, s2, _mm256_set1_pd(1.0 / 5.0));
    p = _mm256_fmadd_pd(p, s2, _mm256_set1_pd(1.0 / 3.0));
    p = _mm256_fmadd_pd(p, s2, one);
    const __m256d ln = _mm256_mul_pd(_mm256_add_pd(s, s), p);
    return _mm256_fmadd_pd(ln, _mm256_set1_pd(log2OfE), _mm256_cvtepi32_pd(exponent));
}

/** 2^y for four doubles, rounded to float once; y is held within +-126. */
ZEL_AVX2 inline __m128 exp2Of(__m256d y) noexcept
{
    // 2^y = 2^n e^t with n the nearest whole number and t = (y - n) ln 2 within +-0.347; e^t by its
    // series to t^9/9! (the rest is below 1e-11 of it). The float 2^n then scales exactly.
    y = _mm256_min_pd(_mm256_max_pd(y, _mm256_set1_pd(-126.0)), _mm256_set1_pd(126.0));
    const __m128i whole = _mm256_cvtpd_epi32(y);
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(y, _mm256_cvtepi32_pd(whole)), _mm256_set1_pd(lnOf2));
    __m256d p = _mm256_set1_pd(1.0 / 362880.0);
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0 / 40320.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0 / 5040.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0 / 720.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0 / 120.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0 / 24.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0 / 6.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(0.5));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0));
    p = _mm256_fmadd_pd(p, t, _mm256_set1_pd(1.0));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(_mm256_cvtpd_ps(p), scale);
}

struct Power
{
    __m256d exponent;
    ZEL_AVX2 __m128 operator()(__m128 x) const noexcept { return exp2Of(_mm256_mul_pd(log2Of(x), exponent)); }
};

struct DecibelsToGain
{
    ZEL_AVX2 __m128 operator()(__m128 decibels) const noexcept
    {
        const __m128 exponent = _mm_mul_ps(decibels, _mm_set1_ps(0.05f)); // rounded to float, as JUCE does
        const __m128 gain = exp2Of(_mm256_mul_pd(_mm256_cvtps_pd(exponent), _mm256_set1_pd(log2Of10)));
        return _mm_and_ps(_mm_cmpgt_ps(decibels, _mm_set1_ps(-100.0f)), gain);
    }
};

struct Log10
{
    ZEL_AVX2 __m128 operator()(__m128 x) const noexcept
    {
        return _mm256_cvtpd_ps(_mm256_mul_pd(log2Of(x), _mm256_set1_pd(log10Of2)));
    }
};

/** Runs `f` on four values at a time; the last one to three go through the same code in a padded
    group, so a value's result never depends on where it sits in the block. */
template <typename Function>
ZEL_AVX2 void forEachQuad(const float* in, float* out, int numValues, const Function& f) noexcept
{
    int i = 0;
    for (; i + 4 <= numValues; i += 4)
        _mm_storeu_ps(out + i, f(_mm_loadu_ps(in + i)));
    if (i < numValues)
    {
        alignas(16) float group[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        std::copy(in + i, in + numValues, group);
        _mm_store_ps(group, f(_mm_load_ps(group)));
        std::copy(group, group + (numValues - i), out + i);
    }
}

ZEL_AVX2 void powerAvx2(const float* in, float exponent, float* out, int numValues) noexcept
{
    forEachQuad(in, out, numValues, Power { _mm256_set1_pd((double) exponent) });
}

ZEL_AVX2 void decibelsToGainAvx2(const float* in, float* out, int numValues) noexcept
{
    forEachQuad(in, out, numValues, DecibelsToGain {});
}

ZEL_AVX2 void log10Avx2(const float* in, float* out, int numValues) noexcept
{
    forEachQuad(in, out, numValues, Log10 {});
}
#endif
} // namespace

bool usesVectorCode() noexcept
{
#if ZEL_VECTOR_MATH_AVX2
    return hasAvx2();
#else
    return false;
#endif
}

void power(const float* in, float exponent, float* out, int numValues) noexcept
{
#if ZEL_VECTOR_MATH_AVX2
    if (hasAvx2())
        return powerAvx2(in, exponent, out, numValues);
#endif
    for (int i = 0; i < numValues; ++i)
        out[i] = std::pow(in[i], exponent);
}

void decibelsToGain(const float* in, float* out, int numValues) noexcept
{
#if ZEL_VECTOR_MATH_AVX2
    if (hasAvx2())
        return decibelsToGainAvx2(in, out, numValues);
#endif
    for (int i = 0; i < numValues; ++i)
        out[i] = in[i] > -100.0f ? std::pow(10.0f, in[i] * 0.05f) : 0.0f;
}

void log10(const float* in, float* out, int numValues) noexcept
{
#if ZEL_VECTOR_MATH_AVX2
    if (hasAvx2())
        return log10Avx2(in, out, numValues);
#endif
    for (int i = 0; i < numValues; ++i)
        out[i] = std::log10(in[i]);
}
} // namespace zel::vector_math
