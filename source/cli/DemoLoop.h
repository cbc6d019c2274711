#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <iosfwd>

namespace vorel::cli
{
/** A synthesized stereo drum loop (kick, snare, hi-hat over a soft pad), `bars` bars at 120 bpm. */
juce::AudioBuffer<float> makeDrumLoop(double sampleRate, int bars = 2, float padLevel = 0.03f);

/** `vorel demo [FOLDER]`: writes the loop, renders it and prints a before/after summary. */
int runDemo(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
