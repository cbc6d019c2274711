#include "dsp/effects/Air.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
struct AirFixture : ::testing::Test
{
    VorelAudioProcessor processor;
    std::shared_ptr<effects::Air> air = nodeOf<effects::Air>(processor, Ids::airId);

    /** The two shelves as the bands define them: 4 kHz and 10 kHz, q 1.1, gains 1 + 3 p and 1 + 3 a. */
    static double shelvesAt(double frequency, double sampleRate, float presence, float airValue)
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        return C::makeHighShelf(sampleRate, 4000.0f, 1.1f, 1.0f + 3.0f * presence)->getMagnitudeForFrequency(frequency, sampleRate)
               * C::makeHighShelf(sampleRate, 10000.0f, 1.1f, 1.0f + 3.0f * airValue)->getMagnitudeForFrequency(frequency, sampleRate);
    }

    void runBlocks(double sampleRate, int count)
    {
        auto buffer = noise(2, 256 * count, 0.5f);
        runNode(*air, buffer, sampleRate, 256);
    }
};
} // namespace

TEST_F(AirFixture, AirGlidesIn20msToTwelveDecibelsWhateverTheBlockSize)
{
    // The shelf follows the glide sample by sample: after 20 ms it stands at its new value, and
    // halfway through it is halfway there, at any block size.
    constexpr double rate = 48000.0;
    const int glide = (int) std::ceil(rate * effects::Air::glideSeconds);
    ASSERT_NE(air, nullptr);
    for (int blockSize : { 32, 256, 4096 })
    {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockSize);
        setParameter(processor, "Air", 0.0f);
        prepareNode(*air, rate, blockSize, 2);
        auto settle = noise(2, 1024, 0.5f);
        runNode(*air, settle, rate, blockSize);
        setParameter(processor, "Air", 1.0f);
        auto half = noise(2, glide / 2, 0.5f);
        runNode(*air, half, rate, blockSize);
        if (blockSize >= glide / 2)
        {
            // Mid-glide the coefficients in use are those of the glide's value.
            EXPECT_NEAR(air->getMagnitudeForFrequency(20000.0), shelvesAt(20000.0, rate, 0.001f, 0.5f), 2.0e-3);
        }
        auto rest = noise(2, glide, 0.5f);
        runNode(*air, rest, rate, blockSize);
        for (double frequency : { 1000.0, 6000.0, 12000.0, 20000.0 })
            EXPECT_NEAR(air->getMagnitudeForFrequency(frequency), shelvesAt(frequency, rate, 0.001f, 1.0f), 1.0e-4) << frequency << " Hz";
    }
    // At Nyquist a high shelf gives exactly its gain: 4 (+12.04 dB), times presence's 1.003.
    EXPECT_NEAR(decibels(air->getMagnitudeForFrequency(rate / 2)) - decibels(1.003), 12.041, 0.001);

    // The filters run with these coefficients.
    auto tone = sine(2, 9600, 18000.0, rate, 0.1f);
    runNode(*air, tone, rate, 256);
    EXPECT_NEAR(decibels(tone.getRMSLevel(0, 4800, 4800) / (0.1 / std::sqrt(2.0))), decibels(shelvesAt(18000.0, rate, 0.001f, 1.0f)), 0.05);
}

TEST_F(AirFixture, PresenceAndAirAtZeroAreFlat)
{
    constexpr double rate = 44100.0;
    prepareNode(*air, rate, 256, 2);
    setParameter(processor, "Presence", 0.0f);
    setParameter(processor, "Air", 0.0f);
    runBlocks(rate, 12);

    const auto input = noise(2, 8192, 0.5f, 9);
    auto output = input;
    runNode(*air, output, rate, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(output.getSample(ch, i), input.getSample(ch, i), 2.0e-6f) << ch << " " << i;
}

TEST_F(AirFixture, NewSampleRateRecomputesTheShelves)
{
    prepareNode(*air, 48000.0, 256, 2);
    setParameter(processor, "Presence", 0.5f);
    runBlocks(48000.0, 12);

    prepareNode(*air, 96000.0, 256, 2);
    for (double frequency : { 2000.0, 4000.0, 8000.0, 30000.0 })
        EXPECT_NEAR(air->getMagnitudeForFrequency(frequency), shelvesAt(frequency, 96000.0, 0.5f, 0.0f), 1.0e-4) << frequency;
}
