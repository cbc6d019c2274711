#pragma once

#include "core/ParameterDefinition.h"
#include "dsp/framework/DryWetChain.h"
#include "dsp/framework/EffectsChain.h"
#include "dsp/framework/LevelReadOut.h"
#include "dsp/framework/OversampledChain.h"
#include "dsp/framework/PathChoiceChain.h"
#include "services/analysis/SpectrumBufferQueueService.h"
#include "services/analysis/WaveformBufferQueueService.h"

#include <atomic>
#include <iterator>
#include <string>

namespace managers
{
/** The product's processing graph and the root node the processor drives:
    input gain -> input waveform -> [Mix: single/multi-band shaping -> NYC -> presence/air ->
    limiter or soft clipper -> output waveform] -> output gain. It runs whatever "Bypass" says (the
    processor plays the delayed input instead); "Bypass" off only stops the spectrum feed. */
class VorelChain : public zel::managers::EffectsChain
{
public:
    /** Element ids of the graph. */
    enum ElementId
    {
        gainInputId = 1,
        inputWaveformId = 2,
        splitLowId = 3,
        shaper1Id = 4,
        splitMidId = 5,
        shaper2Id = 6,
        splitHighId = 7,
        shaper3Id = 8,
        shaperSingleId = 9,
        nyCompressionMixId = 10,
        nyCompressionId = 11,
        airId = 12,
        limiterId = 13,
        softClipperId = 14,
        outputWaveformId = 15,
        gainOutputId = 16,
        rootId = 17,
        mixId = 18,
        singleMultiChoiceId = 19,
        splitId = 20,
        band1Id = 21,
        band2Id = 22,
        band3Id = 23,
        limiterChoiceId = 25,
        // The limiter or soft clipper at the chosen oversampling: 25 for Off; for 2x, 4x and 8x a
        // choice of its own between a limiter whose detector sees that many values per sample
        // and a soft clipper in an oversampled chain.
        oversamplingChoiceId = 26,
        limiterChoice2Id = 27, limiter2Id = 28, oversampled2Id = 29, softClipper2Id = 30,
        limiterChoice4Id = 31, limiter4Id = 32, oversampled4Id = 33, softClipper4Id = 34,
        limiterChoice8Id = 35, limiter8Id = 36, oversampled8Id = 37, softClipper8Id = 38,
        // The soft clipper's path at each factor (Off, 2x, 4x, 8x): the clipper, then a ceiling
        // that holds its true peak with "True Peak" on and is the look-ahead's delay otherwise.
        clipperPath1Id = 39, ceiling1Id = 40, clipperPath2Id = 41, ceiling2Id = 42,
        clipperPath4Id = 43, ceiling4Id = 44, clipperPath8Id = 45, ceiling8Id = 46,
        // The single-band path: its shaper, then the split's phase while switching band modes.
        singlePathId = 47, splitPhaseId = 48
    };

    /** How long a band's mute, off or solo takes to fade in or out. */
    static constexpr double bandSwitchFadeSeconds = 0.01;

    /** The oversampling factors "Oversampling" offers, by choice index. */
    static constexpr int oversamplingFactors[] = { 1, 2, 4, 8 };
    /** The "Oversampling" choice index of a factor (1, 2, 4 or 8); -1 for anything else. */
    static int oversamplingIndexOf(float factor) noexcept
    {
        for (int index = 0; index < (int) std::size(oversamplingFactors); ++index)
            if (factor == (float) oversamplingFactors[index])
                return index;
        return -1;
    }

    VorelChain(std::shared_ptr<services::WaveformBufferQueueService> waveformQueue,
               std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueue,
               const std::string& limiterOrSoftClipperId, const std::string& singleOrMultiId,
               const std::string& thresholdId, const std::string& frequencyLowId, const std::string& frequencyHighId,
               const std::string& solo1Id, const std::string& mute1Id, const std::string& off1Id,
               const std::string& solo2Id, const std::string& mute2Id, const std::string& off2Id,
               const std::string& solo3Id, const std::string& mute3Id, const std::string& off3Id,
               const std::string& bypassId, float lookAheadSeconds);

    void initialise(juce::AudioProcessor& processor) override;
    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void updateParameters() override;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
    void detachGui() override;

    /** Read-outs for the editor (published by the audio thread). */
    double getShownSampleRate() const noexcept { return shownSampleRateAtomic.load(std::memory_order_relaxed); }
    float getShownFrequencyLow() const noexcept { return shownFrequencyLowAtomic.load(std::memory_order_relaxed); }
    float getShownFrequencyHigh() const noexcept { return shownFrequencyHighAtomic.load(std::memory_order_relaxed); }
    bool getShownOff(int band) const noexcept;

    /** The oversampling filters' delay at the chosen factor, in samples at the host's rate (0 for
        Off, or before prepare). Adds to the look-ahead in the latency. */
    int getOversamplingLatency() const noexcept;
    /** The largest gain reduction (dB) of the limiter or soft clipper since the editor last read it. */
    std::shared_ptr<zel::effects::LevelReadOut> getReductionReadOut() const noexcept { return reductionReadOut; }
    /** The largest of those delays over every factor. */
    int getLargestOversamplingLatency() const noexcept;

    /** How the last block moved between two oversampling factors' delays (see
        PathChoiceChain::getLastTransition): what a bypass must follow to stay continuous. */
    zel::managers::PathChoiceChain::Transition getOversamplingTransition() const noexcept;

    /** How long a newly chosen single- or multi-band path runs unheard before it is faded in: as
        long as its envelopes need to settle on what plays. */
    static constexpr double bandModeWarmUpSeconds = 0.5;

private:
    std::unique_ptr<juce::AudioParameterBool> makeBool(zel::ParameterDefinition<bool>& definition, const juce::String& onText,
                                                       const juce::String& offText);
    std::unique_ptr<juce::AudioParameterBool> makeBandButton(zel::ParameterDefinition<bool>& definition);
    void publishReadOuts(double sampleRate);
    /** The limiter/soft-clipper choice at an oversampling factor (1: the host's rate). */
    std::shared_ptr<zel::managers::EffectsChain> makeLimiterChoice(int factor, int limiterNodeId, int oversampledId, int softClipperNodeId,
                                                                   int clipperPathId, int ceilingId);

    zel::ParameterDefinition<bool> bypass;
    zel::ParameterDefinition<bool> limiterOrSoftClipper;
    zel::ParameterDefinition<bool> singleOrMulti;
    zel::ParameterDefinition<bool> solo1, mute1, off1, solo2, mute2, off2, solo3, mute3, off3;
    zel::ParameterDefinition<float> threshold;
    zel::ParameterDefinition<float> frequencyLow, frequencyHigh;
    juce::AudioParameterChoice* oversampling = nullptr; // "Oversampling": Off, 2x, 4x, 8x
    juce::AudioParameterBool* truePeak = nullptr;        // "True Peak"
    std::vector<std::shared_ptr<zel::managers::OversampledChain>> oversampledChains; // 2x, 4x, 8x
    std::shared_ptr<zel::managers::DryWetChain> mixChain;
    std::shared_ptr<zel::managers::PathChoiceChain> oversamplingChoice;
    float lookAheadSeconds;
    TextFunction thresholdText;

    std::shared_ptr<services::WaveformBufferQueueService> waveformQueue;
    std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueue;

    /** The editor's controls this chain drives while an editor is open (message thread only). */
    struct GuiBindings;
    std::shared_ptr<GuiBindings> gui;
    std::shared_ptr<zel::effects::LevelReadOut> reductionReadOut = std::make_shared<zel::effects::LevelReadOut>();

    double shownSampleRate = 44100.0;
    std::atomic<double> shownSampleRateAtomic { 44100.0 };
    float shownFrequencyLow = 800.0f;
    std::atomic<float> shownFrequencyLowAtomic { 800.0f };
    float shownFrequencyHigh = 8000.0f;
    std::atomic<float> shownFrequencyHighAtomic { 8000.0f };
    bool shownOff1 = false, shownOff2 = false, shownOff3 = false;
    std::atomic<bool> shownOff1Atomic { false }, shownOff2Atomic { false }, shownOff3Atomic { false };
};
} // namespace managers
