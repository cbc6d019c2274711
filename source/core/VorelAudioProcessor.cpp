#include "core/VorelAudioProcessor.h"

#include "core/Log.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/Lanes.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/editor/VorelAudioProcessorEditor.h"

#include <cstring>

VorelAudioProcessor::VorelAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    services = std::make_shared<containers::ServiceContainer>();

    vorel::log::processorStarted(getWrapperTypeDescription(wrapperType));

    chain = std::make_shared<managers::VorelChain>(
        services->waveformQueue, services->spectrumQueue, "L/SC", "Single/Multi", "Threshold", "Freq Low", "Freq High",
        "Solo Button 1", "Mute Button 1", "Off Param 1", "Solo Button 2", "Mute Button 2", "Off Param 2",
        "Solo Button 3", "Mute Button 3", "Off Param 3", bypassParameterId, lookAheadSeconds);

    chain->initialiseRoot(*this, services->paramsService, services->appProperties, -1);

    services->presets->initialState = services->paramsService->getValueTreeState()->copyState();

    bypassParameter = dynamic_cast<juce::AudioParameterBool*>(
        services->paramsService->getValueTreeState()->getParameter(juce::String(bypassParameterId)));
    truePeakParameter = dynamic_cast<juce::AudioParameterBool*>(services->paramsService->getValueTreeState()->getParameter("True Peak"));
}

VorelAudioProcessor::~VorelAudioProcessor()
{
    vorel::log::processorEnded();
    chain.reset();
    services.reset();
}

const juce::String VorelAudioProcessor::getName() const
{
    return "Vorel";
}

int VorelAudioProcessor::latencyFor(double sampleRate, float lookAhead) noexcept
{
    return zel::effects::lookAheadSamples(sampleRate, lookAhead);
}

void VorelAudioProcessor::setLatencyIfChanged(int samples)
{
    if (samples != getLatencySamples())
        setLatencySamples(samples);
}

juce::AudioProcessorValueTreeState& VorelAudioProcessor::getValueTreeState() const
{
    return *services->paramsService->getValueTreeState();
}

void VorelAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts set these before preparing; doing it here too keeps direct callers consistent.
    setRateAndBufferSizeDetails(sampleRate, maximumExpectedSamplesPerBlock);

    preparedBlockSize = juce::jlimit(1, maximumSliceSamples, maximumExpectedSamplesPerBlock);
    chain->prepare(sampleRate, preparedBlockSize);
    // The leaves would otherwise prepare themselves for this format on the first block.
    chain->prepareLeavesFor(sampleRate, getTotalNumInputChannels());

    followLatency();

    // Both bypasses read the input back from here, delayed by the latency (whatever the
    // oversampling).
    const int historyLength = latencyFor(getSampleRate(), lookAheadSeconds) + chain->getLargestOversamplingLatency() + preparedBlockSize;
    inputHistory.setSize(juce::jmax(2, getTotalNumInputChannels()), historyLength, false, true, false);
    inputHistory.clear();
    historyWrite = 0;
    bypassStep = 1.0f / (float) juce::jmax(1.0, std::ceil(getSampleRate() * bypassFadeSeconds));
    // Playback that starts with "Bypass" off starts with the input, not with a fade from the effect.
    bypassWeight = effectOn() ? 0.0f : 1.0f;
    levelMatch.prepare(getSampleRate());
    outputTruePeak.reset();
}

void VorelAudioProcessor::followLatency()
{
    // One latency whether "Bypass" is on or off: a bypass that changed it would make the host
    // move the track, an audible jump on every switch.
    const int latency = latencyFor(getSampleRate(), lookAheadSeconds) + chain->getOversamplingLatency();
    if (latency != reportedLatency)
    {
        reportedLatency = latency;
        setLatencyIfChanged(latency);
    }
}

bool VorelAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void VorelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process(buffer, false);
}

void VorelAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process(buffer, true);
}

void VorelAudioProcessor::process(juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numSamples = buffer.getNumSamples();
    for (int channel = numInputs; channel < juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear(channel, 0, numSamples);

    if (numSamples <= 0)
        return;

    // "Oversampling" may have moved since the last block, on any thread: the host hears of the
    // new latency with this block.
    followLatency();
    const bool bypassed = hostBypassed || ! effectOn();

    sanitiseInput(buffer, juce::jmin(numInputs, buffer.getNumChannels()), numSamples);

    zel::BaseProcessing::ProcessorInfo info;
    info.sampleRate = getSampleRate();
    info.numChannels = juce::jmin(numInputs, buffer.getNumChannels());

    if (auto* hostPlayHead = getPlayHead())
        if (auto position = hostPlayHead->getPosition())
            if (auto bpm = position->getBpm())
                info.bpm = *bpm;

    levelMatch.measureInput(buffer, info.numChannels, numSamples);

    // Longer blocks than prepared (or than the graph's limit) are run in slices that fit.
    const int sliceLength = preparedBlockSize > 0 ? preparedBlockSize : juce::jmin(numSamples, maximumSliceSamples);
    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const int length = juce::jmin(sliceLength, numSamples - start);
        juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        info.numSamples = length;
        writeInputHistory(slice, info.numChannels, length);
        chain->updateParameters();
        chain->process(slice, info);
        mixBypass(slice, info.numChannels, length, bypassed);
    }
    // Last: matched to the input's loudness whatever the effect and the bypass did.
    levelMatch.process(buffer, info.numChannels, numSamples);
    // The output meter reads the true peak while "True Peak" is on.
    if (truePeakParameter != nullptr && truePeakParameter->get())
        outputTruePeak.process(buffer, info.numChannels, numSamples);
}

void VorelAudioProcessor::writeInputHistory(const juce::AudioBuffer<float>& slice, int numChannels, int numSamples) noexcept
{
    const int size = inputHistory.getNumSamples();
    if (size < numSamples || numSamples <= 0)
        return;
    const int first = juce::jmin(numSamples, size - historyWrite);
    for (int c = 0; c < juce::jmin(numChannels, inputHistory.getNumChannels()); ++c)
    {
        float* ring = inputHistory.getWritePointer(c);
        const float* in = slice.getReadPointer(c);
        juce::FloatVectorOperations::copy(ring + historyWrite, in, first);
        juce::FloatVectorOperations::copy(ring, in + first, numSamples - first);
    }
}

void VorelAudioProcessor::mixBypass(juce::AudioBuffer<float>& slice, int numChannels, int numSamples, bool bypassed) noexcept
{
    const int size = inputHistory.getNumSamples();
    if (size < numSamples || numSamples <= 0)
        return;
    const int start = historyWrite;
    historyWrite = (historyWrite + numSamples) % size;

    const float target = bypassed ? 1.0f : 0.0f;
    if (bypassWeight == 0.0f && target == 0.0f)
        return; // the effect alone

    // The slice was written at `start`; the delayed input is `latency` samples before it. While
    // the oversampling changes, the delay moves from the old latency to the new one as the
    // effect's own paths do.
    const auto transition = chain->getOversamplingTransition();
    const int lookAhead = latencyFor(getSampleRate(), lookAheadSeconds);
    const int latency = juce::jlimit(0, size - numSamples, lookAhead + transition.toLatency);
    const int fromLatency = juce::jlimit(0, size - numSamples, lookAhead + transition.fromLatency);
    const int channels = juce::jmin(numChannels, inputHistory.getNumChannels());
    for (int i = 0; i < numSamples; ++i)
    {
        bypassWeight = target > bypassWeight ? juce::jmin(target, bypassWeight + bypassStep)
                                             : juce::jmax(target, bypassWeight - bypassStep);
        const int read = (start + i - latency + size) % size;
        for (int c = 0; c < channels; ++c)
        {
            float& out = slice.getWritePointer(c)[i];
            float dry = inputHistory.getReadPointer(c)[read];
            if (transition.weights != nullptr)
            {
                const float before = inputHistory.getReadPointer(c)[(start + i - fromLatency + size) % size];
                dry = before + (dry - before) * transition.weights[i];
            }
            out = bypassWeight == 1.0f ? dry : out + (dry - out) * bypassWeight;
        }
    }
}

void VorelAudioProcessor::sanitiseInput(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // A NaN or infinity from the host would otherwise settle in every envelope, filter and delay
    // line and keep the output broken long after the input is clean again. Such samples become
    // silence, and absurd levels are held at +60 dBFS, so the graph only ever sees finite audio.
    constexpr float limit = 1000.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        float* data = buffer.getWritePointer(c);
        // NaN fails every comparison, so it counts as out of range.
        zel::lanes::LaneMask outside {};
        int i = 0;
        for (; i + zel::lanes::laneCount <= numSamples; i += zel::lanes::laneCount)
        {
            zel::lanes::Lanes x;
            std::memcpy(&x, data + i, sizeof(x));
            outside |= ~(zel::lanes::absolute(x) <= limit);
        }
        bool suspicious = (outside[0] | outside[1] | outside[2] | outside[3]) != 0;
        for (; i < numSamples; ++i)
            suspicious |= ! (std::abs(data[i]) <= limit);
        if (! suspicious)
            continue;
        for (int k = 0; k < numSamples; ++k)
        {
            if (! std::isfinite(data[k]))
                data[k] = 0.0f;
            else
                data[k] = juce::jlimit(-limit, limit, data[k]);
        }
    }
}

juce::AudioProcessorEditor* VorelAudioProcessor::createEditor()
{
    return new VorelAudioProcessorEditor(*this, this, chain, services);
}

void VorelAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (chain != nullptr && chain->paramsService != nullptr)
        chain->paramsService->getState(destData);
}

void VorelAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (chain != nullptr && chain->paramsService != nullptr)
        chain->paramsService->setState(data, sizeInBytes);
}
