#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zel::helpers::audio_parameter
{
/** A bool parameter that hosts do not offer for automation; stored in state and presets as usual. */
class AudioParameterBoolNotAutomatable : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;
    bool isAutomatable() const override { return false; }
};

/** A float parameter that hosts do not offer for automation; stored in state and presets as usual. */
class AudioParameterFloatNotAutomatable : public juce::AudioParameterFloat
{
public:
    AudioParameterFloatNotAutomatable(const juce::ParameterID& parameterID, const juce::String& parameterName,
                                      juce::NormalisableRange<float> valueRange, float defaultValue,
                                      const juce::AudioParameterFloatAttributes& attributes = {})
        : juce::AudioParameterFloat(parameterID, parameterName, valueRange, defaultValue, attributes)
    {
    }

    bool isAutomatable() const override { return false; }
};
} // namespace zel::helpers::audio_parameter
