/*
 * Feeds the waveform display from two points in the chain and leaves the audio buffer it is given
 * unchanged. InputWaveform copies each incoming block into its own buffer, delays that copy by the
 * look-ahead through a FixedDelay, and pushes it as input records. OutputWaveform pushes views of
 * the processed block straight to the queue as output records. Both cut a block into records no
 * longer than the queue's slot size, and InputWaveform uses its copy buffer's length as that
 * record size.
 */
#include "dsp/effects/WaveformTaps.h"

namespace effects
{
namespace
{
/** Records longer than the queue's slots would be dropped; longer blocks go as several. */
constexpr int longestRecord = services::WaveformBufferQueueService::maxBlockSamples;
} // namespace

InputWaveform::InputWaveform(std::shared_ptr<services::WaveformBufferQueueService> queue, float lookAhead)
    : WaveformRendererBase(std::move(queue)), lookAheadSeconds(lookAhead)
{
}

InputWaveform::~InputWaveform() = default;

// Keeps the new block size in spec so that a later prepareLeaf can fall back to it, then sizes the
// copy and the delay for the rate it was given.
void InputWaveform::prepare(double sampleRate, int maximumBlockSize)
{
    // The stored sample rate is left alone, so that a block in a new format still prepares the leaf.
    spec.maximumBlockSize = (juce::uint32) juce::jmax(1, maximumBlockSize);
    prepareFor(sampleRate, juce::jmax(1, maximumBlockSize));
}

void InputWaveform::prepareLeaf()
{
    // A re-prepare after a format change keeps the record length already in use. Only while the
    // copy is still empty does it take the stored maximum block size.
    const int blockSize = delayedCopy.getNumSamples() > 0 ? delayedCopy.getNumSamples() : (int) spec.maximumBlockSize;
    prepareFor(spec.sampleRate, juce::jmax(1, blockSize));
}

void InputWaveform::prepareFor(double sampleRate, int blockSize)
{
    // Uses at least one channel, so the copy exists even before any channel count is known.
    // Records are capped at longestRecord, so a larger block size never makes a record the queue
    // would drop.
    const int numChannels = juce::jmax(1, (int) spec.numChannels);
    delayedCopy.setSize(numChannels, juce::jmin(blockSize, longestRecord));
    // The delay matches the look-ahead in whole samples, for example 5 ms gives 240 samples at 48
    // kHz.
    delay.prepare(numChannels, zel::effects::lookAheadSamples(sampleRate, lookAheadSeconds));
}

void InputWaveform::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    if (waveformQueue == nullptr)
        return;

    // Channels are limited to those the copy holds, so a block with more channels than at the last
    // prepare sends only the first ones.
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), delayedCopy.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    const int chunk = delayedCopy.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || chunk <= 0)
        return;

    // Blocks longer than the copy go in chunks, for example 1000 samples with a 512-sample copy go
    // as 512 then 488. The delay runs on each chunk in turn, so its state carries from one chunk
    // to the next.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int length = juce::jmin(chunk, numSamples - start);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::copy(delayedCopy.getWritePointer(c), buffer.getReadPointer(c, start), length);

        delay.process(delayedCopy.getArrayOfWritePointers(), numChannels, length);

        // A view of exactly the block's channels (no allocation below 32 channels).
        const juce::AudioBuffer<float> record(delayedCopy.getArrayOfWritePointers(), numChannels, length);
        waveformQueue->pushInput(record, length);
    }
}

void OutputWaveform::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    if (waveformQueue == nullptr)
        return;

    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Uses the same chunking without any copy: each record is a view into the buffer at offset
    // start, so the output reaches the queue undelayed.
    for (int start = 0; start < numSamples; start += longestRecord)
    {
        const int length = juce::jmin(longestRecord, numSamples - start);
        const juce::AudioBuffer<float> record(buffer.getArrayOfWritePointers(), numChannels, start, length);
        waveformQueue->pushOutput(record, length);
    }
}
} // namespace effects
