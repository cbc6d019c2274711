#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vorel::cli
{
/** The figures a delivery is checked against. Levels that have no value (silence, or a file
    shorter than a gating block) are minus infinity. */
struct LoudnessFigures
{
    double integratedLufs = -HUGE_VAL; // ITU-R BS.1770-4 with EBU R128 gating
    double rangeLu = 0.0;              // EBU Tech 3342 loudness range
    double truePeakDbtp = -HUGE_VAL;   // the largest of the channels
    double samplePeakDbfs = -HUGE_VAL;
    double crestDb = 0.0;              // sample peak over RMS (all channels)
};

/** Measures a signal that arrives in blocks, with libebur128 for the loudness, range and true
    peak. Mono and stereo; memory does not grow with the length (loudness is kept as histograms).
    libebur128 runs on a thread of its own behind the caller; figures() waits for it. */
class LoudnessMeter
{
public:
    LoudnessMeter(int channels, double sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const juce::AudioBuffer<float>& buffer, int start, int count);
    LoudnessFigures figures() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

/** A level for a table: "-23.0", or "-inf". */
juce::String formatLevel(double value, int decimals = 1);
/** A level for JSON: a number, or null. */
juce::String jsonLevel(double value, int decimals = 2);
/** A string for JSON, quoted and escaped. */
juce::String jsonString(const juce::String& text);
} // namespace vorel::cli
