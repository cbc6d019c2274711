#include "dsp/framework/LaneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
/** The distance in units in the last place of `expected` (a float's spacing at that size). */
double ulpsFrom(float actual, double expected)
{
    const float rounded = (float) expected;
    const double spacing = (double) std::nextafter(std::abs(rounded), std::numeric_limits<float>::infinity()) - std::abs((double) rounded);
    return std::abs((double) actual - expected) / spacing;
}

float floatFromBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// Against std::tanh in double precision over a wide sweep of floats (from the denormals to where
// tanh is 1.0f), both signs: within two units in the last place; the C library's own tanhf is
// within about two as well.
TEST(LaneMath, TanhIsWithinTwoUnitsOfTheExactResult)
{
    double worst = 0.0;
    float worstAt = 0.0f;
    const std::uint32_t last = 0x41400000; // 12.0f
    for (std::uint32_t bits = 1; bits < last; bits += 997)
    {
        const float x = floatFromBits(bits);
        for (const float value : { x, -x })
        {
            const double error = ulpsFrom(zel::lanes::tanh(value), std::tanh((double) value));
            if (error > worst)
            {
                worst = error;
                worstAt = value;
            }
        }
    }
    EXPECT_LE(worst, 2.0) << "at " << worstAt;

    // The four lanes are computed apart: a vector of mixed sizes gives each value's own result.
    const zel::lanes::Lanes mixed { 0.1f, -0.56f, 3.0f, -0.0001f };
    const auto results = zel::lanes::tanh(mixed);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(results[k], zel::lanes::tanh(mixed[k]));
}

TEST(LaneMath, TanhAtTheEdges)
{
    struct Case
    {
        float in, out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min() * 5.0f;
    const Case cases[] = {
        { 0.0f, 0.0f },  { denormal, denormal }, { 9.02f, 1.0f }, { 50.0f, 1.0f },  { 1.0e30f, 1.0f },
        { inf, 1.0f },   { -9.02f, -1.0f },      { -inf, -1.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zel::lanes::tanh(c.in), c.out) << c.in;

    EXPECT_TRUE(std::signbit(zel::lanes::tanh(-0.0f)));
    EXPECT_TRUE(std::isnan(zel::lanes::tanh(std::numeric_limits<float>::quiet_NaN())));
}

// x^p against std::pow in double, for the compressor's exponents (1 / ratio - 1) and a few
// others, over x from 2^-7 to 2^20: within two units in the last place (the C library's powf is
// within one) while |p log2 x| stays below 32.
TEST(LaneMath, PowerIsWithinTwoUnitsOfTheExactResult)
{
    const float exponents[] = { -5.0f / 6.0f, -0.75f, -0.5f, -0.9f, -0.1f, 0.5f, 1.5f, 2.0f };
    for (const float p : exponents)
    {
        double worst = 0.0;
        float worstAt = 0.0f;
        for (std::uint32_t bits = 0x3c000000; bits < 0x49800000; bits += 1009) // 2^-7 .. 2^20
        {
            const float x = floatFromBits(bits);
            const double exact = std::pow((double) x, (double) p);
            if (std::abs((double) p * std::log2((double) x)) >= 32.0)
                continue;
            const double error = ulpsFrom(zel::lanes::powerOf(zel::lanes::Lanes { x, x, x, x }, p)[0], exact);
            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }
        }
        EXPECT_LE(worst, 2.0) << "p " << p << " at " << worstAt;
    }

    // Exact powers of two stay exact, and every lane has its own result.
    EXPECT_EQ(zel::lanes::powerOf(zel::lanes::Lanes { 4.0f, 4.0f, 4.0f, 4.0f }, 0.5f)[0], 2.0f);
    const zel::lanes::Lanes mixed { 1.0f, 2.5f, 316.0f, 1.0e5f };
    const auto results = zel::lanes::powerOf(mixed, -5.0f / 6.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(results[k], zel::lanes::powerOf(zel::lanes::Lanes { mixed[k], 0.0f, 0.0f, 0.0f }, -5.0f / 6.0f)[0]);
}
