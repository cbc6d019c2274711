#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class VorelAudioProcessor;

namespace vorel::test
{
/** Points XDG_DATA_HOME at a fresh temporary folder for this process. */
void useTemporaryDataHome();
void removeTemporaryDataHome();
juce::File temporaryDataHome();

/** A fresh temporary folder, deleted when the object goes. */
struct TemporaryFolder
{
    TemporaryFolder();
    ~TemporaryFolder();
    juce::File folder;
};

/** Sets a parameter by id in its own units (dB, Hz, 0..1, 0/1). */
void setParameter(VorelAudioProcessor& processor, const juce::String& id, float value);
float getParameter(VorelAudioProcessor& processor, const juce::String& id);

/** Prepares a processor for the given format (stereo unless channels == 1). */
void prepare(VorelAudioProcessor& processor, double sampleRate, int blockSize, int channels = 2);

/** Runs a whole buffer through the processor in blocks, in place. */
void processInBlocks(VorelAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize);

/** Counts heap allocations made by the calling thread while it is armed. */
struct AllocationCounter
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool available = false;
#else
    static constexpr bool available = true;
#endif
    static void arm();
    static long long disarm();
};
} // namespace vorel::test
