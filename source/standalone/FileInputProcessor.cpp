/*
 * Wraps a processor so that a loaded audio file replaces its input while it plays. load reads the
 * file on the message thread into a Clip, resamples it to the current rate and swaps it in under
 * the callback lock. prepareToPlay resamples again when the device rate changes and keeps the
 * place in the file. processBlock copies from the clip into the input channels, wrapping or
 * stopping at the end, then hands the buffer to the wrapped processor. playing, looping and
 * position are atomics shared by both threads.
 */
#include "standalone/FileInputProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vorel::standalone
{
// Copies only the first input and first output bus with their layouts, each enabled; a side on
// which the processor has no bus gets none.
juce::AudioProcessor::BusesProperties FileInputProcessor::busesLike(const juce::AudioProcessor& processor)
{
    juce::AudioProcessor::BusesProperties buses;
    if (processor.getBusCount(true) > 0)
        buses = buses.withInput("Input", processor.getChannelLayoutOfBus(true, 0), true);
    if (processor.getBusCount(false) > 0)
        buses = buses.withOutput("Output", processor.getChannelLayoutOfBus(false, 0), true);
    return buses;
}

FileInputProcessor::FileInputProcessor(juce::AudioProcessor& processorToWrap)
    : juce::AudioProcessor(busesLike(processorToWrap)), inner(processorToWrap)
{
}

FileInputProcessor::~FileInputProcessor() = default;

// Resamples original into playable; a repeat call with the same rate does nothing, and a matching
// or non-positive rate gets a plain copy.
void FileInputProcessor::Clip::convertTo(double rate)
{
    if (rate == playableRate)
        return;
    playableRate = rate;
    if (rate == originalRate || rate <= 0.0)
    {
        playable.makeCopyOf(original);
        return;
    }

    // Lagrange interpolation over the whole clip, channel by channel.
    const double ratio = originalRate / rate;
    // The length scales by rate over originalRate: one second of a 44100 Hz file at 48000 Hz gives
    // ratio 0.91875, and 44100 / 0.91875 = 48000 samples.
    const int length = (int) std::floor((double) original.getNumSamples() / ratio);
    playable.setSize(original.getNumChannels(), juce::jmax(0, length));
    for (int c = 0; c < original.getNumChannels(); ++c)
    {
        // A fresh interpolator for each channel, so no history from one channel carries into the
        // next.
        juce::LagrangeInterpolator interpolator;
        interpolator.process(ratio, original.getReadPointer(c), playable.getWritePointer(c), playable.getNumSamples(),
                             original.getNumSamples(), 0);
    }
}

std::optional<juce::String> FileInputProcessor::load(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return "cannot read " + file.getFullPathName() + " as audio (WAV, FLAC, AIFF or Ogg)";
    // Refuses files with no channels, no rate or no samples before any buffer is sized from them.
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
        return file.getFullPathName() + " holds no audio";
    // maximumSeconds is 1200, so the message reads 20 minutes.
    if ((double) reader->lengthInSamples / reader->sampleRate > maximumSeconds)
        return file.getFullPathName() + " is longer than " + juce::String((int) (maximumSeconds / 60.0))
               + " minutes; the player is for auditioning";

    auto next = std::make_unique<Clip>();
    next->originalRate = reader->sampleRate;
    // At most two channels are kept; channels past the second are not read.
    next->original.setSize(juce::jmin(2, (int) reader->numChannels), (int) reader->lengthInSamples);
    if (! reader->read(&next->original, 0, next->original.getNumSamples(), 0, true, next->original.getNumChannels() > 1))
        return "failed to read the samples of " + file.getFullPathName();
    // Before the device has given a rate, the clip keeps the file's own rate until prepareToPlay
    // converts it.
    next->convertTo(getSampleRate() > 0.0 ? getSampleRate() : reader->sampleRate);

    {
        // The read and resampling are done before this lock, so the audio thread only ever waits
        // for the swap and the reset of play state.
        const juce::ScopedLock lock(getCallbackLock());
        playing.store(false);
        position.store(0);
        std::swap(clip, next);
    }
    loadedFile = file;
    return std::nullopt; // the previous clip goes with `next`, outside the lock
}

void FileInputProcessor::setPlaying(bool shouldPlay)
{
    if (shouldPlay && clip == nullptr)
        return;
    if (shouldPlay && ! playing.load())
    {
        // A file that played to its end starts again from the beginning.
        const juce::ScopedLock lock(getCallbackLock());
        // processBlock leaves position at the end when a clip stops; without this rewind the next
        // play would output nothing and stop at once.
        if (clip != nullptr && position.load() >= clip->playable.getNumSamples())
            position.store(0);
    }
    playing.store(shouldPlay);
}

void FileInputProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        const juce::ScopedLock lock(getCallbackLock());
        if (clip != nullptr && clip->playableRate != sampleRate)
        {
            // Same place in the music at the new rate.
            const auto seconds = (double) position.load() / clip->playableRate;
            clip->convertTo(sampleRate);
            position.store((juce::int64) (seconds * sampleRate));
        }
    }

    // The wrapper's layout and settings go to the inner processor before it is prepared, so it
    // runs with the buses the player chose.
    inner.setBusesLayout(getBusesLayout());
    inner.setRateAndBufferSizeDetails(sampleRate, maximumExpectedSamplesPerBlock);
    inner.setNonRealtime(isNonRealtime());
    inner.prepareToPlay(sampleRate, maximumExpectedSamplesPerBlock);
}

void FileInputProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Only input channels present in the buffer are written; channels past them keep what the
    // player put there.
    const int inputs = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels());
    if (playing.load() && clip != nullptr && inputs > 0)
    {
        const auto& source = clip->playable;
        const juce::int64 length = source.getNumSamples();
        juce::int64 at = position.load();
        int done = 0;
        // Fills the block in chunks up to the clip's end: a 1000-sample clip at 900 with a
        // 256-sample block copies 100 samples, then, if looping, wraps and copies 156, leaving
        // position at 156.
        while (done < buffer.getNumSamples())
        {
            if (at >= length)
            {
                // The length check keeps an empty clip from looping forever.
                if (! looping.load() || length == 0)
                    break;
                at = 0;
            }
            const int count = (int) juce::jmin((juce::int64) (buffer.getNumSamples() - done), length - at);
            for (int c = 0; c < inputs; ++c)
            {
                if (source.getNumChannels() == 1 || inputs == 1)
                {
                    // Mono into every input; stereo into a mono input as the mean of both sides.
                    buffer.copyFrom(c, done, source, 0, (int) at, count);
                    if (source.getNumChannels() > 1)
                    {
                        buffer.addFrom(c, done, source, 1, (int) at, count);
                        buffer.applyGain(c, done, count, 0.5f);
                    }
                }
                else
                {
                    // With several channels on both sides, channel goes to channel; inputs past
                    // the clip's channels repeat its last one.
                    buffer.copyFrom(c, done, source, juce::jmin(c, source.getNumChannels() - 1), (int) at, count);
                }
            }
            done += count;
            at += count;
        }
        if (done < buffer.getNumSamples())
        {
            // The file ended: silence for the rest of this block, then the input again.
            for (int c = 0; c < inputs; ++c)
                buffer.clear(c, done, buffer.getNumSamples() - done);
            // position stays at the clip's end, so setPlaying rewinds before the next play.
            playing.store(false);
        }
        position.store(at);
    }
    // Runs on every block, file or not, so the effect always processes.
    inner.processBlock(buffer, midi);
}

void FileInputProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    // The app asks for single precision only (supportsDoublePrecisionProcessing is false).
    inner.processBlock(buffer, midi);
}
} // namespace vorel::standalone
