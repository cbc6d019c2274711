/*
 * Checks the processor's parameters against a fixed catalogue in the order hosts see them: ID,
 * name, kind, automation, default and, for non-boolean ones, the range. Then it checks the text
 * shown for sample values, including gains at their minimum and boolean labels. Last come the
 * zel::text formatting functions. Each test builds its own processor where one is needed and
 * checks it directly.
 */
#include "core/VorelAudioProcessor.h"
#include "dsp/framework/BaseProcessing.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// One row of the catalogue. Values are in real units. minimum, maximum, step and skew are checked
// only when isBool is false.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isBool;
    float minimum;
    float maximum;
    float step;
    float skew;
    float defaultValue;
    bool automatable;
};

// The catalogue, in the order hosts see it.
const ExpectedParameter catalogue[] = {
    { "Bypass", "Bypass", true, 0, 1, 1, 1, 1, true },
    { "L/SC", "L/SC", true, 0, 1, 1, 1, 1, true },
    { "Threshold", "Threshold", false, -50, 0, 0, 2.0f, 0, true },
    { "Single/Multi", "Single/Multi", true, 0, 1, 1, 1, 1, true },
    { "Solo Button 1", "Solo Button 1", true, 0, 1, 1, 1, 0, false },
    { "Mute Button 1", "Mute Button 1", true, 0, 1, 1, 1, 0, false },
    { "Off Param 1", "Off Param 1", true, 0, 1, 1, 1, 0, false },
    { "Solo Button 2", "Solo Button 2", true, 0, 1, 1, 1, 0, false },
    { "Mute Button 2", "Mute Button 2", true, 0, 1, 1, 1, 0, false },
    { "Off Param 2", "Off Param 2", true, 0, 1, 1, 1, 0, false },
    { "Solo Button 3", "Solo Button 3", true, 0, 1, 1, 1, 0, false },
    { "Mute Button 3", "Mute Button 3", true, 0, 1, 1, 1, 0, false },
    { "Off Param 3", "Off Param 3", true, 0, 1, 1, 1, 0, false },
    { "Freq Low", "Freq Low", false, 50, 15000, 0.1f, 0.199f, 800, false },
    { "Freq High", "Freq High", false, 50, 15000, 0.1f, 0.199f, 8000, false },
    { "Input Gain", "Input Gain", false, -40, 15, 0, 2.2f, 0, true },
    { "Mix", "Mix", false, 0, 1, 0.01f, 1, 1, true },
    { "Transient MB 1", "Transient MB 1", false, -1, 1, 0.01f, 1, 0, true },
    { "Length MB 1", "Tail MB 1", false, -1, 1, 0.01f, 1, 0, true },
    { "Transient MB 2", "Transient MB 2", false, -1, 1, 0.01f, 1, 0, true },
    { "Length MB 2", "Tail MB 2", false, -1, 1, 0.01f, 1, 0, true },
    { "Transient MB 3", "Transient MB 3", false, -1, 1, 0.01f, 1, 0, true },
    { "Length MB 3", "Tail MB 3", false, -1, 1, 0.01f, 1, 0, true },
    { "Transient SB", "Transient SB", false, -1, 1, 0.01f, 1, 0, true },
    { "Length SB", "Tail SB", false, -1, 1, 0.01f, 1, 0, true },
    { "NYC", "NYC", false, 0, 0.5f, 0.01f, 1, 0, true },
    { "Presence", "Presence", false, 0, 1, 0, 1, 0.001f, true },
    { "Air", "Air", false, 0, 1, 0, 1, 0, true },
    { "Output Gain", "Output Gain", false, -40, 15, 0, 2.2f, 0, true },
    // Added later, after all the others.
    { "Oversampling", "Oversampling", false, 0, 3, 1, 1, 0, true },
    { "True Peak", "True Peak", true, 0, 1, 1, 1, 0, true },
};
} // namespace

TEST(Parameters, CatalogueInHostOrder)
{
    VorelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The count is checked first, so indexing the catalogue and the parameter list side by side
    // stays in range.
    ASSERT_EQ(parameters.size(), (int) std::size(catalogue));

    for (size_t i = 0; i < std::size(catalogue); ++i)
    {
        const auto& expected = catalogue[i];
        SCOPED_TRACE(expected.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[(int) i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), juce::String(expected.id));
        // 100 characters is enough that no name is cut short. The ID and name can differ, as with
        // "Length MB 1" shown as "Tail MB 1".
        EXPECT_EQ(parameter->getName(100), juce::String(expected.name));
        EXPECT_EQ(parameter->getVersionHint(), 0);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr, expected.isBool);
        EXPECT_EQ(parameter->isAutomatable(), expected.automatable);
        // getDefaultValue is normalised, so it is converted to real units first. For example, Freq
        // Low's default becomes 800.
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()), expected.defaultValue);
        if (! expected.isBool)
        {
            const auto& range = parameter->getNormalisableRange();
            EXPECT_FLOAT_EQ(range.start, expected.minimum);
            EXPECT_FLOAT_EQ(range.end, expected.maximum);
            EXPECT_FLOAT_EQ(range.interval, expected.step);
            EXPECT_FLOAT_EQ(range.skew, expected.skew);
        }
    }
}

TEST(Parameters, Texts)
{
    VorelAudioProcessor processor;
    auto& state = processor.getValueTreeState();

    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Worked texts: Input Gain at its minimum of -40 shows "-inf" instead of a number. Threshold
    // -12.345 rounds to "-12.35 dB". Bypass 1 shows "Off" and 0 shows "On". Presence maps
    // nonlinearly, with 0.5 giving "+8.0 dB".
    const Case cases[] = {
        { "Input Gain", -40.0f, "-inf" },       { "Input Gain", -39.5f, "-39.50 dB" }, { "Input Gain", 0.0f, "0.00 dB" },
        { "Output Gain", -40.0f, "-inf" },      { "Threshold", 0.0f, "0.00 dB" },      { "Threshold", -12.345f, "-12.35 dB" },
        { "Presence", 0.001f, "0.0 dB" },       { "Presence", 0.5f, "+8.0 dB" },       { "Presence", 0.999f, "+12.0 dB" },
        { "Air", 0.357f, "+6.3 dB" },           { "Bypass", 1.0f, "Off" },             { "Bypass", 0.0f, "On" },
        { "L/SC", 1.0f, "Soft Clipper" },       { "L/SC", 0.0f, "Limiter" },           { "Single/Multi", 1.0f, "Single Band" },
        { "Single/Multi", 0.0f, "Multi Band" }, { "Solo Button 1", 1.0f, "On" },       { "Mute Button 3", 0.0f, "Off" },
        { "Mix", 0.5f, "0.50" },                { "Freq Low", 800.0f, "800.0" },       { "Transient SB", -0.25f, "-0.25" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + juce::String(c.value));
        auto* parameter = state.getParameter(c.id);
        ASSERT_NE(parameter, nullptr);
        // getText takes a normalised value, so the real value is converted with convertTo0to1
        // first.
        EXPECT_EQ(parameter->getText(parameter->convertTo0to1(c.value), 100), juce::String(c.text));
    }
    EXPECT_EQ(state.getParameter("Freq Low")->getLabel(), juce::String("Hz"));
}

TEST(Parameters, NodeTextFunctions)
{
    struct Case
    {
        juce::String (*function)(float, int);
        float value;
        const char* text;
    };
    // frequency shows Hz as a whole number below 1000 (999.9 gives "999", not rounded up) and kHz
    // with two decimals from 1000 (12345 gives "12.35"). percent scales by 100 (0.357 gives "35").
    // integer drops the fraction toward zero (-2.7 gives "-2").
    const Case cases[] = {
        { zel::text::frequency, 999.9f, "999" }, { zel::text::frequency, 1000.0f, "1.00" }, { zel::text::frequency, 12345.0f, "12.35" },
        { zel::text::percent, 0.357f, "35" },    { zel::text::percent, -0.357f, "-35" },    { zel::text::integer, -2.7f, "-2" },
        { zel::text::oneDecimal, 1.26f, "1.3" }, { zel::text::twoDecimals, 0.5f, "0.50" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.function(c.value, 0), juce::String(c.text)) << c.value;
}
