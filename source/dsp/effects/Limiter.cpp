#include "dsp/effects/Limiter.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
Limiter::Limiter(const juce::String& id, float lookAhead) : thresholdParameterId(id), lookAheadSeconds(lookAhead) {}

void Limiter::prepare(double, int) {}
void Limiter::updateParameters() {}

void Limiter::initialiseLeaf(juce::AudioProcessor&)
{
    thresholdParameter = dynamic_cast<juce::AudioParameterFloat*>(paramsService->findParameter(thresholdParameterId));
}

void Limiter::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
void Limiter::prepareLeaf() {}
} // namespace effects
