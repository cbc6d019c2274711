/*
 * Checks that the equaliser's output matches, bit for bit, a reference made of one
 * juce::dsp::IIR::Filter per stage and channel, built from copies of the equaliser's own stage
 * coefficients. Bands supplies band lists directly, so one case can mix filter types and orders.
 * OpenEqualizer exposes those coefficients once spec and prepare have run. Both paths then get the
 * same noise with quiet passages in the case's block size, and the reference filters are snapped
 * to zero after each block.
 */
#include "dsp/effects/Air.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** Bands given directly, so a case can mix filter types and orders. */
class Bands : public zel::effects::eq::EqualizerSettings
{
public:
    // Ignores the parameter values; here the bands come only from add.
    void applyValues(const std::vector<float>&) override {}
    // Type is a plain integer (the cases use 0 to 7), and order sets how many stages one band may
    // become; the case labelled 16th order expects eight stages.
    void add(int type, float frequency, float q, float gain, int order)
    {
        auto band = std::make_shared<zel::effects::eq::Band>();
        band->type = type;
        band->frequency = frequency;
        band->q = q;
        band->gain = gain;
        band->order = order;
        bands.push_back(band);
    }
};

/** An equaliser whose stages the test can read. */
class OpenEqualizer : public zel::effects::eq::Equalizer
{
public:
    using Equalizer::Equalizer;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) override {}
    // Each Coefficients object is a new copy, so the reference filters hold their own coefficients
    // instead of sharing the equaliser's.
    std::vector<juce::dsp::IIR::Coefficients<float>::Ptr> coefficients() const
    {
        std::vector<juce::dsp::IIR::Coefficients<float>::Ptr> all;
        for (auto* stage : stages)
            all.push_back(new juce::dsp::IIR::Coefficients<float>(*stage->coefficients));
        return all;
    }
};
} // namespace

// The equaliser runs its stages in one pass with the channels in vector lanes (biquads) or stage by
// stage (other orders); either way every sample must be what juce::dsp::IIR::Filter gives, one filter
// per stage and channel, run stage after stage and snapped to zero after each block.
TEST(EqualizerStages, SameSamplesAsJucesFilters)
{
    struct Case
    {
        const char* name;
        std::function<void(Bands&)> bands;
        int numChannels, blockSize;
    };
    // The block sizes leave short final blocks in most cases: 12000 samples in blocks of 37 end
    // with 12000 - 324 x 37 = 12 samples, and blocks of 64 end with 32, so short blocks are
    // compared too.
    const Case cases[] = {
        { "presence and air shelves, stereo", [](Bands& b) { b.add(3, 4000.0f, 1.1f, 1.9f, 1); b.add(3, 10000.0f, 1.1f, 1.9f, 1); }, 2, 64 },
        { "one peak, mono", [](Bands& b) { b.add(2, 1000.0f, 2.0f, 3.0f, 1); }, 1, 100 },
        { "three biquads, five channels", [](Bands& b) { b.add(0, 80.0f, 0.7f, 1.0f, 1); b.add(1, 200.0f, 0.9f, 0.5f, 1); b.add(4, 9000.0f, 0.7f, 1.0f, 1); }, 5, 512 },
        { "four biquads, three channels", [](Bands& b) { for (float f : { 100.0f, 500.0f, 2000.0f, 8000.0f }) b.add(2, f, 1.0f, 2.0f, 1); }, 3, 37 },
        { "first-order low pass among biquads", [](Bands& b) { b.add(5, 3000.0f, 1.0f, 1.0f, 1); b.add(3, 6000.0f, 1.0f, 2.0f, 1); }, 2, 64 },
        { "16th-order Butterworth (eight stages)", [](Bands& b) { b.add(6, 800.0f, 1.0f, 1.0f, 16); }, 2, 256 },
        { "odd-order Butterworth high pass", [](Bands& b) { b.add(7, 500.0f, 1.0f, 1.0f, 5); }, 2, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto settings = std::make_shared<Bands>();
        c.bands(*settings);
        OpenEqualizer equalizer(settings);
        // The spec is set before prepare here, the reverse of prepareNode's order. The
        // coefficients are read only after both calls.
        equalizer.setSpec(48000.0, c.numChannels);
        equalizer.prepare(48000.0, c.blockSize);

        // Indexed as reference[stage][channel]. Every channel of a stage gets its own filter, so
        // the channels keep separate states.
        std::vector<std::vector<std::unique_ptr<juce::dsp::IIR::Filter<float>>>> reference;
        for (auto& coefficients : equalizer.coefficients())
        {
            reference.emplace_back();
            for (int ch = 0; ch < c.numChannels; ++ch)
                reference.back().push_back(std::make_unique<juce::dsp::IIR::Filter<float>>(coefficients));
        }
        // With no stages the two paths would trivially agree, so a case that builds none fails
        // here.
        ASSERT_FALSE(reference.empty());

        // Periods of 3000 samples: 1500 at 0.8 and 1500 at 1e-6 of the seed-3 noise, which gives
        // four loud and four quiet passages.
        auto audio = vorel::test::noiseWithQuietPassages(c.numChannels, 12000, 3000, 0.8f, 1.0e-6f, 3);
        auto expected = audio;
        for (int start = 0; start < audio.getNumSamples(); start += c.blockSize)
        {
            const int length = juce::jmin(c.blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), c.numChannels, start, length);
            equalizer.process(block, { 48000.0, 0.0, c.numChannels, length });

            for (auto& stage : reference)
                for (int ch = 0; ch < c.numChannels; ++ch)
                {
                    float* samples = expected.getWritePointer(ch, start);
                    // A one-channel view over this channel's slice of expected, filtered in place.
                    juce::dsp::AudioBlock<float> one(&samples, 1, (size_t) length);
                    stage[(size_t) ch]->process(juce::dsp::ProcessContextReplacing<float>(one));
                    stage[(size_t) ch]->snapToZero();
                }
        }

        vorel::test::expectSameSamples(audio, expected);
    }
}
