#include "dsp/effects/SoftClipper.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
SoftClipper::SoftClipper(const juce::String& id, float lookAhead) : thresholdParameterId(id), lookAheadSeconds(lookAhead) {}

void SoftClipper::prepare(double, int) {}
void SoftClipper::updateParameters() {}

void SoftClipper::initialiseLeaf(juce::AudioProcessor&)
{
    thresholdParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(thresholdParameterId));
}

void SoftClipper::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
void SoftClipper::prepareLeaf() {}
} // namespace effects
