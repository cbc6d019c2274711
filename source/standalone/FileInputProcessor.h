#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vorel::standalone
{
/** Lets the standalone app play an audio file through the effect. It wraps the processor the
    app runs: while a file plays, the file takes the place of the input (the audio device's, or
    the silence of a muted input); otherwise the input passes as it is. Everything else is the
    wrapped processor's.

    The file is read whole into memory and converted to the device's sample rate on the message
    thread (or in prepareToPlay, when the rate changes); the audio thread only copies from it. A
    new file is swapped in under the callback lock that JUCE's player already holds around each
    block, so the audio thread takes no lock of its own. */
class FileInputProcessor : public juce::AudioProcessor
{
public:
    /** Files longer than this are refused: the player is for auditioning, not for long sessions. */
    static constexpr double maximumSeconds = 20.0 * 60.0;

    explicit FileInputProcessor(juce::AudioProcessor& processorToWrap);
    ~FileInputProcessor() override;

    /** Message thread. Reads a WAV, FLAC, AIFF or Ogg file; on failure returns why and keeps
        the file that was loaded before. A new file starts stopped, at its beginning. */
    std::optional<juce::String> load(const juce::File& file);

    /** Message thread. */
    void setPlaying(bool shouldPlay);
    bool isPlaying() const noexcept { return playing.load(); }
    void setLooping(bool shouldLoop) noexcept { looping.store(shouldLoop); }
    bool isLooping() const noexcept { return looping.load(); }
    bool hasFile() const noexcept { return loadedFile != juce::File(); }
    juce::File getFile() const { return loadedFile; }

    juce::AudioProcessor& getWrappedProcessor() noexcept { return inner; }

    //==============================================================================
    const juce::String getName() const override { return inner.getName(); }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override { inner.releaseResources(); }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override { return inner.checkBusesLayoutSupported(layout); }
    double getTailLengthSeconds() const override { return inner.getTailLengthSeconds(); }
    bool acceptsMidi() const override { return inner.acceptsMidi(); }
    bool producesMidi() const override { return inner.producesMidi(); }
    bool isMidiEffect() const override { return inner.isMidiEffect(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return inner.getNumPrograms(); }
    int getCurrentProgram() override { return inner.getCurrentProgram(); }
    void setCurrentProgram(int index) override { inner.setCurrentProgram(index); }
    const juce::String getProgramName(int index) override { return inner.getProgramName(index); }
    void changeProgramName(int index, const juce::String& name) override { inner.changeProgramName(index, name); }
    void getStateInformation(juce::MemoryBlock& data) override { inner.getStateInformation(data); }
    void setStateInformation(const void* data, int size) override { inner.setStateInformation(data, size); }

private:
    /** The same buses as the wrapped processor. */
    static BusesProperties busesLike(const juce::AudioProcessor& processor);

    /** A file's samples, as read and at the rate the device runs. */
    struct Clip
    {
        juce::AudioBuffer<float> original;
        double originalRate = 0.0;
        juce::AudioBuffer<float> playable;
        double playableRate = 0.0;

        void convertTo(double rate);
    };

    juce::AudioProcessor& inner;
    std::unique_ptr<Clip> clip; // swapped under the callback lock
    juce::File loadedFile;
    std::atomic<bool> playing { false }, looping { true };
    std::atomic<juce::int64> position { 0 };
};
} // namespace vorel::standalone
