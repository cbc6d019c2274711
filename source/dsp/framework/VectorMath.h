#pragma once

namespace zel::vector_math
{
/** Block versions of the float functions the audio path calls once per sample. Four samples go
    through at a time (SSE2), computed in double precision and rounded to float once, so that
    every result is the correctly rounded float or its neighbour, as close as std::pow, std::log10
    and juce::Decibels give on the same float arguments (they are up to a unit or two away).
    `in` and `out` may be the same array. */

/** True where the vector code runs (x86-64 with AVX2 and FMA); elsewhere the functions below call
    the C library's own, one value at a time. */
bool usesVectorCode() noexcept;

/** out = x^exponent, for 0 < x and |exponent x log2(x)| < 126 (a gain computer's range); where the
    argument is outside it the result is of no use, but finite. */
void power(const float* in, float exponent, float* out, int numValues) noexcept;

/** out = 10^(dB x 0.05) with the product rounded to float first, as juce::Decibels::decibelsToGain
    computes it; 0 for -100 dB and below. For dB below +600. */
void decibelsToGain(const float* in, float* out, int numValues) noexcept;

/** out = log10(x) for positive normal x; finite where x is 0 or below. */
void log10(const float* in, float* out, int numValues) noexcept;
} // namespace zel::vector_math
