#pragma once

#include "core/PluginEvents.h"
#include "core/ServiceContainer.h"
#include "dsp/effects/LevelMatch.h"
#include "dsp/effects/TruePeakMeter.h"
#include "presets/FactoryPrograms.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace managers
{
class VorelChain;
}

/** The plug-in's processor: owns the services and the processing graph, hands every block to
    the graph and reports the look-ahead as latency. */
class VorelAudioProcessor : public juce::AudioProcessor,
                            public PluginProcessorEvents
{
public:
    VorelAudioProcessor();
    ~VorelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    /** The host's own bypass: the input, delayed by the reported latency so that the track stays
        in time. The graph keeps running unheard, so that leaving the bypass is seamless; both
        ways the output crossfades over bypassFadeSeconds. "Bypass" off does the same. */
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    static constexpr double bypassFadeSeconds = 0.005;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The factory presets are the programs hosts list (LV2 presets, the VST3 program list). The
    // current program is not part of the state: the parameters are.
    int getNumPrograms() override { return vorel::presets::numberOfFactoryPrograms(); }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram(int index) override
    {
        if (vorel::presets::loadFactoryProgram(*this, index))
            currentProgram = index;
    }
    const juce::String getProgramName(int index) override { return vorel::presets::factoryProgramName(index); }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    void setGuiState(const std::string& name) override { lastGuiState = name; }

    /** Look-ahead latency in samples at a sample rate: the whole part of sr x 0.005. */
    static int latencyFor(double sampleRate, float lookAheadSeconds = 0.005f) noexcept;

    std::shared_ptr<containers::ServiceContainer> getServices() const { return services; }
    std::shared_ptr<managers::VorelChain> getChain() const { return chain; }
    juce::AudioProcessorValueTreeState& getValueTreeState() const;
    const juce::String& getLastGuiState() const noexcept { return lastGuiState; }

    /** Level-matched listening, switched by the editor (never saved, off in a new instance). */
    effects::LevelMatch& getLevelMatch() noexcept { return levelMatch; }
    /** The true peak of the output (measured while "True Peak" is on), for the output meter. */
    effects::TruePeakMeter& getOutputTruePeak() noexcept { return outputTruePeak; }
    /** True while "True Peak" is on. */
    bool isTruePeakOn() const noexcept { return truePeakParameter != nullptr && truePeakParameter->get(); }

    /** Longest slice the graph is run with; longer host blocks are processed in pieces. */
    static constexpr int maximumSliceSamples = 4096;

private:
    void process(juce::AudioBuffer<float>& buffer, bool hostBypassed);
    /** Reports the look-ahead plus the chosen oversampling's filter delay, bypassed or not. Only
        prepareToPlay and the audio thread call it, never both at once, so the reported figure
        has one writer whichever thread automates "Oversampling". */
    void followLatency();
    bool effectOn() const noexcept { return bypassParameter == nullptr || bypassParameter->get(); }
    /** Keeps the last input samples, then replaces the slice by the effect's output crossfaded
        with the input delayed by the reported latency, as far as a bypass asks. */
    void writeInputHistory(const juce::AudioBuffer<float>& slice, int numChannels, int numSamples) noexcept;
    void mixBypass(juce::AudioBuffer<float>& slice, int numChannels, int numSamples, bool bypassed) noexcept;
    void setLatencyIfChanged(int samples);
    static void sanitiseInput(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    juce::String lastGuiState { "singleBand" };
    float lookAheadSeconds = 0.005f;
    int reportedLatency = -1;
    std::string bypassParameterId { "Bypass" };
    juce::AudioBuffer<float> inputHistory; // the last inputs, a ring of latency + slice length
    int historyWrite = 0;
    float bypassWeight = 0.0f; // 0: the effect is heard, 1: the delayed input
    float bypassStep = 1.0f;
    std::shared_ptr<containers::ServiceContainer> services;
    std::shared_ptr<managers::VorelChain> chain;
    int preparedBlockSize = 0;
    juce::AudioParameterBool* bypassParameter = nullptr;
    int currentProgram = 0;
    juce::AudioParameterBool* truePeakParameter = nullptr;
    effects::LevelMatch levelMatch;
    effects::TruePeakMeter outputTruePeak;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VorelAudioProcessor)
};
