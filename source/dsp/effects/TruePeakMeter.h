#pragma once

#include "dsp/framework/LevelReadOut.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace effects
{
/** The true peak of a signal for a meter: the samples and three values between each two, found
    by a 16-tap windowed-sinc interpolator (4x), for up to two channels. Its figure lags the audio
    by half the interpolator (8 samples). No allocation. */
class TruePeakMeter
{
public:
    TruePeakMeter();

    void reset() noexcept;
    /** Audio thread: measures a block and publishes its true peak (linear). */
    void process(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    /** The highest true peak since the editor last asked. */
    zel::effects::LevelReadOut& getReadOut() noexcept { return readOut; }

    static constexpr int phases = 4;
    static constexpr int taps = 16;

private:
    std::array<std::array<float, taps>, phases - 1> kernels {};
    std::array<std::array<float, taps - 1>, 2> history {}; // per channel the last taps - 1 samples
    zel::effects::LevelReadOut readOut;
};
} // namespace effects
