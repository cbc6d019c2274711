#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <type_traits>

namespace zel
{
/** What a node keeps of each parameter it declares. `parameter` is null until the node has created
    the JUCE object; the value tree state owns that object. */
template <typename T>
struct ParameterDefinition
{
    using ParameterType = std::conditional_t<std::is_same_v<T, bool>, juce::AudioParameterBool, juce::AudioParameterFloat>;

    ParameterDefinition() = default;

    ParameterDefinition(const juce::String& identifier, T defaultVal, T minimumVal, T maximumVal, float skewFactor = 1.0f)
        : value(defaultVal), id(identifier), defaultValue(defaultVal), minimum(minimumVal), maximum(maximumVal),
          skew(skewFactor)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            normalisedDefault = defaultVal ? 1.0f : 0.0f;
            skew = 1.0f;
        }
        else
        {
            normalisedDefault = juce::NormalisableRange<float>(minimumVal, maximumVal, 0.0f, skewFactor)
                                    .convertTo0to1(defaultVal);
        }
    }

    /** A bool definition (range false..true). */
    static ParameterDefinition boolean(const juce::String& identifier, bool defaultVal)
    {
        static_assert(std::is_same_v<T, bool>);
        return ParameterDefinition(identifier, defaultVal, false, true);
    }

    /** The parameter's current value from its atomic, or the cached value before creation. */
    T current() const noexcept
    {
        if (parameter == nullptr)
            return value;
        if constexpr (std::is_same_v<T, bool>)
            return parameter->get();
        else
            return parameter->get();
    }

    T value {};
    juce::String id;
    T defaultValue {};
    T minimum {};
    T maximum {};
    float normalisedDefault = 0.0f;
    float skew = 1.0f;
    juce::StringArray choices;
    ParameterType* parameter = nullptr;
};
} // namespace zel
