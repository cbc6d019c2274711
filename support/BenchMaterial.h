#pragma once

// The material both benchmark programs time: stereo drums with strong transients over a sustained
// tone, never silent. Header-only so that the host-side program and the processor-side program,
// which link different copies of JUCE, synthesize exactly the same samples.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace vorel::bench
{
constexpr double materialSampleRate = 48000.0;

/** CPU time in seconds of a clock: CLOCK_THREAD_CPUTIME_ID (the calling thread) or
    CLOCK_PROCESS_CPUTIME_ID (every thread of the process). */
inline double cpuSeconds(clockid_t clock) noexcept
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

/** CPU seconds spent per second of audio: by the thread that called processBlock, and by the whole
    process over the same time (the difference is work done on other threads: a plug-in's helper
    threads, or the idle polling of message and worker threads). */
struct Cost
{
    double thread = 0.0;
    double process = 0.0;
};

/** xorshift32: the same noise on every machine and library version. */
class Noise
{
public:
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) state * (2.0f / 4294967296.0f) - 1.0f;
    }

private:
    std::uint32_t state = 0x9e3779b9u;
};

/** One setting of Vorel, by parameter name, in the parameter's own units. */
struct Setting
{
    const char* name;
    float value;
};

/** The benchmark's settings: the shapers at Transient 0.5 and Tail -0.3 (every band in multi-band
    mode), NYC 0.2, presence and air 0.3, the limiter (not the soft clipper) at -6 dB. */
inline std::vector<Setting> vorelSettings(bool multiBand)
{
    std::vector<Setting> settings { { "Single/Multi", multiBand ? 0.0f : 1.0f },
                                    { "L/SC", 0.0f },
                                    { "Threshold", -6.0f },
                                    { "NYC", 0.2f },
                                    { "Presence", 0.3f },
                                    { "Air", 0.3f } };
    for (const char* name : { "Transient SB", "Transient MB 1", "Transient MB 2", "Transient MB 3" })
        settings.push_back({ name, 0.5f });
    for (const char* name : { "Tail SB", "Tail MB 1", "Tail MB 2", "Tail MB 3" })
        settings.push_back({ name, -0.3f });
    return settings;
}

/** `seconds` of stereo material at `sampleRate`: a 120 bpm pattern of kicks, snares, toms and hi-hats
    with varying accents, over a bass note and a two-note pad that never stop. Peaks at -1 dBFS, so a
    -6 dB limiter works on every hit. */
inline juce::AudioBuffer<float> makeDrumMaterial(double seconds, double sampleRate = materialSampleRate)
{
    const int length = juce::jmax(1, (int) std::lround(seconds * sampleRate));
    juce::AudioBuffer<float> out(2, length);
    out.clear();
    Noise noise;
    const double twoPi = juce::MathConstants<double>::twoPi;

    auto add = [&](int channel, int index, double value)
    {
        if (index < length)
            out.getWritePointer(channel)[index] += (float) value;
    };

    auto kick = [&](int start, double level)
    {
        double phase = 0.0;
        for (int i = 0; i < (int) (0.4 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            phase += twoPi * (50.0 + 120.0 * std::exp(-t * 35.0)) / sampleRate;
            const double click = 0.3 * std::exp(-t * 500.0) * noise.next();
            const double v = level * (std::sin(phase) * std::exp(-t * 8.0) + click);
            add(0, start + i, v);
            add(1, start + i, v);
        }
    };

    auto snare = [&](int start, double level)
    {
        for (int i = 0; i < (int) (0.28 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            const double tone = 0.35 * std::sin(twoPi * 185.0 * t) * std::exp(-t * 22.0);
            const double rattle = 0.55 * std::exp(-t * 15.0);
            add(0, start + i, level * (tone + rattle * noise.next()));
            add(1, start + i, level * (tone + rattle * noise.next()));
        }
    };

    auto tom = [&](int start, double frequency, double pan)
    {
        for (int i = 0; i < (int) (0.35 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            const double v = 0.6 * std::sin(twoPi * frequency * (1.0 + 0.3 * std::exp(-t * 20.0)) * t) * std::exp(-t * 9.0);
            add(0, start + i, v * (1.0 - pan));
            add(1, start + i, v * (1.0 + pan));
        }
    };

    auto hat = [&](int start, double level, double decay)
    {
        float previous = 0.0f;
        for (int i = 0; i < (int) (0.08 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            const float white = noise.next();
            const double v = level * (white - previous) * std::exp(-t * decay); // first difference: bright
            previous = white;
            add(0, start + i, v * 0.85);
            add(1, start + i, v);
        }
    };

    // Sixteenth notes at 120 bpm; the accents repeat every four bars, fills every eighth bar.
    const double stepSeconds = 0.125;
    const int steps = (int) (seconds / stepSeconds);
    for (int step = 0; step < steps; ++step)
    {
        const int start = (int) std::lround(step * stepSeconds * sampleRate);
        const int inBar = step % 16;
        const int bar = step / 16;
        const double accent = 0.8 + 0.2 * ((bar % 4) == 3 ? 1.0 : 0.5 + 0.5 * std::sin(step * 0.7));
        if (inBar == 0 || inBar == 7 || inBar == 10)
            kick(start, accent);
        if (inBar == 4 || inBar == 12)
            snare(start, accent);
        if (bar % 8 == 7 && inBar >= 13)
            tom(start, 220.0 - 40.0 * (inBar - 13), (inBar - 14) * 0.4);
        if (inBar % 2 == 0 || bar % 2 == 1)
            hat(start, inBar % 4 == 2 ? 0.3 : 0.15, inBar == 14 ? 18.0 : 70.0);
    }

    // The sustained tone: a bass note and a pad a fifth and a tenth above, slowly beating.
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double bass = 0.08 * std::sin(twoPi * 55.0 * t);
        const double padLeft = 0.04 * (std::sin(twoPi * 164.8 * t) + std::sin(twoPi * 277.2 * t));
        const double padRight = 0.04 * (std::sin(twoPi * 165.2 * t) + std::sin(twoPi * 276.8 * t));
        add(0, i, bass + padLeft);
        add(1, i, bass + padRight);
    }

    if (const float peak = out.getMagnitude(0, length); peak > 0.0f)
        out.applyGain(juce::Decibels::decibelsToGain(-1.0f) / peak);
    return out;
}
/** Feeds `material` through `processor` block by block (each block copied from the material, as a
    host hands over its buffers) and returns what that cost. Denormals are flushed, as on a host's
    audio thread. */
template <typename Processor>
Cost cpuPerAudioSecond(Processor& processor, const juce::AudioBuffer<float>& material, int blockSize,
                         double sampleRate = materialSampleRate)
{
    juce::ScopedNoDenormals noDenormals;
    const int channels = juce::jmin(2, material.getNumChannels());
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    const int blocks = material.getNumSamples() / blockSize;

    const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::copy(block.getWritePointer(c), material.getReadPointer(c, b * blockSize), blockSize);
        processor.processBlock(block, midi);
        midi.clear();
    }
    const double threadSpent = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const double processSpent = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const double audioSeconds = (double) blocks * blockSize / sampleRate;
    return { threadSpent / audioSeconds, processSpent / audioSeconds };
}
} // namespace vorel::bench
