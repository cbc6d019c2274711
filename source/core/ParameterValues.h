#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Parameters by id, in their own units (dB, Hz, 0..1, and 0/1 for switches), as the command
    line, the tests and the benchmarks set them. */
namespace vorel::parameters
{
/** The processor's parameter with this id, or null. */
juce::RangedAudioParameter* find(juce::AudioProcessor& processor, const juce::String& id);

/** Sets a parameter from its plain value, telling listeners as a host's change does. Returns
    false, and changes nothing, when no parameter has this id. */
bool setPlainValue(juce::AudioProcessor& processor, const juce::String& id, float value);

/** A parameter's current plain value; NaN when no parameter has this id. */
float getPlainValue(juce::AudioProcessor& processor, const juce::String& id);
} // namespace vorel::parameters
