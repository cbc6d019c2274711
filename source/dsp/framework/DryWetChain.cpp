/*
 * Runs an effects chain as the wet path of a dry/wet blend. Before the chain runs, process copies
 * the block into dryBuffer. Afterwards the DryWetMixer delays that copy by the wet latency and
 * blends it with the wet block, using the mix parameter that initialise creates. The mixer's spec
 * is filled by initialise and prepare, and is re-prepared whenever a block arrives with another
 * rate or channel count. When a PathChoiceChain is followed, its last transition sets the extra
 * latency and crossfades the dry delay during a switch.
 */
#include "dsp/framework/DryWetChain.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/PathChoiceChain.h"

namespace zel::managers
{
DryWetChain::DryWetChain(const std::string& name, float defaultValue, float minimum, float maximum,
                         float wetLatencySecondsToUse)
    : mix(juce::String(name), defaultValue, minimum, maximum, 1.0f), wetLatencySeconds(wetLatencySecondsToUse)
{
}

void DryWetChain::createMixParameter()
{
    // The params service takes ownership of the parameter, and mix keeps only a raw pointer to it.
    auto parameter = std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { mix.id, 0 }, mix.id, mix.minimum,
                                                                 mix.maximum, mix.defaultValue);
    mix.parameter = parameter.get();
    paramsService->addParameter(std::move(parameter));
}

std::shared_ptr<zel::services::ParametersTreeStateService>& DryWetChain::getParamsService()
{
    return paramsService;
}

void DryWetChain::initialise(juce::AudioProcessor& processor)
{
    createMixParameter();
    mixSmoother.setCurrentAndTargetValue(mix.value);
    // With zero steps the smoother never ramps, so setTargetValue jumps at once. The audible 50 ms
    // ramp comes from the mixer's own volumes.
    mixSmoother.reset(0);
    // Only the spec is filled here; the mixer itself is allocated later, in prepareMixer.
    mixerSpec = { processor.getSampleRate(), 4096, (juce::uint32) processor.getTotalNumInputChannels() };
    mixer.setWetMixProportion(juce::jlimit(0.0f, 1.0f, mix.value));
    applyWetLatency(processor.getSampleRate());
    EffectsChain::initialise(processor);
}

void DryWetChain::prepareMixer()
{
    // Nothing is allocated until both a rate and a channel count are known. Until then, process
    // returns after the wet path and leaves the wet block unmixed.
    if (mixerSpec.sampleRate <= 0.0 || mixerSpec.numChannels == 0)
        return;
    mixer.prepare(mixerSpec);
    // The delay is reapplied because its length in samples depends on the rate, for example 5 ms
    // is 220 samples at 44.1 kHz and 240 at 48 kHz, plus the extra samples.
    applyWetLatency(mixerSpec.sampleRate);
}

void DryWetChain::applyWetLatency(double sampleRate) noexcept
{
    mixer.setWetLatency(wetLatencySamples(sampleRate) + (float) extraLatencySamples);
}

void DryWetChain::setExtraLatencySamples(int samples) noexcept
{
    extraLatencySamples = juce::jmax(0, samples);
    if (mixerSpec.sampleRate > 0.0)
        applyWetLatency(mixerSpec.sampleRate);
}

void DryWetChain::prepare(double sampleRate, int maximumBlockSize)
{
    mixerSpec.sampleRate = sampleRate;
    // Reserves room for up to two channels of the maximum block, so that makeCopyOf in process can
    // reuse this storage.
    dryBuffer.setSize(2, juce::jmax(1, maximumBlockSize), true, false, true);
    // The mix starts where the parameter is; only changes while playing ramp.
    if (mix.parameter != nullptr)
        mix.value = mix.current();
    mixSmoother.setCurrentAndTargetValue(mix.value);
    mixer.setWetMixProportion(juce::jlimit(0.0f, 1.0f, mix.value));
    prepareMixer();
    EffectsChain::prepare(sampleRate, maximumBlockSize);
}

void DryWetChain::updateParameters()
{
    mix.value = mix.current();
    mixSmoother.setTargetValue(mix.value);
    // One smoother step is taken per block, so the mixer's proportion follows the parameter block
    // by block.
    mixer.setWetMixProportion(juce::jlimit(0.0f, 1.0f, mixSmoother.getNextValue()));
    EffectsChain::updateParameters();
}

void DryWetChain::process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // A change of rate or channel count re-prepares the mixer, which also clears its dry history.
    if (! juce::approximatelyEqual(info.sampleRate, mixerSpec.sampleRate)
        || (juce::uint32) juce::jmax(0, info.numChannels) != mixerSpec.numChannels)
    {
        mixerSpec.sampleRate = info.sampleRate;
        mixerSpec.numChannels = (juce::uint32) juce::jmax(0, info.numChannels);
        prepareMixer();
    }

    // The copy has to be taken before the chain runs, because the chain works in place on buffer.
    dryBuffer.makeCopyOf(buffer, true);

    EffectsChain::process(buffer, info);

    if (mixerSpec.sampleRate <= 0.0 || mixerSpec.numChannels == 0)
        return;

    const int channels = juce::jmin(buffer.getNumChannels(), (int) mixerSpec.numChannels);
    const auto numSamples = (size_t) buffer.getNumSamples();
    juce::dsp::AudioBlock<float> dry(dryBuffer.getArrayOfWritePointers(), (size_t) channels, numSamples);
    juce::dsp::AudioBlock<float> wet(buffer.getArrayOfWritePointers(), (size_t) channels, numSamples);
    if (latencyChoice != nullptr)
    {
        // The dry delay follows the choice's target latency. When weights are present, the choice
        // is crossfading in this block, so the dry side blends between the two whole-sample delays
        // with the same per-sample weights. For example, a base of 220 with paths of 0 and 64
        // extra samples reads the dry ring 220 and 284 samples back.
        const auto transition = latencyChoice->getLastTransition();
        if (transition.toLatency != extraLatencySamples)
            setExtraLatencySamples(transition.toLatency);
        if (transition.weights != nullptr)
        {
            const int base = (int) wetLatencySamples(mixerSpec.sampleRate);
            mixer.pushDrySamplesBetween(dry, base + transition.fromLatency, base + transition.toLatency, transition.weights);
            mixer.mixWetSamples(wet);
            return;
        }
    }
    // This is the steady case: one delay, possibly fractional, then the blend.
    mixer.pushDrySamples(dry);
    mixer.mixWetSamples(wet);
}
} // namespace zel::managers
