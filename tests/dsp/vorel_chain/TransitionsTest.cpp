// What a listener hears around changes: band splits that sum flat, silence that lets the
// crossovers ring out, switches between paths and in and out of the host's bypass without a
// click or a replay, a dry path in time with the wet one, settings in force from the first
// sample, and meters that see every sample.

#include "core/VorelAudioProcessor.h"
#include "dsp/effects/Gain.h"
#include "dsp/framework/PathChoiceChain.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "SignalTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vorel::test::largestStep;
using vorel::test::prepare;
using vorel::test::processInBlocks;
using vorel::test::setParameter;

namespace
{
juce::AudioBuffer<float> noise(int length, int seed, float level)
{
    juce::AudioBuffer<float> buffer(2, length);
    juce::Random random(seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample(c, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** Magnitudes in dB of the first channel, for bins of an FFT of 2^order points. */
std::vector<float> spectrumDb(const juce::AudioBuffer<float>& buffer, int order)
{
    const int size = 1 << order;
    std::vector<float> data((size_t) size * 2, 0.0f);
    for (int i = 0; i < juce::jmin(size, buffer.getNumSamples()); ++i)
        data[(size_t) i] = buffer.getSample(0, i);
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(data.data(), true);
    std::vector<float> db((size_t) size / 2);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = juce::Decibels::gainToDecibels(data[k], -300.0f);
    return db;
}

/** Smallest RMS of the first channel over windows of `window` samples in [from, to). */
float quietestWindow(const juce::AudioBuffer<float>& buffer, int from, int to, int window)
{
    float quietest = std::numeric_limits<float>::max();
    for (int start = from; start + window <= to; start += window / 4)
        quietest = juce::jmin(quietest, buffer.getRMSLevel(0, start, window));
    return quietest;
}

float largestDifference(const juce::AudioBuffer<float>& a, int fromA, const juce::AudioBuffer<float>& b, int fromB, int length)
{
    float difference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            difference = juce::jmax(difference, std::abs(a.getSample(c, fromA + i) - b.getSample(c, fromB + i)));
    return difference;
}

/** Runs `input` in blocks, calling `beforeBlock(n)` before block n and the host's bypass where
    `bypassed(n)` says so. */
void processWith(VorelAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                 const std::function<void(int)>& beforeBlock, const std::function<bool(int)>& bypassed = {})
{
    juce::MidiBuffer midi;
    int n = 0;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize, ++n)
    {
        beforeBlock(n);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, start, juce::jmin(blockSize, buffer.getNumSamples() - start));
        if (bypassed && bypassed(n))
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);
    }
}
} // namespace

// With every band neutral the three bands must add up to the single-band sound: the same level
// at every frequency, whichever crossovers, block size and rate, down to the closest spacing the
// crossover slider allows.
TEST(Transitions, NeutralMultiBandSumsFlat)
{
    const std::pair<float, float> crossovers[] = { { 800.0f, 8000.0f }, { 1000.0f, 1500.0f }, { 1000.0f, 2000.0f }, { 150.0f, 12000.0f } };
    const int order = 15; // 32768 points: the lowest crossover's ringing has died away well before the end

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 64, 512, 4096 })
        {
            auto run = [&](float singleOrMulti, float low, float high)
            {
                VorelAudioProcessor processor;
                setParameter(processor, "Single/Multi", singleOrMulti);
                setParameter(processor, "Freq Low", low);
                setParameter(processor, "Freq High", high);
                prepare(processor, rate, blockSize);
                juce::AudioBuffer<float> buffer(2, 1 << order);
                buffer.clear();
                buffer.setSample(0, 0, 0.25f);
                buffer.setSample(1, 0, 0.25f);
                processInBlocks(processor, buffer, blockSize);
                return spectrumDb(buffer, order);
            };

            const auto single = run(1.0f, 800.0f, 8000.0f);
            for (const auto& [low, high] : crossovers)
            {
                SCOPED_TRACE(juce::String(rate) + " Hz, blocks of " + juce::String(blockSize) + ", crossovers "
                             + juce::String(low) + "/" + juce::String(high));
                const auto multi = run(0.0f, low, high);
                const double binHz = rate / (double) (1 << order);
                float worst = 0.0f;
                for (auto k = (size_t) std::ceil(20.0 / binHz); k <= (size_t) (20000.0 / binHz); ++k)
                    worst = juce::jmax(worst, std::abs(multi[k] - single[k]));
                EXPECT_LT(worst, 0.1f);
            }
        }
}

// Digital silence between two identical bursts: the crossovers ring out into the silence (as they
// do into a noise floor far below hearing) and nothing of the first burst is held over into the
// second.
TEST(Transitions, SilenceLetsTheCrossoversRingOut)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const int burstLength = 24000, gapLength = 48000;
    const auto burst = noise(burstLength, 17, 0.3f);

    auto run = [&](float floor)
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Single/Multi", 0.0f);
        prepare(processor, rate, blockSize);
        juce::AudioBuffer<float> buffer(2, 2 * (burstLength + gapLength));
        const auto gapNoise = noise(gapLength, 5, floor);
        for (int c = 0; c < 2; ++c)
            for (int part = 0; part < 2; ++part)
            {
                const int start = part * (burstLength + gapLength);
                buffer.copyFrom(c, start, burst, c, 0, burstLength);
                buffer.copyFrom(c, start + burstLength, gapNoise, c, 0, gapLength);
            }
        processInBlocks(processor, buffer, blockSize);
        return buffer;
    };

    const auto silent = run(0.0f);
    const int response = burstLength + gapLength;
    EXPECT_LT(largestDifference(silent, 0, silent, response, response), 1.0e-6f) << "the second burst sounds like the first";

    const auto withFloor = run(juce::Decibels::decibelsToGain(-180.0f));
    EXPECT_LT(largestDifference(silent, 0, withFloor, 0, 2 * response), 1.0e-6f) << "silence filtered like any quiet audio";
}

// Switching "L/SC" or "Single/Multi" while a steady sine plays. Limiter and soft clipper are both
// transparent on a 0.25 sine with the threshold at 0 dB, so switching between them must give the
// output of not switching at all: the crossfade of two equal signals is that signal, so the only
// allowance is float rounding. The single and multi-band paths differ in phase (the bands sum to an
// all-pass), so there the crossfade must only keep the sine whole: no dip into silence, and no step
// larger than the sine's own. A crossfade w(n) between two phases a, b of one sine adds w' (b - a)
// to the slope while the mix loses level only as w (1 - cos phi); with a raised cosine over F
// samples that can steepen the sine by at most pi^2 / (2 F^2 omega^2) of its own step (0.65 % for
// 440 Hz at 48 kHz with F = 10 ms), which is all the allowance there is.
TEST(Transitions, SwitchingPathsIsSeamless)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    struct Case
    {
        const char* parameter;
        float from;
        int switchAt;
        int backAt; // -1: stays switched
    };
    const Case cases[] = {
        { "L/SC", 1.0f, 1, -1 },   { "L/SC", 1.0f, 7, -1 },          { "L/SC", 0.0f, 100, -1 },
        { "L/SC", 1.0f, 100, 101 }, { "Single/Multi", 1.0f, 1, -1 }, { "Single/Multi", 1.0f, 7, -1 },
        { "Single/Multi", 0.0f, 100, -1 }, { "Single/Multi", 1.0f, 100, 120 }, { "Single/Multi", 1.0f, 100, 102 },
    };
    const float amplitude = 0.25f;
    const double frequency = 440.0;
    const int length = 48000;
    const float sineStep = 2.0f * amplitude * (float) std::sin(juce::MathConstants<double>::pi * frequency / rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.parameter) + " from " + juce::String(c.from) + " at block " + juce::String(c.switchAt)
                     + ", back at " + juce::String(c.backAt));
        auto run = [&](bool doSwitch)
        {
            VorelAudioProcessor processor;
            setParameter(processor, c.parameter, c.from);
            prepare(processor, rate, blockSize);
            auto buffer = vorel::test::stereoSine(length, frequency, rate, amplitude);
            processWith(processor, buffer, blockSize,
                        [&](int n)
                        {
                            if (doSwitch && n == c.switchAt)
                                setParameter(processor, c.parameter, 1.0f - c.from);
                            if (doSwitch && n == c.backAt)
                                setParameter(processor, c.parameter, c.from);
                        });
            return buffer;
        };

        const auto switched = run(true);
        const int latency = VorelAudioProcessor::latencyFor(rate);
        const int settled = latency + 64; // the sine is under way at the output
        if (juce::String(c.parameter) == "L/SC")
        {
            const auto steady = run(false);
            EXPECT_LT(largestDifference(switched, 0, steady, 0, length), 1.0e-7f);
        }
        else
        {
            const double omega = juce::MathConstants<double>::twoPi * frequency / rate;
            const double fade = std::ceil(rate * zel::managers::PathChoiceChain::crossfadeSeconds);
            // The crossfade's curvature, and a few percent for the split's phase turn that the
            // single-band path takes on and gives up around a band-mode switch: while it glides,
            // the tone's phase moves a little faster or slower.
            const double allowance = juce::MathConstants<double>::pi * juce::MathConstants<double>::pi / (2.0 * fade * fade * omega * omega) + 0.03;
            EXPECT_LE(largestStep(switched, settled, length), sineStep * (float) (1.0 + allowance));
            EXPECT_GT(quietestWindow(switched, settled, length, 120), 0.5f * amplitude / std::sqrt(2.0f));
        }
    }
}

// An impulse comes out exactly at the reported latency, as one sample, through the wet path, the
// dry path, their mix, the host's own bypass and "Bypass" off; at rates where 5 ms is not a whole
// number of samples too. "Mix" is in force from the first sample, so the impulse can come early.
TEST(Transitions, ImpulseLandsAtTheReportedLatency)
{
    struct Path
    {
        const char* name;
        float mix;
        bool hostBypassed;
        float effectOn;
    };
    const Path paths[] = { { "wet", 1.0f, false, 1.0f },
                           { "dry", 0.0f, false, 1.0f },
                           { "half", 0.5f, false, 1.0f },
                           { "host bypass", 0.3f, true, 1.0f },
                           { "Bypass off", 0.3f, false, 0.0f } };

    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (const auto& path : paths)
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, " + path.name);
            VorelAudioProcessor processor;
            setParameter(processor, "Mix", path.mix);
            setParameter(processor, "Bypass", path.effectOn);
            prepare(processor, rate, 128);
            const int at = path.hostBypassed ? 1000 : 10; // the host's bypass fades in over 5 ms
            juce::AudioBuffer<float> buffer(2, 8192);
            buffer.clear();
            buffer.setSample(0, at, 0.5f);
            buffer.setSample(1, at, 0.5f);
            processWith(processor, buffer, 128, [](int) {}, [&](int) { return path.hostBypassed; });

            const int latency = processor.getLatencySamples();
            EXPECT_EQ(latency, VorelAudioProcessor::latencyFor(rate));
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_NEAR(buffer.getSample(1, i), i == at + latency ? 0.5f : 0.0f, 1.0e-6f) << "sample " << i;
        }
}

// An impulse is in the look-ahead when "Bypass" goes off, and "Bypass" comes back on long after
// it has left: it is heard once, in time, and the effect does not play it again.
TEST(Transitions, BypassReplaysNothing)
{
    for (const int factor : { 1, 4 })
    {
        SCOPED_TRACE("oversampling " + juce::String(factor));
        VorelAudioProcessor processor;
        setParameter(processor, "Oversampling", (float) managers::VorelChain::oversamplingIndexOf((float) factor));
        prepare(processor, 48000.0, 64);
        juce::AudioBuffer<float> buffer(2, 6400);
        buffer.clear();
        buffer.setSample(0, 100, 0.5f);
        buffer.setSample(1, 100, 0.5f);
        processWith(processor, buffer, 64, [&](int n) {
            if (n == 2)
                setParameter(processor, "Bypass", 0.0f);
            if (n == 40)
                setParameter(processor, "Bypass", 1.0f);
        });

        const int latency = processor.getLatencySamples();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR(buffer.getSample(0, i), i == 100 + latency ? 0.5f : 0.0f, 1.0e-3f) << "sample " << i;
    }
}

// Entering and leaving a bypass, the host's or "Bypass" off, on a steady sine: the output keeps
// the sine's shape (the effect and the delayed input are in time, so the crossfade has nothing to
// smooth over) and, once in, is exactly the input delayed by the latency, which does not change.
TEST(Transitions, BypassIsSeamlessBothWays)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    const float amplitude = 0.25f;
    for (const bool host : { true, false })
    {
        SCOPED_TRACE(host ? "host bypass" : "\"Bypass\" off");
        VorelAudioProcessor processor;
        prepare(processor, rate, blockSize);
        const int latency = processor.getLatencySamples();
        const auto input = vorel::test::stereoSine(48000, 440.0, rate, amplitude);
        auto buffer = input;
        const int enter = 200, leave = 400;
        const auto inBypass = [&](int n) { return n >= enter && n < leave; };
        processWith(
            processor, buffer, blockSize,
            [&](int n) {
                if (! host)
                    setParameter(processor, "Bypass", inBypass(n) ? 0.0f : 1.0f);
                ASSERT_EQ(processor.getLatencySamples(), latency);
            },
            [&](int n) { return host && inBypass(n); });

        const float sineStep = 2.0f * amplitude * (float) std::sin(juce::MathConstants<double>::pi * 440.0 / rate);
        EXPECT_LE(largestStep(buffer, latency + 64, buffer.getNumSamples()), sineStep * 1.01f);
        for (int i = enter * blockSize + 480; i < leave * blockSize; ++i)
            ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i - latency)) << i;
    }
}

// A band's off (what solo works through) and mute fade while 2 kHz bursts play in the middle
// band. The chain after the split is linear here (the input gain keeps even the shaper's boost
// below the limiter's threshold, the output gain brings the level back, no NYC), so the
// output is A + r (B - A), with A the output with the switch as it started, B the output with the
// switch the other way all along, and r the fade. Its steps are then at most those of B - A plus
// max |B - A| times the fade's step: an instant switch would step by |B - A| at once. Once a fade
// is over, the output is exactly A or B: the band and its shaper ran all along, so nothing in
// them is stale.
TEST(Transitions, BandSwitchesFade)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64, length = 400 * blockSize, on = 160, off = 250;
    auto bursts = vorel::test::stereoSine(length, 2000.0, rate, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            if (i % 1920 >= 960)
                bursts.setSample(c, i, 0.0f);

    const auto render = [&](const char* id, const std::function<bool(int)>& switched)
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Single/Multi", 0.0f);
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Transient MB 2", 1.0f);
        setParameter(processor, "Input Gain", -30.0f);
        setParameter(processor, "Output Gain", 15.0f);
        setParameter(processor, id, switched(0) ? 1.0f : 0.0f);
        prepare(processor, rate, blockSize);
        auto buffer = bursts;
        processWith(processor, buffer, blockSize, [&](int n) { setParameter(processor, id, switched(n) ? 1.0f : 0.0f); });
        return std::pair { buffer, processor.getLatencySamples() };
    };

    for (const char* id : { "Off Param 2", "Mute Button 2" })
    {
        SCOPED_TRACE(id);
        const auto [a, latency] = render(id, [](int) { return false; });
        const auto b = render(id, [](int) { return true; }).first;
        const auto y = render(id, [&](int n) { return n >= on && n < off; }).first;

        juce::AudioBuffer<float> difference(1, length), deviation(1, length);
        float largest = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            difference.setSample(0, i, b.getSample(0, i) - a.getSample(0, i));
            deviation.setSample(0, i, y.getSample(0, i) - a.getSample(0, i));
            largest = juce::jmax(largest, std::abs(difference.getSample(0, i)));
        }
        const float fadeStep = 1.0f / (float) std::ceil(rate * managers::VorelChain::bandSwitchFadeSeconds);
        const float bound = largestStep(difference, 1, length) + largest * fadeStep + 1.0e-5f;
        ASSERT_GT(largest, 0.01f) << "the switch must be audible for the test to mean anything";
        EXPECT_LT(bound, 0.5f * largest);
        EXPECT_LE(largestStep(deviation, 1, length), bound) << largest;

        const int fade = (int) std::ceil(rate * managers::VorelChain::bandSwitchFadeSeconds);
        EXPECT_LT(largestDifference(y, on * blockSize + latency + fade, b, on * blockSize + latency + fade,
                                    (off - on) * blockSize - fade),
                  1.0e-5f);
        EXPECT_LT(largestDifference(y, off * blockSize + latency + fade, a, off * blockSize + latency + fade,
                                    length - off * blockSize - latency - fade),
                  1.0e-5f);
    }
}

// Values set before playback are in force from the first sample (an offline render starts with
// them): nothing ramps from the defaults.
TEST(Transitions, SettingsAreInForceFromTheFirstSample)
{
    struct Case
    {
        const char* parameter;
        float value;
        double frequency;
        const char* alsoSet = nullptr; // a setting that makes the wet path differ from the dry one
    };
    const Case cases[] = { { "Mix", 0.0f, 6000.0, "Presence" }, { "Presence", 1.0f, 6000.0 }, { "Air", 1.0f, 12000.0 },
                           { "Threshold", -12.0f, 440.0 }, { "Output Gain", -10.0f, 440.0 } };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        VorelAudioProcessor processor;
        if (c.alsoSet != nullptr)
            setParameter(processor, c.alsoSet, 1.0f);
        setParameter(processor, c.parameter, c.value);
        prepare(processor, rate, 256);
        auto buffer = vorel::test::stereoSine(48000, c.frequency, rate, 0.5f);
        processInBlocks(processor, buffer, 256);

        // The first 20 ms at the output against the same stretch half a second later.
        const int latency = processor.getLatencySamples();
        const int window = 960;
        const float early = buffer.getRMSLevel(0, latency + 480, window);
        const float late = buffer.getRMSLevel(0, latency + 24000, window);
        EXPECT_NEAR(early, late, 0.02f * late);
    }
}

// The meters publish the peak of everything since their last publication: one full-scale sample
// among 64-sample blocks of silence reads 0 dBFS on both meters, wherever it falls.
TEST(Transitions, MetersSeeEverySample)
{
    for (const int at : { 5, 700, 1999 })
    {
        SCOPED_TRACE(at);
        VorelAudioProcessor processor;
        setParameter(processor, "L/SC", 0.0f); // the limiter passes a 0 dBFS peak untouched
        prepare(processor, 48000.0, 64);
        auto chain = processor.getChain();
        auto input = std::dynamic_pointer_cast<effects::Gain>(chain->findNode(1));
        auto output = std::dynamic_pointer_cast<effects::Gain>(chain->findNode(16));
        ASSERT_NE(input, nullptr);
        ASSERT_NE(output, nullptr);

        juce::AudioBuffer<float> buffer(2, 8192);
        buffer.clear();
        buffer.setSample(0, at, 1.0f);
        double inputPeak = 0.0, outputPeak = 0.0;
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += 64)
        {
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, start, 64);
            processor.processBlock(block, midi);
            inputPeak = juce::jmax(inputPeak, input->getPublishedLevel());
            outputPeak = juce::jmax(outputPeak, output->getPublishedLevel());
        }
        EXPECT_NEAR(inputPeak, 1.0, 1.0e-6);
        EXPECT_NEAR(outputPeak, 1.0, 1.0e-6);
    }
}
