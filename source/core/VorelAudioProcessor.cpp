#include "core/VorelAudioProcessor.h"

#include "core/Log.h"
#include "dsp/framework/Dsp.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/editor/VorelAudioProcessorEditor.h"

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

    services->paramsService->getValueTreeState()->addParameterListener(bypassParameterId, this);
    bypassParameter = dynamic_cast<juce::AudioParameterBool*>(
        services->paramsService->getValueTreeState()->getParameter(juce::String(bypassParameterId)));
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

    const int latency = latencyFor(getSampleRate(), lookAheadSeconds);
    if (reportedLatency != 0 && (reportedLatency == -1 || reportedLatency != latency))
    {
        reportedLatency = latency;
        setLatencyIfChanged(latency);
    }

    preparedBlockSize = juce::jlimit(1, maximumSliceSamples, maximumExpectedSamplesPerBlock);
    chain->prepare(sampleRate, preparedBlockSize);
    // The leaves would otherwise prepare themselves for this format on the first block.
    chain->prepareLeavesFor(sampleRate, getTotalNumInputChannels());
}

void VorelAudioProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (! parameterID.equalsIgnoreCase(juce::String(bypassParameterId)))
        return;

    const int latency = newValue != 0.0f ? latencyFor(getSampleRate(), lookAheadSeconds) : 0;
    reportedLatency = latency;
    setLatencyIfChanged(latency);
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
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numSamples = buffer.getNumSamples();
    for (int channel = numInputs; channel < juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear(channel, 0, numSamples);

    if (numSamples <= 0)
        return;

    // Some wrappers set parameter values without notifying listeners; follow "Bypass" here too,
    // so the reported latency is right whatever the host.
    if (bypassParameter != nullptr)
    {
        const bool effectOn = bypassParameter->get();
        if (effectOn != (reportedLatency != 0))
            parameterChanged(juce::String(bypassParameterId), effectOn ? 1.0f : 0.0f);
    }

    sanitiseInput(buffer, juce::jmin(numInputs, buffer.getNumChannels()), numSamples);

    zel::BaseProcessing::ProcessorInfo info;
    info.sampleRate = getSampleRate();
    info.numChannels = juce::jmin(numInputs, buffer.getNumChannels());

    if (auto* hostPlayHead = getPlayHead())
        if (auto position = hostPlayHead->getPosition())
            if (auto bpm = position->getBpm())
                info.bpm = *bpm;

    // Longer blocks than prepared (or than the graph's limit) are run in slices that fit.
    const int sliceLength = preparedBlockSize > 0 ? preparedBlockSize : juce::jmin(numSamples, maximumSliceSamples);
    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const int length = juce::jmin(sliceLength, numSamples - start);
        juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        info.numSamples = length;
        chain->updateParameters();
        chain->process(slice, info);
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
        bool suspicious = false;
        for (int i = 0; i < numSamples; ++i)
            suspicious |= ! (std::abs(data[i]) <= limit);
        if (! suspicious)
            continue;
        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite(data[i]))
                data[i] = 0.0f;
            else
                data[i] = juce::jlimit(-limit, limit, data[i]);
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
