#include "dsp/framework/VectorMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
/** How many floats lie between a and b (0: the same float). */
std::int64_t ulpDistance(float a, float b)
{
    auto ordered = [](float value)
    {
        std::int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits < 0 ? (std::int64_t) INT32_MIN - bits : (std::int64_t) bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

/** `count` values spread evenly in log scale over [low, high], in an order that mixes the sizes. */
std::vector<float> logSweep(float low, float high, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
    {
        const int k = (i * 7919) % count; // 7919 is prime: a permutation of 0..count-1
        values.push_back((float) (low * std::pow((double) high / low, (double) k / (count - 1))));
    }
    return values;
}

std::vector<float> linearSweep(float low, float high, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(low + (high - low) * (float) i / (float) (count - 1));
    return values;
}

struct Case
{
    const char* name;
    std::vector<float> inputs;
    std::function<void(const float*, float*, int)> block;
    std::function<float(float)> reference; // the exact result, rounded once
    std::function<float(float)> library;   // what the C library's float function gives
};

std::vector<Case> cases()
{
    using namespace zel::vector_math;
    auto powerCase = [](const char* name, float exponent, float low, float high)
    {
        return Case { name, logSweep(low, high, 10007), [exponent](const float* in, float* out, int n) { power(in, exponent, out, n); },
                      [exponent](float x) { return (float) std::pow((double) x, (double) exponent); },
                      [exponent](float x) { return std::pow(x, exponent); } };
    };
    return {
        // The parallel compressor's gain: (e / T)^(1/6 - 1) from the threshold up to +60 dBFS.
        powerCase("power -5/6", 1.0f / 6.0f - 1.0f, 1.0f, 3.2e5f),
        powerCase("power -1/2", -0.5f, 1.0e-6f, 1.0e6f),
        powerCase("power 2.5", 2.5f, 1.0e-3f, 1.0e3f),
        powerCase("power 1/3 near 1", 1.0f / 3.0f, 0.999f, 1.001f),
        { "decibels to gain", linearSweep(-120.0f, 24.0f, 10007), [](const float* in, float* out, int n) { decibelsToGain(in, out, n); },
          // JUCE rounds dB x 0.05 to float before the power.
          [](float dB) { return dB > -100.0f ? (float) std::pow(10.0, (double) (dB * 0.05f)) : 0.0f; },
          [](float dB) { return juce::Decibels::decibelsToGain(dB); } },
        { "log10", logSweep(1.0e-30f, 1.0e30f, 10007), [](const float* in, float* out, int n) { log10(in, out, n); },
          [](float x) { return (float) std::log10((double) x); }, [](float x) { return std::log10(x); } },
        { "log10 near 1", logSweep(0.99f, 1.01f, 10007), [](const float* in, float* out, int n) { log10(in, out, n); },
          [](float x) { return (float) std::log10((double) x); }, [](float x) { return std::log10(x); } },
    };
}
} // namespace

// The vector code must be within one unit in the last place of the exact result (computed in
// double and rounded once; the C library's float functions are themselves up to two units away
// from it: log10f(1.0039375f)). Without the vector code the functions are the library's own.
TEST(VectorMath, WithinOneUnitInTheLastPlaceOfTheExactResult)
{
    const bool vectorised = zel::vector_math::usesVectorCode();
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.name);
        std::vector<float> out(c.inputs.size());
        c.block(c.inputs.data(), out.data(), (int) c.inputs.size());
        int failures = 0;
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            const float expected = vectorised ? c.reference(c.inputs[i]) : c.library(c.inputs[i]);
            if (ulpDistance(out[i], expected) > (vectorised ? 1 : 0) && ++failures <= 5)
                ADD_FAILURE() << "at " << c.inputs[i] << ": " << out[i] << " instead of " << expected;
        }
    }
}

TEST(VectorMath, ExactWhereTheResultIsExact)
{
    using namespace zel::vector_math;
    const float ones[] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float out[5];
    power(ones, -0.8333333f, out, 5);
    for (float value : out)
        EXPECT_EQ(value, 1.0f);

    const float decibels[] = { 0.0f, -100.0f, -100.5f, -1000.0f, 20.0f };
    decibelsToGain(decibels, out, 5);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f); // -100 dB and below is silence
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 10.0f);

    const float tens[] = { 1.0f, 10.0f, 100.0f, 0.1f, 1000.0f };
    log10(tens, out, 5);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_EQ(out[3], std::log10(0.1f));
    EXPECT_EQ(out[4], 3.0f);
}

TEST(VectorMath, AValueGivesTheSameResultWhereverItSitsAndInPlace)
{
    // Blocks of 1..9 values: the values past the last group of four take the padded path.
    const auto inputs = logSweep(0.01f, 100.0f, 9);
    std::vector<float> whole(inputs.size());
    zel::vector_math::power(inputs.data(), -0.8333333f, whole.data(), (int) inputs.size());

    for (size_t length = 1; length <= inputs.size(); ++length)
        for (size_t offset = 0; offset + length <= inputs.size(); ++offset)
        {
            std::vector<float> part(inputs.begin() + (long) offset, inputs.begin() + (long) (offset + length));
            zel::vector_math::power(part.data(), -0.8333333f, part.data(), (int) length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(part[i], whole[offset + i]) << "length " << length << ", offset " << offset;
        }
}
