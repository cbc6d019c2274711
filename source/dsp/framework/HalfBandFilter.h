#pragma once

#include <vector>

namespace zel::oversampling
{
/** A linear-phase half-band low-pass FIR of 4K - 1 taps: 0.5 at the centre, zero at every other
    even distance from it, and K coefficients g[0..K-1] at the odd distances 1, 3, ..., 2K - 1 (the
    same on both sides). Its response is 0.5 at a quarter of its rate and mirrors about that point,
    so the pass band ripple equals the stop band's.

    Designed as a windowed sinc, g[j] = sin(pi d / 2) / (pi d) w(d) with d = 2j + 1 and a Kaiser
    window w reaching zero at the next even tap (d = 2K); the coefficients are then scaled so that
    the gain at 0 Hz is exactly 1. Kaiser's formulas choose K and the window's beta from the
    attenuation wanted and the transition width. The design is computed in double precision from
    these two numbers alone, so the same numbers give the same coefficients on every run. */
struct HalfBandDesign
{
    std::vector<float> coefficients; // g[0..K-1]

    int pairs() const noexcept { return (int) coefficients.size(); }

    /** attenuationDb: stop band attenuation (and pass band ripple, 20 log10(1 + delta)).
        transitionWidth: from the pass band edge to the stop band edge, as a fraction of the
        filter's rate (the edges sit at 0.25 -+ transitionWidth / 2). */
    static HalfBandDesign kaiser(double attenuationDb, double transitionWidth);

    /** The same with the number of pairs given; beta from the attenuation. */
    static HalfBandDesign kaiserWithPairs(double attenuationDb, int pairs);

    /** The magnitude of the full filter at `frequency` (a fraction of its rate, 0 to 0.5). */
    double magnitudeAt(double frequency) const noexcept;
};

/** Doubles the rate of a stereo signal through a half-band design. Of every two outputs, one is
    the input delayed (the centre tap, times the gain of 2 that the zeros in between need) and
    only the other is computed: a 2K-tap FIR on the input, its symmetric halves added before the
    multiplication. Both channels of four consecutive frames share one vector register
    (L, R of frame n, L, R of frame n + 1, ...: one AVX register, or two SSE ones on processors
    without AVX2), so each coefficient costs two loads, an addition and a multiply-add per four
    frames. The state is kept per sample: how a signal is cut into blocks never changes the result.

    Delay: 2K - 1 samples of the output rate. */
class HalfBandUpsampler
{
public:
    explicit HalfBandUpsampler(const HalfBandDesign& design);

    /** Allocates for blocks of up to maximumInputFrames and clears the state. Not for the audio thread. */
    void prepare(int maximumInputFrames);
    void reset() noexcept;

    int getDelay() const noexcept { return 2 * pairs - 1; }

    /** `frames` stereo frames in, 2 x `frames` out. The input is interleaved (L R L R ...) or two
        channels (left, right); the output interleaved or two channels likewise. */
    void interleavedToInterleaved(const float* interleavedIn, float* interleavedOut, int frames) noexcept;
    void channelsToInterleaved(const float* left, const float* right, float* interleavedOut, int frames) noexcept;
    void interleavedToChannels(const float* interleavedIn, float* leftOut, float* rightOut, int frames) noexcept;
    void channelsToChannels(const float* left, const float* right, float* leftOut, float* rightOut, int frames) noexcept;

private:
    void append(const float* interleavedIn, int frames) noexcept;
    void append(const float* left, const float* right, int frames) noexcept;
    template <bool planarOut>
    void run(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept;
    template <bool planarOut, int fixedPairs>
    void runWith(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept;

    int pairs;
    std::vector<float> gains;   // 2 g[j], the zeros' gain included
    std::vector<float> samples; // interleaved: 2K frames of history, then the block
    int capacity = 0;           // frames of block the buffer holds
};

/** Halves the rate of a stereo signal through a half-band design, computing only the outputs
    kept: the input's even and odd samples go to two streams, an output is 0.5 times one odd
    sample plus a 2K-tap FIR on the even ones. The same vector layout as the upsampler.

    Delay: 2K - 1 samples of the input rate, plus `extraDelay` (0 or 1) more, with no extra cost:
    the streams are read one sample further back, so a chain of stages can make up a whole number
    of samples at the lowest rate. */
class HalfBandDownsampler
{
public:
    HalfBandDownsampler(const HalfBandDesign& design, int extraDelay);

    void prepare(int maximumOutputFrames);
    void reset() noexcept;

    int getDelay() const noexcept { return 2 * pairs - 1 + extraDelay; }

    /** 2 x `frames` stereo frames in, `frames` out; interleaved or two channels each side. */
    void interleavedToInterleaved(const float* interleavedIn, float* interleavedOut, int frames) noexcept;
    void channelsToInterleaved(const float* left, const float* right, float* interleavedOut, int frames) noexcept;
    void interleavedToChannels(const float* interleavedIn, float* leftOut, float* rightOut, int frames) noexcept;
    void channelsToChannels(const float* left, const float* right, float* leftOut, float* rightOut, int frames) noexcept;

private:
    void split(const float* interleavedIn, int frames) noexcept;
    void split(const float* left, const float* right, int frames) noexcept;
    template <bool planarOut>
    void run(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept;
    template <bool planarOut, int fixedPairs>
    void runWith(float* interleavedOut, float* leftOut, float* rightOut, int frames) noexcept;

    int pairs;
    int extraDelay;
    std::vector<float> gains;
    std::vector<float> evenSamples; // input samples 0, 2, 4, ... (interleaved, history then block)
    std::vector<float> oddSamples;  // input samples 1, 3, 5, ...
    int capacity = 0;
};
} // namespace zel::oversampling
