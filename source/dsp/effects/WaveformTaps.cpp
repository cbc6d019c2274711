#include "dsp/effects/WaveformTaps.h"

namespace effects
{
InputWaveform::InputWaveform(std::shared_ptr<services::WaveformBufferQueueService> queue, float lookAhead)
    : WaveformRendererBase(std::move(queue)), lookAheadSeconds(lookAhead)
{
}

void InputWaveform::prepare(double, int) {}
void InputWaveform::prepareLeaf() {}
void InputWaveform::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}

void OutputWaveform::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
} // namespace effects
