#pragma once

#include "dsp/framework/Lanes.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
/** Compiles a function twice, for processors with AVX2 and FMA and for the rest; the program picks
    one when it loads. Functions on Wide vectors run them in one AVX register that way. (Not under
    ThreadSanitizer: the loader runs the choosing function before the sanitizer's runtime is up,
    and the instrumented call crashes the program at start.) */
#define ZEL_WIDE_CLONES __attribute__((target_clones("avx2,fma", "default")))
#else
#define ZEL_WIDE_CLONES
#endif

namespace zel::lanes
{
/** Eight floats side by side: one AVX register in a ZEL_WIDE_CLONES function on a processor with
    AVX2, two SSE registers elsewhere. Every lane does the same arithmetic as it would alone, so a
    value's result never depends on its place in the register or on the processor's register
    width (but FMA, where used, rounds a product and a sum once). */
using Wide = float __attribute__((vector_size(32)));
using WideMask = int __attribute__((vector_size(32)));

/** Four floats from memory that need not be aligned. */
inline Lanes load(const float* source) noexcept
{
    Lanes values;
    std::memcpy(&values, source, sizeof(values));
    return values;
}

/** Four floats to memory that need not be aligned. */
inline void store(float* destination, Lanes values) noexcept
{
    std::memcpy(destination, &values, sizeof(values));
}

/** tanh in every lane, within a unit or two in the last place of the exact result (the C library's
    tanhf is within one or two), for a vector of 4 or 8 floats. Odd, exactly 0 at 0, exactly +-1
    from |x| = 9.02 on, NaN for NaN.
    - |x| < 0.55: x + x^3 (c3 + c5 x^2 + ... + c17 x^14), the Taylor series; the first term left
      out is below a tenth of a unit in the last place there.
    - above: 1 - 2 / (e^(2|x|) + 1), with e^t = 2^n e^r, n the nearest whole number to t log2(e),
      r = t - n ln 2 within +-0.347 (ln 2 in two parts so that n ln 2 is exact), e^r by its series
      to r^7 / 7!. There tanh is 0.5 or more, so the subtraction loses nothing. */
template <typename Vector>
[[gnu::always_inline]] inline Vector tanhOf(const Vector& x) noexcept
{
    using Mask = decltype(x < x); // the integers of the same width
    const Vector a = (Vector) ((Mask) x & 0x7fffffff);

    const Vector s = a * a;
    Vector p = Vector {} + 6404582.0f / 10854718875.0f;
    p = p * s - 929569.0f / 638512875.0f;
    p = p * s + 21844.0f / 6081075.0f;
    p = p * s - 1382.0f / 155925.0f;
    p = p * s + 62.0f / 2835.0f;
    p = p * s - 17.0f / 315.0f;
    p = p * s + 2.0f / 15.0f;
    p = p * s - 1.0f / 3.0f;
    const Vector small = a + a * s * p;

    // e^(2|x|), 2|x| held at 20 or below: tanh is 1.0f from 9.02 on anyway.
    Vector t = a + a;
    t = t < 20.0f ? t : Vector {} + 20.0f;
    // Nearest whole number by the 1.5 x 2^23 trick (the rounding mode is round-to-nearest).
    const Vector n = (t * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    const Vector r = (t - n * 0.693359375f) - n * -2.12194440e-4f;
    Vector e = Vector {} + 1.0f / 5040.0f;
    e = e * r + 1.0f / 720.0f;
    e = e * r + 1.0f / 120.0f;
    e = e * r + 1.0f / 24.0f;
    e = e * r + 1.0f / 6.0f;
    e = e * r + 0.5f;
    e = e * r + 1.0f;
    e = e * r + 1.0f;
    // 2^n from the exponent bits; n is between 0 and 29 here.
    const Mask twoToN = (__builtin_convertvector(n, Mask) + 127) << 23;
    e = e * (Vector) twoToN;
    const Vector large = 1.0f - 2.0f / (e + 1.0f);

    // NaN fails the comparison and goes the first way, which keeps it.
    const Vector y = a >= 0.55f ? large : small;
    return (Vector) (((Mask) y) | ((Mask) x & (-0x7fffffff - 1)));
}

/** x^p in every lane for positive normal x, as 2^(p log2 x), in float: within two units in the
    last place of the exact result while |p log2 x| stays below 32, for a vector of 4 or 8 floats.
    The result is held between about 2^-126 and 2^127.
    - log2 x = k + l with x = m 2^k, m within [sqrt(1/2), sqrt(2)), l = log2 m; ln m = ln(1 + f) =
      f - f^2 / 2 + f^3 P(f), P of degree 8 fitted on that range (error near a unit in the last
      place of a float).
    - p k is formed exactly (p split into a 12-bit head and the rest), so only p l, below |p| / 2,
      is rounded: y = p k + p l = n + r with n whole and r within +-0.5.
    - 2^y = 2^n 2^r, 2^r = 1 + r Q(r), Q of degree 5. */
template <typename Vector>
[[gnu::always_inline]] inline Vector powerOf(const Vector& x, float p) noexcept
{
    using Mask = decltype(x < x);
    const Mask bits = (Mask) x;
    Mask k = ((bits >> 23) & 0xff) - 127;
    Vector m = (Vector) ((bits & 0x007fffff) | 0x3f800000);
    const Mask large = m > 1.41421356f;
    m = large ? m * 0.5f : m;
    k = k - large; // the mask is -1 where m was halved
    const Vector f = m - 1.0f;
    const Vector z = f * f;
    Vector q = Vector {} + 7.0376836292e-2f;
    q = q * f - 1.1514610310e-1f;
    q = q * f + 1.1676998740e-1f;
    q = q * f - 1.2420140846e-1f;
    q = q * f + 1.4249322787e-1f;
    q = q * f - 1.6668057665e-1f;
    q = q * f + 2.0000714765e-1f;
    q = q * f - 2.4999993993e-1f;
    q = q * f + 3.3333331174e-1f;
    const Vector l = (f + (f * z * q - 0.5f * z)) * 1.44269504088896341f;

    // p = head + tail, head with 12 significant bits: head k is exact for |k| < 2^12.
    std::uint32_t pBits;
    std::memcpy(&pBits, &p, sizeof pBits);
    pBits &= 0xfffff000u;
    float head;
    std::memcpy(&head, &pBits, sizeof head);
    const float tail = p - head;
    const Vector kf = __builtin_convertvector(k, Vector);
    const Vector whole = kf * head;
    // Nearest whole numbers by the 1.5 x 2^23 trick (the rounding mode is round-to-nearest).
    const Vector n1 = (whole + 12582912.0f) - 12582912.0f;
    const Vector y = (whole - n1) + (kf * tail + l * p);
    const Vector n2 = (y + 12582912.0f) - 12582912.0f;
    const Vector r = y - n2;
    Vector n = n1 + n2;
    n = n > -126.0f ? n : Vector {} - 126.0f;
    n = n < 127.0f ? n : Vector {} + 127.0f;

    Vector e = Vector {} + 1.535336188319500e-4f;
    e = e * r + 1.339887440266574e-3f;
    e = e * r + 9.618437357674640e-3f;
    e = e * r + 5.550332471162809e-2f;
    e = e * r + 2.402264791363012e-1f;
    e = e * r + 6.931472028550421e-1f;
    e = e * r + 1.0f;
    const Mask twoToN = (__builtin_convertvector(n, Mask) + 127) << 23;
    return e * (Vector) twoToN;
}

inline Lanes tanh(Lanes x) noexcept
{
    return tanhOf(x);
}

/** The same for one float (lane 0 of the vector code), for loops' last few values. */
inline float tanh(float x) noexcept
{
    return tanh(Lanes { x, x, x, x })[0]; // not broadcast(), which adds to +0 and loses -0's sign
}
} // namespace zel::lanes
