// The whole audio path on the benchmark's drum material, against the output it gave before its
// inner loops were rewritten for speed (vectorised envelopes, gains, logs and powers, fewer
// passes over each block). Any rewrite must keep every sample within float rounding of it. The
// multi-band cases were written afresh when the band split was made to sum flat (the outer bands
// gained their all-pass and high-pass compensation); the single-band ones are the original output.
//
// data/reference_output.bin holds, for each case below in order, channel after channel, every
// 37th output sample as little-endian float32. 37 shares no factor with the block sizes, so over
// the run every position inside a block is checked, including block edges; 97-sample blocks leave
// remainders for every loop that works four samples at a time. To write it afresh
// from the current code (only when the processing is meant to sound different):
//     VOREL_WRITE_REFERENCE_OUTPUT=1 bin/vorel_tests --gtest_filter='ReferenceOutput.*'
#include "BenchMaterial.h"
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
struct Case
{
    const char* name;
    bool multiBand;
    int blockSize;
};

const Case cases[] = {
    { "single-band, 64-sample blocks", false, 64 }, { "multi-band, 64-sample blocks", true, 64 },
    { "single-band, 512-sample blocks", false, 512 }, { "multi-band, 512-sample blocks", true, 512 },
    { "single-band, 97-sample blocks", false, 97 }, { "multi-band, 97-sample blocks", true, 97 },
};

constexpr double seconds = 1.5;
constexpr int stride = 37;
constexpr float tolerance = 1.0e-5f;

juce::File referenceFile()
{
    // __FILE__ may be relative to the build folder (the compiler cache rewrites paths), which is
    // the parent of the test program's bin/ folder.
    const juce::String source(__FILE__);
    const auto buildFolder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    const auto file = juce::File::isAbsolutePath(source) ? juce::File(source) : buildFolder.getChildFile(source);
    return file.getSiblingFile("data").getChildFile("reference_output.bin");
}

/** The processor's output for a case, with the benchmark's settings applied after prepare, as a
    host applies them. */
juce::AudioBuffer<float> render(const Case& c)
{
    VorelAudioProcessor processor;
    vorel::test::prepare(processor, vorel::bench::materialSampleRate, c.blockSize);
    for (const auto& setting : vorel::bench::vorelSettings(c.multiBand))
    {
        juce::RangedAudioParameter* found = nullptr;
        for (auto* parameter : processor.getParameters())
            if (parameter->getName(1024) == setting.name)
                found = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        EXPECT_NE(found, nullptr) << setting.name;
        if (found != nullptr)
            found->setValueNotifyingHost(found->convertTo0to1(setting.value));
    }

    auto buffer = vorel::bench::makeDrumMaterial(seconds);
    vorel::test::processInBlocks(processor, buffer, c.blockSize);
    return buffer;
}

/** The checked samples of a case's output, channel after channel. */
std::vector<float> checkedSamples(const juce::AudioBuffer<float>& output)
{
    std::vector<float> samples;
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); i += stride)
            samples.push_back(output.getSample(channel, i));
    return samples;
}
} // namespace

TEST(ReferenceOutput, OptimisedPathMatchesTheOutputBeforeOptimisation)
{
    std::vector<std::vector<float>> outputs;
    for (const auto& c : cases)
        outputs.push_back(checkedSamples(render(c)));

    if (std::getenv("VOREL_WRITE_REFERENCE_OUTPUT") != nullptr)
    {
        juce::MemoryOutputStream stream;
        for (const auto& output : outputs)
            for (float value : output)
                stream.writeFloat(value); // little-endian
        ASSERT_TRUE(referenceFile().replaceWithData(stream.getData(), stream.getDataSize()));
        GTEST_SKIP() << "wrote " << referenceFile().getFullPathName();
    }

    juce::MemoryBlock data;
    ASSERT_TRUE(referenceFile().loadFileAsData(data)) << referenceFile().getFullPathName();
    juce::MemoryInputStream stream(data, false);

    size_t expectedSize = 0;
    for (const auto& output : outputs)
        expectedSize += output.size() * sizeof(float);
    ASSERT_EQ(data.getSize(), expectedSize);

    for (size_t k = 0; k < std::size(cases); ++k)
    {
        SCOPED_TRACE(cases[k].name);
        const auto& output = outputs[k];
        const size_t perChannel = output.size() / 2;
        int mismatches = 0;
        float largest = 0.0f;
        for (size_t i = 0; i < output.size(); ++i)
        {
            const float reference = stream.readFloat();
            const float difference = std::abs(output[i] - reference);
            largest = std::max(largest, difference);
            if (! (difference <= tolerance) && ++mismatches <= 5)
                ADD_FAILURE() << "channel " << i / perChannel << ", sample " << (i % perChannel) * stride << ": "
                              << output[i] << " instead of " << reference;
        }
        EXPECT_EQ(mismatches, 0);
        std::printf("  %-32s largest difference %.3g\n", cases[k].name, (double) largest);
    }
}

TEST(ReferenceOutput, TheCasesReallyProcess)
{
    // Guards the comparison above against a path that stopped processing: the limiter at -6 dB
    // must hold the material's -1 dBFS peaks down, in every case, once the threshold, set after
    // prepare as a host sets it, has glided there from 0 dB.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto output = render(c);
        const int glided = (int) (0.1 * vorel::bench::materialSampleRate);
        EXPECT_LT(output.getMagnitude(0, glided, output.getNumSamples() - glided), juce::Decibels::decibelsToGain(-5.9f));
        EXPECT_GT(output.getRMSLevel(0, 0, output.getNumSamples()), 0.01f);
    }
}
