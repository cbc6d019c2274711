/*
 * Formats parameter values as text, and gives every node these formatters as its default text
 * functions. Each function ignores its maximum-length argument.
 */
#include "dsp/framework/BaseProcessing.h"

namespace zel
{
namespace text
{
juce::String integer(float value, int)
{
    return juce::String((long long) value);
}

juce::String percent(float value, int)
{
    // The cast truncates toward zero, so 0.456 gives 45.
    return juce::String((long long) (value * 100.0f));
}

juce::String frequency(float value, int)
{
    // Below 1000 the value is shown as a whole number. From 1000 up it is divided by 1000 and
    // shown with two decimal places, so 2500 appears as 2.5 to two places.
    if (value < 1000.0f)
        return juce::String((long long) value);
    return juce::String(value / 1000.0f, 2);
}

juce::String oneDecimal(float value, int)
{
    return juce::String(value, 1);
}

juce::String twoDecimals(float value, int)
{
    return juce::String(value, 2);
}
} // namespace text

BaseProcessing::BaseProcessing()
    : textInteger(text::integer), textPercent(text::percent), textFrequency(text::frequency),
      textOneDecimal(text::oneDecimal), textTwoDecimals(text::twoDecimals)
{
}

BaseProcessing::~BaseProcessing() = default;
} // namespace zel
