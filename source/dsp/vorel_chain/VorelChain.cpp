/*
 * Builds and drives the processing graph of the plugin: input gain, an input waveform tap, then a
 * global dry/wet mix. The mix holds a single- or multi-band transient stage, a parallel
 * compression mix, air, a limiter-or-soft-clipper choice at one of four oversampling factors, and
 * the output waveform tap; output gain follows the mix. initialise registers the parameters with
 * paramsService in a fixed order and must run before process, since the graph's gates hold the raw
 * parameter pointers it sets. process pushes the incoming block to the spectrum queue, runs the
 * graph, and copies the sample rate, crossover frequencies and band off states into atomics that
 * the getters read.
 */
#include "dsp/vorel_chain/VorelChain.h"

#include "core/AudioParameterNotAutomatable.h"
#include "core/ParametersTreeStateService.h"
#include "dsp/effects/Air.h"
#include "dsp/effects/EQSplit.h"
#include "dsp/effects/Gain.h"
#include "dsp/effects/Limiter.h"
#include "dsp/effects/NYCompression.h"
#include "dsp/effects/SoftClipper.h"
#include "dsp/effects/SplitPhase.h"
#include "dsp/effects/TransientShaper.h"
#include "dsp/effects/WaveformTaps.h"
#include "dsp/framework/DryWetChain.h"
#include "dsp/framework/PathChoiceChain.h"
#include "dsp/framework/SplitChain.h"

namespace managers
{
using zel::managers::EffectsChain;
using zel::managers::PathChoiceChain;
using zel::managers::SplitChain;
using BoolDefinition = zel::ParameterDefinition<bool>;

// Only records ids, defaults and ranges; no parameter exists until initialise. Threshold runs from
// -50 to 0 dB with skew 2; both crossovers run from 50 Hz to 15 kHz (defaults 800 Hz and 8 kHz)
// with skew 0.199. The threshold text shows two decimals, so -3.5 reads "-3.50 dB".
VorelChain::VorelChain(std::shared_ptr<services::WaveformBufferQueueService> waveformQueueToUse,
                       std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueueToUse,
                       const std::string& limiterOrSoftClipperId, const std::string& singleOrMultiId,
                       const std::string& thresholdId, const std::string& frequencyLowId,
                       const std::string& frequencyHighId, const std::string& solo1Id, const std::string& mute1Id,
                       const std::string& off1Id, const std::string& solo2Id, const std::string& mute2Id,
                       const std::string& off2Id, const std::string& solo3Id, const std::string& mute3Id,
                       const std::string& off3Id, const std::string& bypassId, float lookAhead)
    : bypass(BoolDefinition::boolean(bypassId, true)),
      limiterOrSoftClipper(BoolDefinition::boolean(limiterOrSoftClipperId, true)),
      singleOrMulti(BoolDefinition::boolean(singleOrMultiId, true)),
      solo1(BoolDefinition::boolean(solo1Id, false)), mute1(BoolDefinition::boolean(mute1Id, false)),
      off1(BoolDefinition::boolean(off1Id, false)), solo2(BoolDefinition::boolean(solo2Id, false)),
      mute2(BoolDefinition::boolean(mute2Id, false)), off2(BoolDefinition::boolean(off2Id, false)),
      solo3(BoolDefinition::boolean(solo3Id, false)), mute3(BoolDefinition::boolean(mute3Id, false)),
      off3(BoolDefinition::boolean(off3Id, false)),
      threshold(juce::String(thresholdId), 0.0f, -50.0f, 0.0f, 2.0f),
      frequencyLow(juce::String(frequencyLowId), 800.0f, 50.0f, 15000.0f, 0.199f),
      frequencyHigh(juce::String(frequencyHighId), 8000.0f, 50.0f, 15000.0f, 0.199f), lookAheadSeconds(lookAhead),
      thresholdText([](float value, int) { return juce::String(value, 2) + " dB"; }),
      waveformQueue(std::move(waveformQueueToUse)), spectrumQueue(std::move(spectrumQueueToUse))
{
}

std::unique_ptr<juce::AudioParameterBool> VorelChain::makeBool(BoolDefinition& definition, const juce::String& onText,
                                                               const juce::String& offText)
{
    // The text lambda captures both strings by value, so the labels stay valid after this call
    // returns.
    auto parameter = std::make_unique<juce::AudioParameterBool>(
        juce::ParameterID { definition.id, 0 }, definition.id, definition.defaultValue,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction(
            [onText, offText](bool value, int) { return value ? onText : offText; }));
    // The raw pointer is what the graph and current() read later; it is stored before ownership
    // passes to the caller.
    definition.parameter = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterBool> VorelChain::makeBandButton(BoolDefinition& definition)
{
    // A bool of the not-automatable type with no custom text, used for the nine solo, mute and off
    // buttons.
    auto parameter = std::make_unique<zel::helpers::audio_parameter::AudioParameterBoolNotAutomatable>(
        juce::ParameterID { definition.id, 0 }, definition.id, definition.defaultValue);
    definition.parameter = parameter.get();
    return parameter;
}

void VorelChain::initialise(juce::AudioProcessor& processor)
{
    // "Bypass" reads as the state of the bypass: "Off" while the effect runs.
    paramsService->addParameter(makeBool(bypass, "Off", "On"));

    auto gainInput = std::make_shared<effects::GainInput>("Input Gain");
    auto gainOutput = std::make_shared<effects::GainOutput>("Output Gain");
    // The global mix and the input waveform tap both receive lookAheadSeconds, the same look-ahead
    // the limiters and ceilings get in makeLimiterChoice.
    auto dryWetGlobal = std::make_shared<DryWetGlobal>("Mix", 1.0f, 0.0f, 1.0f, lookAheadSeconds);
    auto inputWaveform = std::make_shared<effects::InputWaveform>(waveformQueue, lookAheadSeconds);
    auto outputWaveform = std::make_shared<effects::OutputWaveform>(waveformQueue);
    auto airPreset = std::make_shared<eq::AirPreset>();
    auto air = std::make_shared<effects::Air>("Presence", "Air", airPreset);

    // Limiter or soft clipper.
    paramsService->addParameter(makeBool(limiterOrSoftClipper, "Soft Clipper", "Limiter"));
    {
        // Built by hand with a continuous range (interval 0) and the dB text; its pointer is kept
        // in the definition like the bools'.
        auto parameter = std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID { threshold.id, 0 }, threshold.id,
            juce::NormalisableRange<float>(threshold.minimum, threshold.maximum, 0.0f, threshold.skew), threshold.defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction(thresholdText));
        threshold.parameter = parameter.get();
        paramsService->addParameter(std::move(parameter));
    }
    // Oversampling and true peak came last: their parameters go after all the others, so that
    // hosts' automation and saved sessions keep their meaning. They exist now for the nodes.
    auto oversamplingParameter = std::make_unique<juce::AudioParameterChoice>(
        juce::ParameterID { "Oversampling", 0 }, "Oversampling", juce::StringArray { "Off", "2x", "4x", "8x" }, 0);
    auto truePeakParameter = std::make_unique<juce::AudioParameterBool>(
        juce::ParameterID { "True Peak", 0 }, "True Peak", false,
        juce::AudioParameterBoolAttributes().withStringFromValueFunction([](bool on, int) { return on ? "On" : "Off"; }));
    // Only raw pointers are kept for now: the limiters built below already need truePeak, and the
    // choice needs oversampling, but both parameters are registered after
    // EffectsChain::initialise.
    oversampling = oversamplingParameter.get();
    truePeak = truePeakParameter.get();

    // Factor 1 builds no oversampled chain, so its oversampled id of -1 goes unused and nothing is
    // pushed to oversampledChains.
    auto limiterChoice = makeLimiterChoice(1, limiterId, -1, softClipperId, clipperPath1Id, ceiling1Id);
    // Chooses by the oversampling index: 0 ("Off") maps to the factor-1 choice, and 1 to 3 map to
    // the choices built in the loop.
    oversamplingChoice = std::make_shared<PathChoiceChain>(oversampling);
    oversamplingChoice->addElement(limiterChoiceId, limiterChoice);
    oversamplingChoice->mapChoice(0, limiterChoiceId);
    // Cleared after the factor-1 call, which adds nothing, so that oversampledChains[k] below is
    // the chain the k-th loop call created, also when initialise runs again.
    oversampledChains.clear();
    // Each row holds one factor's ids, in the order makeLimiterChoice takes them after the factor.
    const int ids[][6] = { { limiterChoice2Id, limiter2Id, oversampled2Id, softClipper2Id, clipperPath2Id, ceiling2Id },
                           { limiterChoice4Id, limiter4Id, oversampled4Id, softClipper4Id, clipperPath4Id, ceiling4Id },
                           { limiterChoice8Id, limiter8Id, oversampled8Id, softClipper8Id, clipperPath8Id, ceiling8Id } };
    for (int k = 0; k < 3; ++k)
    {
        oversamplingChoice->addElement(ids[k][0], makeLimiterChoice(oversamplingFactors[k + 1], ids[k][1], ids[k][2], ids[k][3],
                                                                    ids[k][4], ids[k][5]));
        oversamplingChoice->mapChoice(k + 1, ids[k][0]);
        // The latency comes from the chain that makeLimiterChoice just pushed; for "4x" (k = 1)
        // that is oversampledChains[1].
        oversamplingChoice->setElementLatency(ids[k][0], oversampledChains[(size_t) k]->getLatencySamples());
    }

    // Single or multi-band.
    paramsService->addParameter(makeBool(singleOrMulti, "Single Band", "Multi Band"));

    // The buttons are registered before the bands are built because the bands' gates take
    // mute1.parameter, off1.parameter and the others; this loop also fixes their parameter order.
    for (auto* definition : { &solo1, &mute1, &off1, &solo2, &mute2, &off2, &solo3, &mute3, &off3 })
        paramsService->addParameter(makeBandButton(*definition));

    for (auto* definition : { &frequencyLow, &frequencyHigh })
    {
        // The crossovers are not automatable and snap to 0.1 Hz steps.
        auto parameter = std::make_unique<zel::helpers::audio_parameter::AudioParameterFloatNotAutomatable>(
            juce::ParameterID { definition->id, 0 }, definition->id,
            juce::NormalisableRange<float>(definition->minimum, definition->maximum, 0.1f, definition->skew),
            definition->defaultValue, juce::AudioParameterFloatAttributes().withLabel("Hz"));
        definition->parameter = parameter.get();
        paramsService->addParameter(std::move(parameter));
    }

    // The two outer filters each also take the other crossover's id, and the mid filter takes
    // both; each band chain starts with its filter and ends with its shaper.
    auto splitLow = std::make_shared<effects::EQSplitSingle>(frequencyLow.id, 0, frequencyHigh.id);
    auto splitMid = std::make_shared<effects::EQSplitDual>(frequencyLow.id, frequencyHigh.id);
    auto splitHigh = std::make_shared<effects::EQSplitSingle>(frequencyHigh.id, 1, frequencyLow.id);
    auto shaper1 = std::make_shared<effects::TransientShaper1>();
    auto shaper2 = std::make_shared<effects::TransientShaper2>();
    auto shaper3 = std::make_shared<effects::TransientShaper3>();

    auto band1 = std::make_shared<EffectsChain>();
    // The shaper is gated by the band's mute with a fade, so muting fades the shaper's part rather
    // than cutting it.
    band1->addElement(splitLowId, splitLow)->addElement(shaper1Id, shaper1, mute1.parameter, true, bandSwitchFadeSeconds);
    auto band2 = std::make_shared<EffectsChain>();
    band2->addElement(splitMidId, splitMid)->addElement(shaper2Id, shaper2, mute2.parameter, true, bandSwitchFadeSeconds);
    auto band3 = std::make_shared<EffectsChain>();
    band3->addElement(splitHighId, splitHigh)->addElement(shaper3Id, shaper3, mute3.parameter, true, bandSwitchFadeSeconds);

    // Mute, off and solo fade: the bands and their shapers keep running, so that nothing in them
    // is stale when they are heard again.
    auto split = std::make_shared<SplitChain>();
    // Each band as a whole is gated by its off switch, fading over bandSwitchFadeSeconds.
    split->addElement(band1Id, band1, off1.parameter, true, bandSwitchFadeSeconds)
        ->addElement(band2Id, band2, off2.parameter, true, bandSwitchFadeSeconds)
        ->addElement(band3Id, band3, off3.parameter, true, bandSwitchFadeSeconds);
    // The three band filters run as one pass over the block.
    split->setSplitter(std::make_shared<effects::ThreeBandSplitter>(splitLow, splitMid, splitHigh));
    // The three bands' shapers run in one pass while they are steady.
    split->setLastNodesTogether(std::make_shared<effects::ShapersTogether>(
        std::vector<std::shared_ptr<effects::TransientShaper>> { shaper1, shaper2, shaper3 }));

    // Driven by singleOrMulti: false ("Multi Band") maps to the split bands, true ("Single Band",
    // the default) to the single shaper path.
    auto singleMultiChoice = std::make_shared<PathChoiceChain>(singleOrMulti.parameter);
    // A newly chosen mode warms up for bandModeWarmUpSeconds instead of the chain's default before
    // the crossfade.
    singleMultiChoice->setWarmUpSeconds(bandModeWarmUpSeconds);
    auto shaperSingle = std::make_shared<effects::TransientShaperSingle>();
    auto splitPhase = std::make_shared<effects::SplitPhase>(frequencyLow.id, frequencyHigh.id);
    splitPhase->follow(singleMultiChoice.get(), singlePathId);
    auto singlePath = std::make_shared<EffectsChain>();
    singlePath->addElement(shaperSingleId, shaperSingle)->addElement(splitPhaseId, splitPhase);
    singleMultiChoice->addElement(splitId, split)->addElement(singlePathId, singlePath);
    singleMultiChoice->mapChoice(0, splitId);
    singleMultiChoice->mapChoice(1, singlePathId);

    auto nyCompression = std::make_shared<effects::NYCompression>();
    auto nyCompressionMix = std::make_shared<DryWetNyCompression>("NYC", 0.0f, 0.0f, 0.5f, 0.0f);
    // The compressor is the only element inside its own dry/wet mix.
    nyCompressionMix->addElement(nyCompressionId, nyCompression);

    // Order inside the global mix: transient stage, parallel compression, air, limiter or clipper,
    // then the output tap, so the output waveform shows the block before output gain.
    dryWetGlobal->addElement(singleMultiChoiceId, singleMultiChoice)
        ->addElement(nyCompressionMixId, nyCompressionMix)
        ->addElement(airId, air)
        ->addElement(oversamplingChoiceId, oversamplingChoice)
        ->addElement(outputWaveformId, outputWaveform);

    auto root = std::make_shared<EffectsChain>();
    // Input gain comes before the input tap, so the input waveform shows the gained signal.
    root->addElement(gainInputId, gainInput)
        ->addElement(inputWaveformId, inputWaveform)
        ->addElement(mixId, dryWetGlobal)
        ->addElement(gainOutputId, gainOutput);

    // "Bypass" does not gate the graph: the processor crossfades to the delayed input and the
    // graph keeps running unheard, so that switching back replays nothing.
    addElement(rootId, root);

    mixChain = dryWetGlobal;
    // The dry side of "Mix" waits for the oversampling filters too, and moves with them.
    dryWetGlobal->followLatencyOf(oversamplingChoice);

    // The base initialise runs only once the graph is complete, and before the two late parameters
    // are added.
    EffectsChain::initialise(processor);

    // Registered after every other parameter so their indices come last; markAddedLater flags each
    // of them by id.
    paramsService->addParameter(std::move(oversamplingParameter));
    paramsService->addParameter(std::move(truePeakParameter));
    paramsService->markAddedLater("Oversampling");
    paramsService->markAddedLater("True Peak");

    // The value tree state is created only after every parameter, the two late ones included, has
    // been added.
    paramsService->createValueTreeState(processor, "VorelChain");
}

std::shared_ptr<EffectsChain> VorelChain::makeLimiterChoice(int factor, int limiterNodeId, int oversampledId, int softClipperNodeId,
                                                           int clipperPathId, int ceilingId)
{
    // Each call builds a fresh limiter, soft clipper and ceiling for one factor, all reading the
    // same threshold id, true-peak switch and reduction read-out.
    auto choice = std::make_shared<PathChoiceChain>(limiterOrSoftClipper.parameter);
    auto limiter = std::make_shared<effects::Limiter>(threshold.id, lookAheadSeconds, factor);
    limiter->setTruePeakParameter(truePeak);
    limiter->setReductionReadOut(reductionReadOut);

    // The clipper itself takes no time; the ceiling behind it delays by the look-ahead, as the
    // limiter does, and with "True Peak" on uses it to hold the peaks the down-sampling filters
    // give back to the clipped harmonics.
    auto softClipper = std::make_shared<effects::SoftClipper>(threshold.id, 0.0f, factor);
    softClipper->setReductionReadOut(reductionReadOut);
    auto ceiling = std::make_shared<effects::Limiter>(threshold.id, lookAheadSeconds, 1);
    ceiling->setTruePeakParameter(truePeak);
    // The ceiling always runs at factor 1 and is active only while true peak is on.
    ceiling->setActiveOnlyWithTruePeak(true);
    ceiling->setReductionReadOut(reductionReadOut);
    auto clipperPath = std::make_shared<EffectsChain>();
    // At factor 1 nothing is oversampled, so the clipper sits directly before the ceiling.
    if (factor == 1)
    {
        clipperPath->addElement(softClipperNodeId, softClipper)->addElement(ceilingId, ceiling);
    }
    else
    {
        // The clipper runs at the higher rate; the limiter applies its gain at the host's rate
        // and waits for the clipper's filters, so that both paths have one latency.
        auto oversampled = std::make_shared<zel::managers::OversampledChain>(factor);
        oversampled->addElement(softClipperNodeId, softClipper);
        // The delay is read after the clipper is inside the oversampled chain.
        limiter->setOutputDelay(oversampled->getLatencySamples());
        clipperPath->addElement(oversampledId, oversampled)->addElement(ceilingId, ceiling);
        // One entry per call with a factor above 1, in call order; initialise and both latency
        // getters rely on that order.
        oversampledChains.push_back(oversampled);
    }
    choice->addElement(limiterNodeId, limiter)->addElement(clipperPathId, clipperPath);
    // false ("Limiter") picks the limiter, true ("Soft Clipper") picks the clipper path.
    choice->mapChoice(0, limiterNodeId);
    choice->mapChoice(1, clipperPathId);
    return choice;
}

int VorelChain::getOversamplingLatency() const noexcept
{
    // Index 0 ("Off"), or no parameter, means no latency; "8x" is index 3 and reads
    // oversampledChains[2]; an index beyond the chains built also gives 0.
    const int index = oversampling != nullptr ? oversampling->getIndex() : 0;
    if (index <= 0 || index > (int) oversampledChains.size())
        return 0;
    return oversampledChains[(size_t) index - 1]->getLatencySamples();
}

int VorelChain::getLargestOversamplingLatency() const noexcept
{
    // Stays 0 when no oversampled chain was built.
    int largest = 0;
    for (const auto& chain : oversampledChains)
        largest = juce::jmax(largest, chain->getLatencySamples());
    return largest;
}

void VorelChain::updateParameters()
{
    EffectsChain::updateParameters();
}

zel::managers::PathChoiceChain::Transition VorelChain::getOversamplingTransition() const noexcept
{
    // Before initialise there is no choice, and the default Transition (both latencies 0, no
    // weights) is returned.
    return oversamplingChoice != nullptr ? oversamplingChoice->getLastTransition() : zel::managers::PathChoiceChain::Transition {};
}

void VorelChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // The spectrum gets the block before processing, and only while bypass holds true (the value
    // shown as "Off") or has no parameter yet.
    if (spectrumQueue != nullptr && (bypass.parameter == nullptr || bypass.parameter->get()))
        spectrumQueue->push(buffer, info.numSamples);

    EffectsChain::process(buffer, info);

    // Read-outs are published after the graph has run on the block.
    publishReadOuts(info.sampleRate);
}

void VorelChain::publishReadOuts(double sampleRate)
{
    // Each value is stored to its atomic only when it differs from the plain copy last published,
    // so unchanged blocks write nothing. The stores are relaxed, so a reader may see one value
    // updated before another.
    if (! juce::approximatelyEqual(sampleRate, shownSampleRate))
    {
        shownSampleRate = sampleRate;
        shownSampleRateAtomic.store(sampleRate, std::memory_order_relaxed);
    }

    const float low = frequencyLow.current();
    if (! juce::approximatelyEqual(low, shownFrequencyLow))
    {
        shownFrequencyLow = low;
        shownFrequencyLowAtomic.store(low, std::memory_order_relaxed);
    }

    const float high = frequencyHigh.current();
    if (! juce::approximatelyEqual(high, shownFrequencyHigh))
    {
        shownFrequencyHigh = high;
        shownFrequencyHighAtomic.store(high, std::memory_order_relaxed);
    }

    // The same change check, applied to the three band off switches.
    auto publish = [](const BoolDefinition& definition, bool& shown, std::atomic<bool>& atomic)
    {
        const bool value = definition.current();
        if (value != shown)
        {
            shown = value;
            atomic.store(value, std::memory_order_relaxed);
        }
    };
    publish(off1, shownOff1, shownOff1Atomic);
    publish(off2, shownOff2, shownOff2Atomic);
    publish(off3, shownOff3, shownOff3Atomic);
}

bool VorelChain::getShownOff(int band) const noexcept
{
    // Bands are numbered 1 to 3; any other number reads as not off.
    switch (band)
    {
        case 1: return shownOff1Atomic.load(std::memory_order_relaxed);
        case 2: return shownOff2Atomic.load(std::memory_order_relaxed);
        case 3: return shownOff3Atomic.load(std::memory_order_relaxed);
        default: return false;
    }
}

} // namespace managers
