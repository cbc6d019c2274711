#include "dsp/effects/Gain.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
Gain::Gain(const juce::String& parameterIdAndName) : parameterId(parameterIdAndName)
{
    valueToText = [min = minimum](float value, int)
    {
        if (value == min)
            return juce::String("-inf");
        return juce::String(value, 2) + " dB";
    };
}

void Gain::initialiseLeaf(juce::AudioProcessor&)
{
    auto parameter = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { parameterId, 0 }, parameterId, juce::NormalisableRange<float>(minimum, maximum, 0.0f, skew),
        defaultValue, juce::AudioParameterFloatAttributes().withStringFromValueFunction(valueToText));
    gainParameter = parameter.get();
    paramsService->addParameter(std::move(parameter));
}

void Gain::prepareLeaf() {}
void Gain::updateParameters() {}
void Gain::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}

void GainInput::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    Gain::processLeaf(buffer, info);
}

void GainInput::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}

void GainOutput::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    Gain::processLeaf(buffer, info);
}

void GainOutput::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}
} // namespace effects
