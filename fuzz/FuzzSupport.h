#pragma once

#include "core/VorelAudioProcessor.h"

namespace vorel::fuzz
{
/** One processor for the whole run, created on first use after JUCE is initialised, with the
    user data folder in a temporary folder. */
VorelAudioProcessor& processor();

/** Puts every parameter back to the state right after construction. */
void resetState();

/** Stops the run when any parameter holds a value outside 0..1 or not a number. */
void checkParameters();
} // namespace vorel::fuzz
