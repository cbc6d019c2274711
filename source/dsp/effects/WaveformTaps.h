#pragma once

#include "dsp/effects/FixedDelay.h"
#include "dsp/framework/Dsp.h"
#include "services/analysis/WaveformBufferQueueService.h"

namespace effects
{
/** Holds the waveform queue that the taps feed. */
class WaveformRendererBase : public zel::effects::Dsp
{
public:
    explicit WaveformRendererBase(std::shared_ptr<services::WaveformBufferQueueService> queue)
        : waveformQueue(std::move(queue))
    {
    }

protected:
    std::shared_ptr<services::WaveformBufferQueueService> waveformQueue;
};

/** Sends each input block, delayed by the look-ahead so it lines up with the output, to the
    waveform display. The audio passes untouched. */
class InputWaveform : public WaveformRendererBase
{
public:
    InputWaveform(std::shared_ptr<services::WaveformBufferQueueService> queue, float lookAheadSeconds);
    ~InputWaveform() override;

    void prepare(double sampleRate, int maximumBlockSize) override;
    void initialiseLeaf(juce::AudioProcessor&) override {}
    void prepareLeaf() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    int getDelaySamples() const noexcept { return delay.getDelay(); }

private:
    void prepareFor(double sampleRate, int blockSize);

    float lookAheadSeconds;
    FixedDelay delay;
    juce::AudioBuffer<float> delayedCopy; // the copy that is delayed and queued, sized in prepare
};

/** Sends each output block to the waveform display. */
class OutputWaveform : public WaveformRendererBase
{
public:
    using WaveformRendererBase::WaveformRendererBase;

    void initialiseLeaf(juce::AudioProcessor&) override {}
    void prepareLeaf() override {}
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
};
} // namespace effects
