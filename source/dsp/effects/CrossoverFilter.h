#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace effects
{
/** A fourth-order Linkwitz-Riley low or high pass, or the second-order all-pass that a low and a
    high pass at the same cutoff sum to: second-order TPT sections with g = tan(pi f / fs),
    h = 1 / (1 + sqrt(2) g + g^2). Coefficients, steps and state are those of
    juce::dsp::LinkwitzRileyFilter, so the output is the same to the bit; the channels run side by
    side in vector lanes, and two filters in series can run in one pass. */
class CrossoverFilter
{
public:
    enum class Type
    {
        lowpass,
        highpass,
        allpass
    };

    CrossoverFilter();

    void setType(Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }
    void setCutoffFrequency(float frequency) noexcept;
    float getCutoffFrequency() const noexcept { return cutoff; }

    /** Sizes the state for the channels (allocates) and clears it. */
    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** True when every state value is exactly 0: silence in then gives exact silence out, so a
        silent block may be skipped without changing anything. */
    bool isAtRest() const noexcept;

    /** Filters the first `numChannels` channels (at most the prepared count) in place. */
    void process(float* const* channels, int numChannels, int numSamples) noexcept;

    /** `first`, then `second`, on the same audio in one pass: what first.process and then
        second.process give, to the bit. Both must be prepared for the channels. For one or two
        channels the two filters share the vector lanes, the second one sample behind the first. */
    static void processInSeries(CrossoverFilter& first, CrossoverFilter& second, float* const* channels, int numChannels,
                                int numSamples) noexcept;

    /** The six filters of a three-band split, in the order each band runs them:
        low = lowAllpass(lowPass(x)), middle = middleLowPass(middleHighPass(x)),
        high = highPass(highLowCut(x)). */
    struct ThreeBands
    {
        CrossoverFilter& lowPass;        // low pass at the low crossover
        CrossoverFilter& lowAllpass;     // all-pass at the high crossover
        CrossoverFilter& middleHighPass; // high pass at the low crossover
        CrossoverFilter& middleLowPass;  // low pass at the high crossover
        CrossoverFilter& highLowCut;     // high pass at the low crossover
        CrossoverFilter& highPass;       // high pass at the high crossover
    };

    /** Each band from `input` into its own channels, to the bit what processInSeries on a copy of
        the input gives it, in one pass. The three filters at the low crossover all start with the
        same section on the same input, the two high passes there go on alike, and the middle and
        high bands' filters at the high crossover start alike again: while the states show that
        they have run in step, each of these is computed once and its state handed to every
        filter that holds it. Returns false, touching nothing, when that is not so (types,
        coefficients or states differ), or for more than two channels. */
    static bool splitInThree(const ThreeBands& filters, const float* const* input, float* const* low, float* const* middle,
                             float* const* high, int numChannels, int numSamples) noexcept;

private:
    void update() noexcept;
    void snapToZero() noexcept;
    static void processPipelined(CrossoverFilter& first, CrossoverFilter& second, float* const* channels, int numChannels,
                                 int numSamples) noexcept;

    double sampleRate = 44100.0;
    float cutoff = 2000.0f;
    Type type = Type::lowpass;
    float g = 0.0f, r2 = 0.0f, h = 0.0f;
    std::vector<float> s1, s2, s3, s4; // per channel

    friend struct CrossoverPass;
    friend struct PipelinedPair;
    friend struct ThreeBandPipeline;
};
} // namespace effects
