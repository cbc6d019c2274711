#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace zel::components
{
/** How a control shows its value and reads a typed one: the text in the control's unit, and the
    value a typed text stands for (nullopt when the text is not a number). A number typed without
    its unit is taken in the unit shown; a typed value outside the range is limited to it by the
    slider. */
struct ValueText
{
    std::function<juce::String(double)> toText;
    std::function<std::optional<double>(const juce::String&)> fromText;

    /** A gain in dB, one decimal, signed ("+3.0 dB", "-12.5 dB"); `floor` and below read "-inf dB". */
    static ValueText decibels(double floor = -1.0e9);
    /** A proportion 0..1 shown as a percentage ("40 %"). */
    static ValueText percent();
    /** An amount -1..+1 shown as a signed percentage ("+40 %", "-25 %", "0 %"). */
    static ValueText signedPercent();
    /** A frequency ("750 Hz", "8.00 kHz"); a typed "k" or "kHz" multiplies by 1000. */
    static ValueText hertz();
    /** A 0..1 control of a shelf whose gain is 1 + (maximumGain - 1) x value, shown in dB. */
    static ValueText shelfDecibels(double maximumGain);
};

/** The number at the start of a typed text and the unit word after it ("-3 dB" -> -3, "dB");
    nullopt when the text does not start with a number. "inf" and "-inf" are numbers. */
std::optional<std::pair<double, juce::String>> parseNumberAndUnit(const juce::String& text);
} // namespace zel::components
