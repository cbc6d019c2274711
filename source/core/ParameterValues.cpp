/*
 * Looks up a processor's parameters by id and converts between plain values and JUCE's normalised
 * 0..1 range, so callers can work in each parameter's own units.
 */
#include "core/ParameterValues.h"

#include <cmath>

namespace vorel::parameters
{
juce::RangedAudioParameter* find(juce::AudioProcessor& processor, const juce::String& id)
{
    // A linear scan over every parameter: non-ranged ones are skipped, and the first ranged one
    // with a matching id wins.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

bool setPlainValue(juce::AudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = find(processor, id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    return true;
}

float getPlainValue(juce::AudioProcessor& processor, const juce::String& id)
{
    auto* parameter = find(processor, id);
    return parameter != nullptr ? parameter->convertFrom0to1(parameter->getValue()) : std::nanf("");
}
} // namespace vorel::parameters
