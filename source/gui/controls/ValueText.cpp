/*
 * Reads numbers typed with a unit and builds the ValueText pairs. parseNumberAndUnit splits a text
 * into its leading number and the unit word after it. numberIn accepts that number only when the
 * unit word is empty or in its list. Each factory pairs a formatter with a parser built on these,
 * so text shaped like the shown text reads back as its value.
 */
#include "gui/controls/ValueText.h"

#include <cmath>

namespace zel::components
{
std::optional<std::pair<double, juce::String>> parseNumberAndUnit(const juce::String& typed)
{
    // U+2212 is the typographic minus sign.
    auto text = typed.trim().replaceCharacter(0x2212, '-'); // a typographic minus reads as one
    if (text.isEmpty())
        return std::nullopt;

    const bool negative = text.startsWithChar('-');
    // Every leading + and - is removed, and only the first character decides the sign.
    auto rest = text.trimCharactersAtStart("+-").trimStart();
    // "inf" is matched in any case and the text after its three letters is the unit: "-inf dB"
    // gives (-HUGE_VAL, "dB").
    if (rest.startsWithIgnoreCase("inf"))
        return std::make_pair(negative ? -HUGE_VAL : HUGE_VAL, rest.substring(3).trim());

    int end = 0;
    bool digits = false;
    // Digits, dots and commas are taken together. The digits flag requires at least one digit, so
    // "." or "," alone is not a number.
    while (end < rest.length() && (juce::CharacterFunctions::isDigit(rest[end]) || rest[end] == '.' || rest[end] == ','))
    {
        digits = digits || juce::CharacterFunctions::isDigit(rest[end]);
        ++end;
    }
    if (! digits)
        return std::nullopt;
    // Commas become dots, so "1,5" reads as 1.5.
    const double magnitude = rest.substring(0, end).replaceCharacter(',', '.').getDoubleValue();
    return std::make_pair(negative ? -magnitude : magnitude, rest.substring(end).trim());
}

namespace
{
/** The number of a typed text whose unit word, if any, is one of `units` (compared ignoring case). */
std::optional<double> numberIn(const juce::String& text, std::initializer_list<const char*> units)
{
    const auto parsed = parseNumberAndUnit(text);
    if (! parsed)
        return std::nullopt;
    // With no unit word, the number is taken in the unit shown.
    if (parsed->second.isEmpty())
        return parsed->first;
    for (const char* unit : units)
        if (parsed->second.equalsIgnoreCase(unit))
            return parsed->first;
    return std::nullopt;
}

juce::String signedNumber(double value, int decimals)
{
    const auto rounded = juce::String(value, decimals);
    // "-0.0" reads as a negative amount; a value that rounds to zero has no sign.
    if (rounded.getDoubleValue() == 0.0)
        return juce::String(0.0, decimals);
    return (value > 0.0 ? "+" : "") + rounded;
}

/** "40 %" or "40" as 0.4. */
std::optional<double> proportionFromPercent(const juce::String& text)
{
    // Both "40 %" and "40" give 0.4.
    if (auto value = numberIn(text, { "%" }))
        return *value / 100.0;
    return std::nullopt;
}
} // namespace

ValueText ValueText::decibels(double floor)
{
    // A value at or below floor reads "-inf dB"; any other value is signed to one decimal, so 3
    // reads "+3.0 dB".
    return { [floor](double db) { return db <= floor ? juce::String("-inf dB") : signedNumber(db, 1) + " dB"; },
             [floor](const juce::String& text) -> std::optional<double> {
                 auto db = numberIn(text, { "dB", "db" });
                 // A typed "-inf" becomes floor, a finite value that the formatter shows as "-inf
                 // dB" again.
                 if (db && std::isinf(*db) && *db < 0.0)
                     return floor;
                 return db;
             } };
}

ValueText ValueText::percent()
{
    // The value is rounded to a whole percent, so 0.404 reads "40 %".
    return { [](double proportion) { return juce::String(juce::roundToInt(proportion * 100.0)) + " %"; },
             proportionFromPercent };
}

ValueText ValueText::signedPercent()
{
    return { [](double amount) {
                const int rounded = juce::roundToInt(amount * 100.0);
                // Only a positive value gets a "+"; zero reads "0 %" and a negative value carries
                // its own minus sign.
                return (rounded > 0 ? "+" : "") + juce::String(rounded) + " %";
            },
             proportionFromPercent };
}

ValueText ValueText::hertz()
{
    return { [](double hz) {
                // From 1000 to 9999.99 Hz two decimals are shown ("8.00 kHz"), from 10 kHz one
                // decimal ("12.5 kHz"), and below 1000 Hz whole hertz.
                if (hz >= 1000.0)
                    return juce::String(hz / 1000.0, hz >= 10000.0 ? 1 : 2) + " kHz";
                return juce::String(juce::roundToInt(hz)) + " Hz";
            },
             [](const juce::String& text) -> std::optional<double> {
                 const auto parsed = parseNumberAndUnit(text);
                 if (! parsed)
                     return std::nullopt;
                 const auto& unit = parsed->second;
                 if (unit.isEmpty() || unit.equalsIgnoreCase("Hz"))
                     return parsed->first;
                 // "2.5k" reads as 2500.
                 if (unit.equalsIgnoreCase("k") || unit.equalsIgnoreCase("kHz"))
                     return parsed->first * 1000.0;
                 return std::nullopt;
             } };
}

ValueText ValueText::shelfDecibels(double maximumGain)
{
    // g = 1 + (G - 1) v, so v = (10^(dB / 20) - 1) / (G - 1).
    return { [maximumGain](double value) { return signedNumber(20.0 * std::log10(1.0 + (maximumGain - 1.0) * value), 1) + " dB"; },
             [maximumGain](const juce::String& text) -> std::optional<double> {
                 // For example, with maximumGain 4, typing "6 dB" gives (10^0.3 - 1) / 3 = 0.332,
                 // which shows again as "+6.0 dB".
                 if (auto db = numberIn(text, { "dB" }))
                     return (std::pow(10.0, *db / 20.0) - 1.0) / (maximumGain - 1.0);
                 return std::nullopt;
             } };
}
} // namespace zel::components
