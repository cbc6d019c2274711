#include "dsp/effects/TransientShaper.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
TransientShaper::TransientShaper(const std::string& transientName, const std::string& length, const std::string& tailName)
    : transientDefinition(juce::String(transientName), 0.0f, -1.0f, 1.0f),
      tailDefinition(juce::String(tailName), 0.0f, -1.0f, 1.0f), lengthId(length)
{
}

TransientShaper::~TransientShaper() = default;

void TransientShaper::updateParameters() {}

void TransientShaper::initialiseLeaf(juce::AudioProcessor&)
{
    auto transient = std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { transientDefinition.id, 0 },
                                                                 transientDefinition.id, transientDefinition.minimum,
                                                                 transientDefinition.maximum, transientDefinition.defaultValue);
    auto tail = std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { juce::String(lengthId), 0 },
                                                            tailDefinition.id, tailDefinition.minimum,
                                                            tailDefinition.maximum, tailDefinition.defaultValue);
    transientParameter = transient.get();
    tailParameter = tail.get();
    transientDefinition.parameter = transientParameter;
    tailDefinition.parameter = tailParameter;
    paramsService->addParameter(std::move(transient));
    paramsService->addParameter(std::move(tail));
}

void TransientShaper::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
void TransientShaper::prepareLeaf() {}

void TransientShaper1::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}
void TransientShaper2::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}
void TransientShaper3::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}
void TransientShaperSingle::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}
} // namespace effects
