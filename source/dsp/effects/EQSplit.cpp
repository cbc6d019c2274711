#include "dsp/effects/EQSplit.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
EQSplitSingle::EQSplitSingle(const juce::String& id, int type) : parameterId(id), filterType(type) {}

void EQSplitSingle::initialiseLeaf(juce::AudioProcessor&)
{
    frequencyParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(parameterId));
}

void EQSplitSingle::prepareLeaf() {}
void EQSplitSingle::updateParameters() {}
void EQSplitSingle::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}

EQSplitDual::EQSplitDual(const juce::String& lowId, const juce::String& highId) : lowParameterId(lowId), highParameterId(highId) {}

void EQSplitDual::initialiseLeaf(juce::AudioProcessor&)
{
    lowParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(lowParameterId));
    highParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(highParameterId));
}

void EQSplitDual::prepareLeaf() {}
void EQSplitDual::updateParameters() {}
void EQSplitDual::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
} // namespace effects
