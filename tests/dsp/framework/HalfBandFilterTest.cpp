// The half-band stages behind "Oversampling": the designs hold their bands, an upsampler and a
// downsampler in a row give back a band-limited signal delayed by exactly their stated delay, the
// image of the upsampler and what the downsampler folds stay below the stop band, and neither the
// way a signal is cut into blocks nor the layout (interleaved or two channels) changes a sample.

#include "dsp/framework/HalfBandFilter.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using zel::oversampling::HalfBandDesign;
using zel::oversampling::HalfBandDownsampler;
using zel::oversampling::HalfBandUpsampler;

namespace
{
constexpr double twoPi = 6.283185307179586476925;

struct DesignCase
{
    double attenuationDb, transitionWidth;
};
// The designs the oversampling uses, and a steep and a loose one.
const DesignCase designCases[] = { { 80.0, 0.05 }, { 60.0, 0.225 }, { 50.0, 0.3625 }, { 100.0, 0.04 }, { 40.0, 0.1 } };

/** Stereo interleaved: a sine of `frequency` (a fraction of the rate) on the left, another at
    0.7 times it on the right, so that a swap of channels shows. */
std::vector<float> stereoSines(int frames, double frequency, float amplitude)
{
    std::vector<float> x((size_t) frames * 2);
    for (int i = 0; i < frames; ++i)
    {
        x[(size_t) 2 * i] = amplitude * (float) std::sin(twoPi * frequency * i);
        x[(size_t) 2 * i + 1] = amplitude * (float) std::sin(twoPi * 0.7 * frequency * i + 1.0);
    }
    return x;
}

/** The amplitude of `frequency` (a fraction of the rate) in one channel of interleaved stereo,
    from frame `from` on: a Hann-windowed single-bin transform. */
double amplitudeAt(const std::vector<float>& x, int channel, int from, double frequency)
{
    const int frames = (int) x.size() / 2 - from;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(twoPi * i / frames);
        const double v = x[(size_t) 2 * (from + i) + (size_t) channel] * w;
        re += v * std::cos(twoPi * frequency * i);
        im += v * std::sin(twoPi * frequency * i);
        windowSum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

/** Runs `in` through f(in, out, frames) in blocks of the given sizes, taken in turn. */
template <typename Process>
std::vector<float> inBlocks(const std::vector<float>& in, int inFloatsPerFrame, int outFloatsPerFrame,
                            const std::vector<int>& sizes, Process process)
{
    const int frames = (int) in.size() / inFloatsPerFrame;
    std::vector<float> out((size_t) frames * (size_t) outFloatsPerFrame);
    size_t k = 0;
    for (int done = 0; done < frames; ++k)
    {
        const int n = juce::jmin(sizes[k % sizes.size()], frames - done);
        process(in.data() + done * inFloatsPerFrame, out.data() + done * outFloatsPerFrame, n);
        done += n;
    }
    return out;
}
} // namespace

// Pass band flat within the design's ripple, stop band down by its attenuation (Kaiser's formulas
// land within a few dB of it), 0 Hz at exactly 1 and the half-band point at one half.
TEST(HalfBandFilter, DesignsHoldTheirBands)
{
    for (const auto& c : designCases)
    {
        SCOPED_TRACE(juce::String(c.attenuationDb) + " dB, width " + juce::String(c.transitionWidth));
        const auto design = HalfBandDesign::kaiser(c.attenuationDb, c.transitionWidth);
        const double ripple = std::pow(10.0, -(c.attenuationDb - 3.0) / 20.0);
        const double passEdge = 0.25 - c.transitionWidth / 2, stopEdge = 0.25 + c.transitionWidth / 2;
        double worstPass = 0.0, worstStop = 0.0;
        for (double f = 0.0; f <= 0.5; f += 1.0 / 4096.0)
        {
            const double m = design.magnitudeAt(f);
            if (f <= passEdge)
                worstPass = std::max(worstPass, std::abs(m - 1.0));
            if (f >= stopEdge)
                worstStop = std::max(worstStop, m);
        }
        EXPECT_LT(worstPass, ripple);
        EXPECT_LT(worstStop, ripple);
        EXPECT_NEAR(design.magnitudeAt(0.0), 1.0, 1.0e-6);
        EXPECT_NEAR(design.magnitudeAt(0.25), 0.5, 1.0e-6);
    }
}

// Up then down: a sine in the pass band comes back at its level, delayed by the two delays
// together (whole samples of the lower rate; the extra sample moves it one more sample of the
// higher rate, so it is read between two of the lower rate's samples). The image the upsampler
// leaves and what the downsampler lets fold back stay below the stop band.
TEST(HalfBandFilter, RoundTripIsADelayAndTheStopBandHolds)
{
    struct Case
    {
        DesignCase design;
        double frequency; // of the lower rate
        int extraDelay;
    };
    const Case cases[] = {
        { { 80.0, 0.05 }, 0.02, 0 },    { { 80.0, 0.05 }, 0.2, 0 },  { { 80.0, 0.05 }, 0.43, 0 },
        { { 80.0, 0.05 }, 0.2, 1 },     { { 60.0, 0.225 }, 0.1, 0 }, { { 60.0, 0.225 }, 0.25, 1 },
        { { 50.0, 0.3625 }, 0.03, 1 },
    };
    constexpr int frames = 8192, settle = 512;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.design.attenuationDb) + " dB, f " + juce::String(c.frequency) + ", extra " + juce::String(c.extraDelay));
        const auto design = HalfBandDesign::kaiser(c.design.attenuationDb, c.design.transitionWidth);
        const double ripple = std::pow(10.0, -(c.design.attenuationDb - 3.0) / 20.0);
        HalfBandUpsampler up(design);
        HalfBandDownsampler down(design, c.extraDelay);
        up.prepare(frames);
        down.prepare(frames);

        const auto in = stereoSines(frames, c.frequency, 0.5f);
        std::vector<float> high((size_t) frames * 4), out((size_t) frames * 2);
        up.interleavedToInterleaved(in.data(), high.data(), frames);

        // The image at 1 - f of the lower rate, that is 0.5 - f / 2 of the higher one; in the stop
        // band when the tone is in the pass band.
        if (c.frequency / 2 <= 0.25 - c.design.transitionWidth / 2)
        {
            EXPECT_LT(amplitudeAt(high, 0, 2 * settle, 0.5 - c.frequency / 2), 0.5 * ripple * 2.0);
        }

        down.interleavedToInterleaved(high.data(), out.data(), frames);
        const double delay = 0.5 * (up.getDelay() + down.getDelay()); // in lower-rate samples
        double worst = 0.0;
        for (int i = settle; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const double f = ch == 0 ? c.frequency : 0.7 * c.frequency;
                const double expected = 0.5 * std::sin(twoPi * f * (i - delay) + (ch == 0 ? 0.0 : 1.0));
                worst = std::max(worst, std::abs(out[(size_t) 2 * i + (size_t) ch] - expected));
            }
        EXPECT_LT(worst, 0.5 * 2.0 * ripple + 1.0e-6);
    }

    // A tone in the downsampler's stop band: what folds to the lower rate stays below it.
    for (const auto& c : designCases)
    {
        const auto design = HalfBandDesign::kaiser(c.attenuationDb, c.transitionWidth);
        const double ripple = std::pow(10.0, -(c.attenuationDb - 3.0) / 20.0);
        HalfBandDownsampler down(design, 0);
        down.prepare(frames);
        const double f = 0.25 + c.transitionWidth / 2 + 0.01; // of the higher rate
        const auto in = stereoSines(2 * frames, f, 0.5f);
        std::vector<float> out((size_t) frames * 2);
        down.interleavedToInterleaved(in.data(), out.data(), frames);
        EXPECT_LT(amplitudeAt(out, 0, settle, 1.0 - 2.0 * f), 0.5 * ripple * 2.0) << c.attenuationDb << " dB";
    }
}

// Whatever the blocks (one frame, odd lengths, lengths that change, longer than prepared) and
// whichever layout goes in and out, every output sample is the same to the bit.
TEST(HalfBandFilter, BlocksAndLayoutsGiveTheSameSamples)
{
    const std::vector<std::vector<int>> blockings = { { 4096 }, { 1 }, { 3, 1, 64, 7, 2, 300 }, { 5000 } };
    constexpr int frames = 4096, prepared = 512;
    juce::Random random(7);
    std::vector<float> in((size_t) frames * 2);
    for (auto& v : in)
        v = random.nextFloat() * 2.0f - 1.0f;
    std::vector<float> inLeft(frames), inRight(frames);
    for (int i = 0; i < frames; ++i)
    {
        inLeft[(size_t) i] = in[(size_t) 2 * i];
        inRight[(size_t) i] = in[(size_t) 2 * i + 1];
    }

    for (const int extraDelay : { 0, 1 })
        for (const int pairs : { 3, 5, 26 })
        {
            SCOPED_TRACE(juce::String(pairs) + " pairs, extra " + juce::String(extraDelay));
            const auto design = HalfBandDesign::kaiserWithPairs(70.0, pairs);
            std::vector<float> upReference, downReference;
            for (const auto& sizes : blockings)
            {
                HalfBandUpsampler up(design), upPlanar(design);
                HalfBandDownsampler down(design, extraDelay), downPlanar(design, extraDelay);
                for (auto* stage : { &up, &upPlanar })
                    stage->prepare(prepared);
                for (auto* stage : { &down, &downPlanar })
                    stage->prepare(prepared);

                const auto high = inBlocks(in, 2, 4, sizes, [&](const float* x, float* y, int n) { up.interleavedToInterleaved(x, y, n); });
                // The same through the two-channel entries: channels in, channels out.
                std::vector<float> highLeft(2 * frames), highRight(2 * frames);
                size_t k = 0;
                for (int done = 0; done < frames; ++k)
                {
                    const int n = juce::jmin(sizes[k % sizes.size()], frames - done);
                    upPlanar.channelsToChannels(inLeft.data() + done, inRight.data() + done, highLeft.data() + 2 * done,
                                                highRight.data() + 2 * done, n);
                    done += n;
                }
                for (int i = 0; i < 2 * frames; ++i)
                {
                    ASSERT_EQ(highLeft[(size_t) i], high[(size_t) 2 * i]) << i;
                    ASSERT_EQ(highRight[(size_t) i], high[(size_t) 2 * i + 1]) << i;
                }

                const auto low = inBlocks(high, 4, 2, sizes, [&](const float* x, float* y, int n) { down.interleavedToInterleaved(x, y, n); });
                std::vector<float> lowLeft(frames), lowRight(frames);
                k = 0;
                for (int done = 0; done < frames; ++k)
                {
                    const int n = juce::jmin(sizes[k % sizes.size()], frames - done);
                    downPlanar.channelsToChannels(highLeft.data() + 2 * done, highRight.data() + 2 * done, lowLeft.data() + done,
                                                  lowRight.data() + done, n);
                    done += n;
                }
                for (int i = 0; i < frames; ++i)
                {
                    ASSERT_EQ(lowLeft[(size_t) i], low[(size_t) 2 * i]) << i;
                    ASSERT_EQ(lowRight[(size_t) i], low[(size_t) 2 * i + 1]) << i;
                }

                if (upReference.empty())
                {
                    upReference = high;
                    downReference = low;
                }
                ASSERT_EQ(high, upReference);
                ASSERT_EQ(low, downReference);
            }

            // The mixed layouts: interleaved in, channels out and the reverse.
            HalfBandUpsampler up(design);
            HalfBandDownsampler down(design, extraDelay);
            up.prepare(prepared);
            down.prepare(prepared);
            std::vector<float> highLeft(2 * frames), highRight(2 * frames), mixed((size_t) 4 * frames);
            up.interleavedToChannels(in.data(), highLeft.data(), highRight.data(), frames);
            up.reset();
            up.channelsToInterleaved(inLeft.data(), inRight.data(), mixed.data(), frames);
            ASSERT_EQ(mixed, upReference);
            for (int i = 0; i < 2 * frames; ++i)
                ASSERT_EQ(highLeft[(size_t) i], upReference[(size_t) 2 * i]) << i;

            std::vector<float> lowLeft(frames), lowRight(frames), lowMixed((size_t) 2 * frames);
            down.channelsToInterleaved(highLeft.data(), highRight.data(), lowMixed.data(), frames);
            ASSERT_EQ(lowMixed, downReference);
            down.reset();
            down.interleavedToChannels(upReference.data(), lowLeft.data(), lowRight.data(), frames);
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ(lowLeft[(size_t) i], downReference[(size_t) 2 * i]) << i;
        }
}
