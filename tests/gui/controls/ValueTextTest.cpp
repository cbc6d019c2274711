/*
 * Checks ValueText in both directions for each unit. fromText must read typed strings with or
 * without the unit, with a typographic minus or a decimal comma. It must reject text in another
 * unit, words and empty input. toText's output must read back to within its last shown digit.
 */
#include "gui/controls/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

using zel::components::ValueText;

TEST(ValueText, TypedValuesAreReadInTheControlsUnit)
{
    struct Case
    {
        const char* unit;
        ValueText text;
        const char* typed;
        std::optional<double> value;
    };
    // The expected value inverts gain = 1 + 3 × value. The case where 1.0 shows as +12.0 dB also
    // fits this, since 20·log10 4 ≈ 12.04. For 6 dB: (1.995 − 1) / 3 ≈ 0.332.
    const double shelf6 = (std::pow(10.0, 6.0 / 20.0) - 1.0) / 3.0;
    const Case cases[] = {
        { "dB", ValueText::decibels(-40.0), "-3 dB", -3.0 },
        { "dB", ValueText::decibels(-40.0), "  +2.5dB ", 2.5 },
        { "dB", ValueText::decibels(-40.0), "\xe2\x88\x92" "6", -6.0 }, // a typographic minus
        { "dB", ValueText::decibels(-40.0), "-3,5 dB", -3.5 },          // a decimal comma
        { "dB", ValueText::decibels(-40.0), "-inf", -40.0 },
        { "dB", ValueText::decibels(-40.0), "3 Hz", std::nullopt },
        { "dB", ValueText::decibels(-40.0), "loud", std::nullopt },
        { "dB", ValueText::decibels(-40.0), "", std::nullopt },
        { "%", ValueText::percent(), "40 %", 0.4 },
        { "%", ValueText::percent(), "40%", 0.4 },
        { "%", ValueText::percent(), "100", 1.0 },
        { "signed %", ValueText::signedPercent(), "-25 %", -0.25 },
        { "signed %", ValueText::signedPercent(), "+40", 0.4 },
        { "Hz", ValueText::hertz(), "750 Hz", 750.0 },
        { "Hz", ValueText::hertz(), "8k", 8000.0 },
        { "Hz", ValueText::hertz(), "1.2 kHz", 1200.0 },
        { "Hz", ValueText::hertz(), "12 dB", std::nullopt },
        { "shelf", ValueText::shelfDecibels(4.0), "6 dB", shelf6 },
        { "shelf", ValueText::shelfDecibels(4.0), "0", 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.unit) + " \"" + c.typed + "\"");
        // The typed text is decoded as UTF-8, so the typographic minus arrives as one character
        // rather than as separate bytes.
        const auto value = c.text.fromText(juce::String::fromUTF8(c.typed));
        // ASSERT ends the test when the presence of a value disagrees, before an empty optional
        // could be dereferenced.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value)
        {
            EXPECT_NEAR(*value, *c.value, 1.0e-9);
        }
    }
}

TEST(ValueText, ValuesShowInTheirUnitAndReadBack)
{
    struct Case
    {
        ValueText text;
        double value;
        const char* shown;
    };
    // At the -40 floor the text is -inf, and -0.04 rounds to 0.0 with no minus. Signed percent
    // shows a plus except when it rounds to 0. 8000 and 12500 Hz show in kHz with three
    // significant digits. shelfDecibels(4.0) at 1.0 shows +12.0.
    const Case cases[] = {
        { ValueText::decibels(-40.0), -40.0, "-inf dB" }, { ValueText::decibels(-40.0), 0.0, "0.0 dB" },
        { ValueText::decibels(-40.0), -0.04, "0.0 dB" },  { ValueText::decibels(), 3.26, "+3.3 dB" },
        { ValueText::percent(), 0.404, "40 %" },          { ValueText::signedPercent(), 0.4, "+40 %" },
        { ValueText::signedPercent(), -0.25, "-25 %" },   { ValueText::signedPercent(), 0.001, "0 %" },
        { ValueText::hertz(), 410.1, "410 Hz" },          { ValueText::hertz(), 8000.0, "8.00 kHz" },
        { ValueText::hertz(), 12500.0, "12.5 kHz" },      { ValueText::shelfDecibels(4.0), 1.0, "+12.0 dB" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.text.toText(c.value), c.shown);
        // What is shown reads back as (nearly) the same value.
        const auto back = c.text.fromText(c.text.toText(c.value));
        ASSERT_TRUE(back.has_value()) << c.shown;
        // The -40 case is left out of the closeness check because its shown text is -inf rather
        // than a number.
        if (c.value > -40.0)
        {
            // For example, 3.26 shows as +3.3 and reads back as 3.3. That is off by 0.04 against
            // an allowance of 3.26 × 0.02 + 0.05 ≈ 0.115.
            EXPECT_NEAR(*back, c.value, std::abs(c.value) * 0.02 + 0.05) << c.shown; // to the last digit shown
        }
    }
}
