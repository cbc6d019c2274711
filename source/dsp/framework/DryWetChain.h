#pragma once

#include "core/ParameterDefinition.h"
#include "dsp/framework/DryWetMixer.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/EffectsChain.h"

#include <juce_dsp/juce_dsp.h>

#include <string>

namespace zel::managers
{
/** Runs its elements as the wet path and mixes them with the dry input, delayed by the wet
    path's latency, by a mix parameter it creates itself. */
class DryWetChain : public EffectsChain
{
public:
    DryWetChain(const std::string& name, float defaultValue, float minimum, float maximum, float wetLatencySeconds);

    void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void prepare(double sampleRate, int maximumBlockSize) override;
    void updateParameters() override;
    void initialise(juce::AudioProcessor& processor) override;

    virtual void createMixParameter();
    virtual std::shared_ptr<zel::services::ParametersTreeStateService>& getParamsService();

    const ParameterDefinition<float>& getMixDefinition() const noexcept { return mix; }

    /** The mixer's dry delay in samples for a sample rate: the whole samples of the wet path's
        latency, as the look-ahead delays and the latency reported to the host count them. */
    float wetLatencySamples(double sampleRate) const noexcept
    {
        return (float) zel::effects::lookAheadSamples(sampleRate, wetLatencySeconds);
    }

    static constexpr int maximumWetLatency = 4096;

    /** Whole samples the wet path takes beyond wetLatencySeconds (oversampling filters, say);
        the dry delay follows at once. Audio thread: no allocation. */
    void setExtraLatencySamples(int samples) noexcept;

    /** A choice inside the wet path whose elements differ in latency: the dry delay follows the
        element heard, and crossfades along with the choice when it switches. */
    void followLatencyOf(std::shared_ptr<class PathChoiceChain> choice) { latencyChoice = std::move(choice); }

protected:
    ParameterDefinition<float> mix;
    float wetLatencySeconds;
    juce::AudioBuffer<float> dryBuffer;
    DryWetMixer mixer { maximumWetLatency };
    juce::dsp::ProcessSpec mixerSpec { 0.0, 4096, 0 };
    juce::SmoothedValue<float> mixSmoother;
    int extraLatencySamples = 0;
    std::shared_ptr<class PathChoiceChain> latencyChoice;

private:
    void prepareMixer();
    /** The dry delay: the wet path's latency at this rate plus the extra samples. */
    void applyWetLatency(double sampleRate) noexcept;
};
} // namespace zel::managers

namespace managers
{
/** The global dry/wet ("Mix") around all shaping and limiting. */
class DryWetGlobal : public zel::managers::DryWetChain
{
public:
    using DryWetChain::DryWetChain;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};

/** The parallel-compression mix ("NYC"). */
class DryWetNyCompression : public zel::managers::DryWetChain
{
public:
    using DryWetChain::DryWetChain;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};
} // namespace managers
