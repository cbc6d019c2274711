#pragma once

#include "cli/Arguments.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <iosfwd>

namespace vorel::cli
{
/** A synthesized stereo drum loop (kick, snare, hi-hat over a soft pad), `bars` bars at 120 bpm. */
juce::AudioBuffer<float> makeDrumLoop(double sampleRate, int bars = 2, float padLevel = 0.03f);

const CommandSyntax& demoCommand();

/** `vorel demo [FOLDER]`: writes the loop and two renders of it, attack up and attack down, and
    prints their level figures side by side. */
int runDemo(const juce::StringArray& arguments, std::ostream& out, std::ostream& err);
} // namespace vorel::cli
