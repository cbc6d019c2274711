/*
 * The wrapper's entry point: each call returns a new processor for the caller to own.
 */
#include "core/VorelAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorelAudioProcessor();
}
