// Editor hook-ups of the processing nodes: kept here so that the DSP headers stay free of GUI code.

#include "core/ParametersTreeStateService.h"
#include "dsp/effects/Air.h"
#include "dsp/effects/Gain.h"
#include "dsp/effects/TransientShaper.h"
#include "dsp/framework/DryWetChain.h"
#include "gui/controls/BaseSlider.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/MeterReadouts.h"
#include "gui/framework/GUIDefinitionBase.h"
#include "gui/listeners/Attachments.h"

namespace
{
/** Binds a slider to a parameter of the state, after giving it the parameter's range. */
void bindSlider(zel::services::ParametersTreeStateService* service, juce::Slider* slider, const juce::String& parameterId,
                double minimum, double maximum)
{
    // Returns without doing anything when the service, slider, state or parameter is missing, so a
    // layout without this slider leaves nothing half bound.
    if (service == nullptr || slider == nullptr)
        return;
    auto state = service->getValueTreeState();
    auto* parameter = state != nullptr ? state->getParameter(parameterId) : nullptr;
    if (parameter == nullptr)
        return;
    // The range comes from the caller, not from the parameter, and an interval of 0 leaves the
    // slider continuous.
    slider->setRange(minimum, maximum, 0.0);
    service->addAttachment(std::make_shared<zel::listeners::BaseSliderAttachment>(*parameter, *slider, service->getUndoManager().get()));
}

// Gives the gain node's level read-out to the meter, gives a peak source to the numeric readout,
// and then binds the gain slider. Each of the three steps is skipped on its own if its component
// is missing.
void bindGain(effects::Gain& gain, zel::services::ParametersTreeStateService* service, zel::GUIDefinitionBase& definition,
              const char* sliderId, const char* meterId, const char* readoutId, const juce::String& parameterId, float minimum,
              float maximum)
{
    if (auto meter = definition.getComponent<zel::components::LevelMeter>(meterId))
        meter->levelSource = gain.getLevelReadOut();
    if (auto readout = definition.getComponent<zel::components::PeakReadout>(readoutId))
        readout->takePeak = [&gain] { return gain.getPeakReadOut().take(); };
    auto slider = definition.getComponent<zel::components::BaseSlider>(sliderId);
    bindSlider(service, slider.get(), parameterId, minimum, maximum);
}

// Binds the "_Attack" slider to the transient parameter with its range. It binds the "_Tail"
// slider to the parameter named by lengthId, but gives it the tail definition's range.
template <typename Shaper>
void bindShaper(zel::services::ParametersTreeStateService* service, zel::GUIDefinitionBase& definition, const std::string& prefix,
                const zel::ParameterDefinition<float>& transient, const std::string& lengthId,
                const zel::ParameterDefinition<float>& tail)
{
    auto attack = definition.getComponent<zel::components::LinearSlider>(prefix + "_Attack");
    auto tailSlider = definition.getComponent<zel::components::LinearSlider>(prefix + "_Tail");
    bindSlider(service, attack.get(), transient.id, transient.minimum, transient.maximum);
    bindSlider(service, tailSlider.get(), juce::String(lengthId), tail.minimum, tail.maximum);
}
} // namespace

namespace effects
{
// Unlike the dry/wet chains below, the gain and shaper nodes do not forward to a base attachGui.
void GainInput::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
        bindGain(*this, paramsService.get(), *guiDefinition, "gainInput_Gain", "gainInput_LeftVolume", "gainInput_PeakReadout", parameterId,
                 minimum, maximum);
}

void GainOutput::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
        bindGain(*this, paramsService.get(), *guiDefinition, "gainOutput_Gain", "gainOutput_RightVolume", "gainOutput_PeakReadout",
                 parameterId, minimum, maximum);
}

// The four shapers differ only in the component prefix passed on.
void TransientShaper1::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
        bindShaper<TransientShaper1>(paramsService.get(), *guiDefinition, "transientShaper1", transientDefinition, lengthId, tailDefinition);
}

void TransientShaper2::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
        bindShaper<TransientShaper2>(paramsService.get(), *guiDefinition, "transientShaper2", transientDefinition, lengthId, tailDefinition);
}

void TransientShaper3::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
        bindShaper<TransientShaper3>(paramsService.get(), *guiDefinition, "transientShaper3", transientDefinition, lengthId, tailDefinition);
}

void TransientShaperSingle::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
        bindShaper<TransientShaperSingle>(paramsService.get(), *guiDefinition, "transientShaperSingle", transientDefinition, lengthId,
                                          tailDefinition);
}

// Binds the "air_Presence" and "air_air" sliders, each with its own definition's range.
void Air::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition == nullptr)
        return;
    auto presence = guiDefinition->getComponent<zel::components::BaseSlider>("air_Presence");
    auto air = guiDefinition->getComponent<zel::components::BaseSlider>("air_air");
    bindSlider(paramsService.get(), presence.get(), presenceDefinition.id, presenceDefinition.minimum, presenceDefinition.maximum);
    bindSlider(paramsService.get(), air.get(), airDefinition.id, airDefinition.minimum, airDefinition.maximum);
}
} // namespace effects

namespace managers
{
// The base attach runs even when the definition is null, so the chain's own nodes always take part
// in the attach.
void DryWetGlobal::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
    {
        auto slider = guiDefinition->getComponent<zel::components::BaseSlider>("dryWetGlobal_DryWetValue");
        bindSlider(getParamsService().get(), slider.get(), mix.id, mix.minimum, mix.maximum);
    }
    EffectsChain::attachGui(guiDefinition);
}

void DryWetNyCompression::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    if (guiDefinition != nullptr)
    {
        auto slider = guiDefinition->getComponent<zel::components::BaseSlider>("dryWetNYCompression_DryWetValue");
        bindSlider(getParamsService().get(), slider.get(), mix.id, mix.minimum, mix.maximum);
    }
    EffectsChain::attachGui(guiDefinition);
}
} // namespace managers
