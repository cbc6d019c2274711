// A bounce must sound like playback: the same output whatever block sizes the host uses, controls
// that glide instead of stepping, oversampling and band-mode changes without a click or a dip,
// and a limiter that leaves steady tones clean while it holds its ceiling.

#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "AudioMeasures.h"
#include "BenchMaterial.h"
#include "SignalTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using vorel::test::largestStep;
using vorel::test::prepare;
using vorel::test::setParameter;

namespace
{
constexpr double rate = 48000.0;

using Settings = std::vector<std::pair<const char*, float>>;

void apply(VorelAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setParameter(processor, id, value);
}

juce::AudioBuffer<float> tone(int length, double frequency, float amplitude)
{
    return vorel::test::stereoSine(length, frequency, rate, amplitude);
}

/** Runs the buffer through in blocks whose sizes `nextBlock(n)` gives, calling `beforeBlock(n)`
    first; the host's bypass where `bypassed(n)`. */
void run(VorelAudioProcessor& processor, juce::AudioBuffer<float>& buffer, const std::function<int(int)>& nextBlock,
         const std::function<void(int)>& beforeBlock = {}, const std::function<bool(int)>& bypassed = {})
{
    juce::MidiBuffer midi;
    int n = 0;
    for (int start = 0; start < buffer.getNumSamples(); ++n)
    {
        const int length = juce::jmin(nextBlock(n), buffer.getNumSamples() - start);
        if (beforeBlock)
            beforeBlock(n);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        if (bypassed && bypassed(n))
            processor.processBlockBypassed(block, midi);
        else
            processor.processBlock(block, midi);
        start += length;
    }
}

/** Energy above `cutoff` Hz relative to the whole, in dB, of the first channel over 8192
    samples from `from` (Blackman-Harris window). */
double energyAboveDb(const juce::AudioBuffer<float>& buffer, int from, double cutoff)
{
    constexpr int order = 13, size = 1 << order;
    std::vector<float> data((size_t) size * 2, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const double x = juce::MathConstants<double>::twoPi * i / (size - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        data[(size_t) i] = (float) w * buffer.getSample(0, from + i);
    }
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(data.data(), true);
    double above = 0.0, total = 0.0;
    for (int k = 1; k < size / 2; ++k)
    {
        const double power = (double) data[(size_t) k] * data[(size_t) k];
        total += power;
        if (k * rate / size > cutoff)
            above += power;
    }
    return 10.0 * std::log10(juce::jmax(above, 1.0e-30) / juce::jmax(total, 1.0e-30));
}

/** RMS level in dB of the first channel over windows of `window` samples in [from, to). */
std::vector<double> windowLevels(const juce::AudioBuffer<float>& buffer, int from, int to, int window)
{
    std::vector<double> levels;
    for (int start = from; start + window <= to; start += window)
        levels.push_back(juce::Decibels::gainToDecibels((double) buffer.getRMSLevel(0, start, window), -300.0));
    return levels;
}

/** THD + noise in dB: what is left of the first channel over [from, from + length) once the best
    fitting sine at `frequency` (and a constant) is taken away, against that sine. */
double distortionDb(const juce::AudioBuffer<float>& buffer, int from, int length, double frequency)
{
    const double omega = juce::MathConstants<double>::twoPi * frequency / rate;
    // Least squares on sin, cos and 1 (normal equations, 3 x 3).
    double m[3][4] = {};
    for (int i = 0; i < length; ++i)
    {
        const double basis[3] = { std::sin(omega * (from + i)), std::cos(omega * (from + i)), 1.0 };
        const double y = buffer.getSample(0, from + i);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * y;
        }
    }
    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r)
        {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c)
                m[r][c] -= f * m[p][c];
        }
    double k[3];
    for (int r = 2; r >= 0; --r)
    {
        double v = m[r][3];
        for (int c = r + 1; c < 3; ++c)
            v -= m[r][c] * k[c];
        k[r] = v / m[r][r];
    }
    double residual = 0.0, fitted = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double s = k[0] * std::sin(omega * (from + i)) + k[1] * std::cos(omega * (from + i));
        const double e = buffer.getSample(0, from + i) - s - k[2];
        residual += e * e;
        fitted += s * s;
    }
    return 10.0 * std::log10(residual / fitted);
}
} // namespace

// Fixed settings give the output of a 512-sample render at every block size, and with sizes that
// change from call to call.
TEST(PlaybackIntegrity, SameOutputAtEveryBlockSize)
{
    struct Case
    {
        const char* name;
        Settings settings;
    };
    const Case cases[] = {
        { "parallel compression", { { "NYC", 0.5f } } },
        { "limiter driven hard", { { "L/SC", 0.0f }, { "Input Gain", 12.0f }, { "Threshold", -3.0f } } },
        { "multi-band with parallel compression",
          { { "Single/Multi", 0.0f }, { "NYC", 0.5f }, { "Transient MB 1", 0.6f }, { "Tail MB 3", -0.4f } } },
        { "presence and air", { { "Presence", 0.7f }, { "Air", 0.5f }, { "Transient SB", 0.5f } } },
        { "soft clipper, oversampling off", { { "L/SC", 1.0f }, { "Input Gain", 6.0f }, { "Threshold", -6.0f } } },
        { "soft clipper, 2x", { { "L/SC", 1.0f }, { "Input Gain", 6.0f }, { "Threshold", -6.0f }, { "Oversampling", 1.0f } } },
        { "soft clipper, 4x", { { "L/SC", 1.0f }, { "Input Gain", 6.0f }, { "Threshold", -6.0f }, { "Oversampling", 2.0f } } },
        { "soft clipper, 8x", { { "L/SC", 1.0f }, { "Input Gain", 6.0f }, { "Threshold", -6.0f }, { "Oversampling", 3.0f } } },
        { "limiter, 4x and true peak", { { "L/SC", 0.0f }, { "Input Gain", 6.0f }, { "Threshold", -1.0f }, { "Oversampling", 2.0f }, { "True Peak", 1.0f } } },
    };
    const auto material = vorel::bench::makeDrumMaterial(1.0, rate);

    struct Blocks
    {
        const char* name;
        int prepared;
        std::function<int(int)> size;
    };
    const int varying[] = { 1, 17, 512, 4096, 3, 700, 8192, 64 };
    const Blocks blockSizes[] = {
        { "1", 1, [](int) { return 1; } },
        { "64", 64, [](int) { return 64; } },
        { "333", 333, [](int) { return 333; } },
        { "4096", 4096, [](int) { return 4096; } },
        { "8192", 8192, [](int) { return 8192; } },
        { "varying", 4096, [&varying](int n) { return varying[n % (int) std::size(varying)]; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto render = [&](int prepared, const std::function<int(int)>& size)
        {
            VorelAudioProcessor processor;
            apply(processor, c.settings);
            prepare(processor, rate, prepared);
            auto buffer = material;
            run(processor, buffer, size);
            return buffer;
        };
        const auto reference = render(512, [](int) { return 512; });
        for (const auto& blocks : blockSizes)
        {
            SCOPED_TRACE(testing::Message() << "blocks of " << blocks.name);
            const auto output = render(blocks.prepared, blocks.size);
            float difference = 0.0f;
            int at = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    if (const float d = std::abs(output.getSample(ch, i) - reference.getSample(ch, i)); d > difference)
                    {
                        difference = d;
                        at = i;
                    }
            EXPECT_LE(difference, 1.0e-5f) << "at sample " << at;
        }
    }
}

// A jump of a continuous control glides: on a steady tone it adds no energy far from the tone
// beyond what the steady states before and after hold, and no step larger than theirs.
TEST(PlaybackIntegrity, ControlJumpsGlide)
{
    struct Case
    {
        const char* id;
        float from, to;
        Settings settings;
        // Bounds: energy over the steady states (dB) and step over theirs. One case has more:
        // moving the low crossover above a tone takes it into a band whose shaper boosts
        // attacks, and the tone arriving there is an attack to that shaper.
        double energyMargin = 3.0;
        float stepFactor = 1.3f;
    };
    const Case cases[] = {
        { "Transient SB", 0.0f, 1.0f, {} },
        { "Transient SB", 1.0f, -1.0f, {} },
        { "Length SB", 0.0f, 1.0f, {} },
        { "Presence", 0.0f, 1.0f, {} },
        { "Air", 0.0f, 1.0f, {} },
        { "Freq Low", 800.0f, 2000.0f, { { "Single/Multi", 0.0f }, { "Length MB 1", 1.0f } }, 5.0, 1.4f },
        { "Freq Low", 800.0f, 2000.0f, { { "Single/Multi", 0.0f }, { "Transient MB 1", 1.0f } }, 5.0, 1.4f },
        { "Freq High", 8000.0f, 900.0f, { { "Single/Multi", 0.0f }, { "Transient MB 3", -1.0f } } },
        { "Transient MB 2", -1.0f, 1.0f, { { "Single/Multi", 0.0f } } },
        { "Length MB 1", 1.0f, -1.0f, { { "Single/Multi", 0.0f } } },
        { "Threshold", 0.0f, -12.0f, { { "L/SC", 0.0f } } },
        { "Threshold", -12.0f, 0.0f, { { "L/SC", 1.0f } } },
        { "NYC", 0.0f, 0.5f, {} },
        { "Mix", 1.0f, 0.2f, { { "Transient SB", 1.0f } } },
        { "Input Gain", 0.0f, 6.0f, {} },
        { "Output Gain", 0.0f, -12.0f, {} },
    };
    constexpr int length = (int) (2 * rate);
    constexpr int window = 8192;

    for (const auto& c : cases)
        for (const int blockSize : { 64, 4096 })
        {
            SCOPED_TRACE(testing::Message() << c.id << " " << c.from << " -> " << c.to << ", blocks of " << blockSize);
            VorelAudioProcessor processor;
            apply(processor, c.settings);
            setParameter(processor, c.id, c.from);
            prepare(processor, rate, blockSize);
            auto buffer = tone(length, 1000.0, 0.25f);
            const int jumpBlock = (int) (rate * 1.0) / blockSize;
            const int jumpAt = jumpBlock * blockSize;
            run(processor, buffer, [blockSize](int) { return blockSize; },
                [&](int n)
                {
                    if (n == jumpBlock)
                        setParameter(processor, c.id, c.to);
                });

            const int before = jumpAt - window - 2048, after = length - window;
            const double steady = juce::jmax(energyAboveDb(buffer, before, 3000.0), energyAboveDb(buffer, after, 3000.0), -90.0);
            const double jump = energyAboveDb(buffer, jumpAt - window / 2, 3000.0);
            EXPECT_LE(jump, steady + c.energyMargin) << "energy above 3 kHz, dBc";

            const float steadyStep = juce::jmax(largestStep(buffer, before, before + window), largestStep(buffer, after, length));
            EXPECT_LE(largestStep(buffer, jumpAt - 4800, jumpAt + 9600), c.stepFactor * steadyStep) << "largest step";
        }
}

// Changing "Oversampling" while playing moves the whole output (dry, wet and the bypassed input)
// from the old alignment to the new one without a step.
TEST(PlaybackIntegrity, OversamplingChangesWithoutAClick)
{
    struct Case
    {
        const char* name;
        float mix;
        bool bypassParameter, hostBypass;
    };
    const Case cases[] = {
        { "Mix 0", 0.0f, false, false },   { "Mix 0.5", 0.5f, false, false }, { "Mix 1", 1.0f, false, false },
        { "Bypass off", 1.0f, true, false }, { "host bypass", 0.5f, false, true },
    };
    constexpr int blockSize = 256;
    constexpr int length = (int) (1.5 * rate);
    for (const auto& c : cases)
        for (const auto& [from, to] : { std::pair { 0.0f, 3.0f }, std::pair { 2.0f, 0.0f }, std::pair { 1.0f, 2.0f } })
        {
            SCOPED_TRACE(testing::Message() << c.name << ", oversampling index " << from << " -> " << to);
            VorelAudioProcessor processor;
            setParameter(processor, "Mix", c.mix);
            setParameter(processor, "Oversampling", from);
            setParameter(processor, "Bypass", c.bypassParameter ? 0.0f : 1.0f);
            prepare(processor, rate, blockSize);
            auto buffer = tone(length, 440.0, 0.4f);
            const int changeBlock = (int) (0.5 * rate) / blockSize;
            run(processor, buffer, [](int) { return blockSize; },
                [&](int n)
                {
                    if (n == changeBlock)
                        setParameter(processor, "Oversampling", to);
                },
                [&](int) { return c.hostBypass; });

            const int changeAt = changeBlock * blockSize;
            const float steady = largestStep(buffer, changeAt - 9600, changeAt);
            EXPECT_GT(steady, 0.0f);
            EXPECT_LE(largestStep(buffer, changeAt, changeAt + 9600), 1.3f * steady);
        }
}

// Switching single and multi-band while a tone plays keeps its level: the new path's envelopes
// have settled before it is heard, and the crossfade does not cancel where the split turns the
// phase.
TEST(PlaybackIntegrity, BandModeSwitchKeepsTheLevel)
{
    constexpr int blockSize = 128, window = 120; // 2.5 ms
    constexpr int length = (int) (3.0 * rate);
    const int switchBlock = (int) (1.5 * rate) / blockSize;
    const int switchAt = switchBlock * blockSize;

    struct Case
    {
        const char* name;
        double frequency;
        float amount;
        float tolerance;
    };
    std::vector<Case> cases = { { "shaped +1", 750.0, 1.0f, 1.0f }, { "shaped -1", 750.0, -1.0f, 1.0f } };
    for (const double frequency : { 40.0, 200.0, 750.0, 800.0, 1500.0, 7000.0, 8000.0, 12000.0, 18000.0 })
        cases.push_back({ "neutral", frequency, 0.0f, 1.0f });

    for (const auto& c : cases)
        for (const float from : { 1.0f, 0.0f })
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << c.frequency << " Hz, from " << (from > 0.5f ? "single" : "multi"));
            VorelAudioProcessor processor;
            for (const char* id : { "Transient SB", "Length SB", "Transient MB 1", "Length MB 1", "Transient MB 2", "Length MB 2",
                                    "Transient MB 3", "Length MB 3" })
                setParameter(processor, id, c.amount);
            setParameter(processor, "Single/Multi", from);
            prepare(processor, rate, blockSize);
            auto buffer = tone(length, c.frequency, 0.25f);
            run(processor, buffer, [](int) { return blockSize; },
                [&](int n)
                {
                    if (n == switchBlock)
                        setParameter(processor, "Single/Multi", 1.0f - from);
                });

            // The new mode's steady level: the last half second.
            const double settled = juce::Decibels::gainToDecibels((double) buffer.getRMSLevel(0, length - (int) (0.5 * rate), (int) (0.5 * rate)));
            // Windows of 2.5 ms, or of a whole cycle for tones too low to show their level in less.
            const int span = juce::jmax(window, (int) std::ceil(rate / c.frequency));
            double worst = 0.0;
            for (double level : windowLevels(buffer, switchAt, length, span))
                worst = std::abs(level - settled) > std::abs(worst) ? level - settled : worst;
            EXPECT_LE(std::abs(worst), c.tolerance) << "largest departure from the settled level, dB";
        }
}

// With 3 dB of gain reduction a steady tone stays clean; a lone spike still comes out exactly at
// the threshold, and with "True Peak" on so does its true peak, on the limiter and the clipper.
TEST(PlaybackIntegrity, LimiterLeavesTonesCleanAndHoldsItsCeiling)
{
    struct Tone
    {
        double frequency;
        double largestDb;
    };
    for (const auto& [frequency, largest] : { Tone { 1000.0, -80.0 }, Tone { 100.0, -55.0 }, Tone { 50.0, -45.0 } })
    {
        SCOPED_TRACE(testing::Message() << frequency << " Hz");
        VorelAudioProcessor processor;
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Threshold", -6.0f);
        prepare(processor, rate, 512);
        auto buffer = tone((int) (3 * rate), frequency, juce::Decibels::decibelsToGain(-3.0f));
        run(processor, buffer, [](int) { return 512; });
        const double distortion = distortionDb(buffer, (int) rate, (int) rate, frequency);
        std::printf("  limiter, 3 dB of reduction, %5.0f Hz: THD+N %.1f dB\n", frequency, distortion);
        EXPECT_LE(distortion, largest);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(buffer.getMagnitude(0, (int) rate, (int) rate)), -6.0f, 0.05f);
    }

    {
        SCOPED_TRACE("a spike through -12 dB");
        VorelAudioProcessor processor;
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Threshold", -12.0f);
        prepare(processor, rate, 512);
        juce::AudioBuffer<float> buffer(2, 8192);
        buffer.clear();
        buffer.setSample(0, 3000, 0.9f);
        buffer.setSample(1, 3000, -0.9f);
        run(processor, buffer, [](int) { return 512; });
        EXPECT_NEAR(juce::Decibels::gainToDecibels(buffer.getMagnitude(0, buffer.getNumSamples())), -12.0f, 0.005f);
    }

    // The drums driven 12 dB into the ceiling at every oversampling factor.
    const auto material = vorel::bench::makeDrumMaterial(2.0, rate);
    for (const float clipper : { 0.0f, 1.0f })
        for (const float factorIndex : { 0.0f, 1.0f, 2.0f, 3.0f })
        {
            SCOPED_TRACE(testing::Message() << (clipper > 0.5f ? "soft clipper" : "limiter") << ", oversampling index " << factorIndex);
            VorelAudioProcessor processor;
            apply(processor, { { "L/SC", clipper }, { "Input Gain", 12.0f }, { "Threshold", -3.0f }, { "Oversampling", factorIndex },
                               { "True Peak", 1.0f } });
            prepare(processor, rate, 512);
            auto buffer = material;
            run(processor, buffer, [](int) { return 512; });
            EXPECT_LE(vorel::bench::truePeakDb(buffer), -3.0f + 0.1f);
        }
}
