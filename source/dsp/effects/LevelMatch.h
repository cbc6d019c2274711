#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

namespace effects
{
/** Level-matched listening: measures the loudness of the input and of the output (mean square of
    the channels, averaged with a 3 s time constant, and only while the input is above -60 dBFS, so
    that pauses don't pull it down), and gives the output the gain that makes the two equal, within
    +-24 dB, gliding 0.3 s. A listening aid only: it is never saved, and while it is off the audio
    passes untouched. After prepare nothing allocates. */
class LevelMatch
{
public:
    void prepare(double sampleRate);
    void reset() noexcept;

    /** Any thread. */
    void setEnabled(bool on) noexcept { enabled.store(on, std::memory_order_relaxed); }
    bool isEnabled() const noexcept { return enabled.load(std::memory_order_relaxed); }
    /** The gain applied now, in dB (0 while off). Any thread. */
    float getGainDecibels() const noexcept { return gainDecibels.load(std::memory_order_relaxed); }

    /** Audio thread: the block before processing. */
    void measureInput(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    /** Audio thread: measures the processed block and applies the gain to it. */
    void process(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    static constexpr double timeConstantSeconds = 3.0;
    static constexpr double glideSeconds = 0.3;
    static constexpr double gateDecibels = -60.0;
    static constexpr double rangeDecibels = 24.0;

private:
    static double meanSquare(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    /** The weight of the measure so far after `numSamples` new ones. */
    double keep(int numSamples) noexcept;

    double sampleRate = 44100.0;
    double glideStep = 1.0 - std::exp(-1.0 / (glideSeconds * 44100.0));
    int keptFor = -1;
    double kept = 1.0;
    static inline const double gatePower = std::pow(10.0, gateDecibels / 10.0);
    double inputPower = 0.0, outputPower = 0.0;
    bool inputAboveGate = false;
    double gain = 1.0;
    std::atomic<bool> enabled { false };
    std::atomic<float> gainDecibels { 0.0f };
};
} // namespace effects
