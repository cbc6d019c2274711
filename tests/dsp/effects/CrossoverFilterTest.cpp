/*
 * Checks effects::CrossoverFilter sample for sample against juce::dsp::LinkwitzRileyFilter over
 * six cases that vary type, cutoff, channel count, block size and rate. In each case both filter
 * sets are prepared with the same spec and run in blocks over copies of the same noise, and the
 * cutoffs drop to 0.9 of their values at block 40. Where a case has two filters, the effects side
 * runs them through processInSeries and the reference side runs them one after the other on the
 * same block.
 */
#include "dsp/effects/CrossoverFilter.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using JuceFilter = juce::dsp::LinkwitzRileyFilter<float>;

// Maps the crossover's type onto JUCE's; any type other than lowpass becomes highpass.
JuceFilter::Type juceType(effects::CrossoverFilter::Type type)
{
    return type == effects::CrossoverFilter::Type::lowpass ? JuceFilter::Type::lowpass : JuceFilter::Type::highpass;
}
} // namespace

// The crossovers replace juce::dsp::LinkwitzRileyFilter and must give its samples exactly: either
// type, one filter or two in series (the middle band), channel counts around the four vector lanes,
// cutoffs that move between blocks, quiet passages where the state snaps to zero.
TEST(CrossoverFilter, SameSamplesAsJucesLinkwitzRiley)
{
    using Type = effects::CrossoverFilter::Type;
    struct Case
    {
        const char* name;
        std::vector<Type> types; // one filter, or two in series
        std::vector<float> cutoffs;
        int numChannels, blockSize;
        double sampleRate;
    };
    const Case cases[] = {
        { "low band", { Type::lowpass }, { 800.0f }, 2, 64, 48000.0 },
        { "high band", { Type::highpass }, { 8000.0f }, 2, 512, 48000.0 },
        { "middle band", { Type::highpass, Type::lowpass }, { 800.0f, 8000.0f }, 2, 64, 48000.0 },
        { "middle band, five channels", { Type::highpass, Type::lowpass }, { 120.0f, 3000.0f }, 5, 100, 44100.0 },
        { "mono, near Nyquist", { Type::highpass }, { 23998.0f }, 1, 37, 48000.0 },
        { "three channels, low cutoff", { Type::lowpass }, { 50.0f }, 3, 4096, 96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::dsp::ProcessSpec spec { c.sampleRate, (juce::uint32) c.blockSize, (juce::uint32) c.numChannels };
        // One filter per entry of types; cutoffs is indexed in step with it, so it needs as many
        // entries.
        std::vector<effects::CrossoverFilter> filters(c.types.size());
        std::vector<JuceFilter> references(c.types.size());
        for (size_t f = 0; f < c.types.size(); ++f)
        {
            filters[f].setType(c.types[f]);
            filters[f].setCutoffFrequency(c.cutoffs[f]);
            filters[f].prepare(spec);
            references[f].setType(juceType(c.types[f]));
            references[f].setCutoffFrequency(c.cutoffs[f]);
            references[f].prepare(spec);
        }

        auto audio = vorel::test::noiseWithQuietPassages(c.numChannels, 16000, 4000, 0.9f, 1.0e-7f, 5);
        auto expected = audio;
        int block = 0;
        for (int start = 0; start < audio.getNumSamples(); start += c.blockSize, ++block)
        {
            // The last block may be short: 16000 samples in blocks of 37 give 432 full blocks and
            // a final one of 16.
            const int length = juce::jmin(c.blockSize, audio.getNumSamples() - start);
            // With 64 samples per block this is sample 2560, after which the middle band of the
            // third case runs at 720 and 7200 Hz.
            if (block == 40)
                for (size_t f = 0; f < c.types.size(); ++f)
                {
                    filters[f].setCutoffFrequency(c.cutoffs[f] * 0.9f);
                    references[f].setCutoffFrequency(c.cutoffs[f] * 0.9f);
                }

            // Refers to the audio's own channels from start onward, so filtering writes straight
            // into audio.
            juce::AudioBuffer<float> part(audio.getArrayOfWritePointers(), c.numChannels, start, length);
            if (filters.size() == 2)
                effects::CrossoverFilter::processInSeries(filters[0], filters[1], part.getArrayOfWritePointers(), c.numChannels, length);
            else
                filters[0].process(part.getArrayOfWritePointers(), c.numChannels, length);

            juce::AudioBuffer<float> expectedPart(expected.getArrayOfWritePointers(), c.numChannels, start, length);
            juce::dsp::AudioBlock<float> expectedBlock(expectedPart);
            for (auto& reference : references)
                reference.process(juce::dsp::ProcessContextReplacing<float>(expectedBlock));
        }

        vorel::test::expectSameSamples(audio, expected);
    }
}
