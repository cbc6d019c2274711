/*
 * Tests the three band-split nodes a processor holds under Ids::splitLowId, splitMidId and
 * splitHighId, and the ThreeBandSplitter that can stand in for them in one pass. Bands fetches the
 * nodes from a processor, and each test prepares them through prepareNode and feeds them with
 * runNode or process. updateParameters pulls in the values given by setParameter. The checks cover
 * a flat sum of the bands, cutoffs clamped below Nyquist, a block arriving at a lower rate than
 * prepared, ringing through silence followed by full rest, and the splitter matching the separate
 * nodes bit for bit while handing back the blocks where a crossover glides.
 */
#include "dsp/effects/EQSplit.h"
#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

using namespace vorel::test;

namespace
{
// Holds one processor's three split nodes: the low and high bands are single-cutoff nodes, and the
// middle band has two cutoffs.
struct Bands
{
    std::shared_ptr<effects::EQSplitSingle> low;
    std::shared_ptr<effects::EQSplitDual> middle;
    std::shared_ptr<effects::EQSplitSingle> high;

    explicit Bands(VorelAudioProcessor& processor)
        : low(nodeOf<effects::EQSplitSingle>(processor, Ids::splitLowId)),
          middle(nodeOf<effects::EQSplitDual>(processor, Ids::splitMidId)),
          high(nodeOf<effects::EQSplitSingle>(processor, Ids::splitHighId))
    {
    }

    // Returns raw pointers in low, middle, high order so the nodes can be handled alike; they stay
    // valid only while this Bands holds its shared pointers.
    std::vector<zel::effects::Dsp*> all() const { return { low.get(), middle.get(), high.get() }; }
};

/** Worst deviation (dB) from 0 dB of the three bands' sum between 20 Hz and 20 kHz, from the
    FFT of its impulse response. */
double sumDeviationDb(Bands& bands, double sampleRate, int blockSize)
{
    // 65536 points: at 48 kHz one bin is 48000 / 65536 ≈ 0.73 Hz, so the 20 Hz lower limit is
    // first reached at bin 28, about 20.5 Hz.
    constexpr int order = 16, size = 1 << order;
    juce::AudioBuffer<float> sum(1, size);
    sum.clear();
    for (auto* node : bands.all())
    {
        // Each node is prepared mono afresh on every call, so one Bands can be measured at several
        // rates in turn.
        prepareNode(*node, sampleRate, blockSize, 1);
        juce::AudioBuffer<float> band(1, size);
        band.clear();
        // A unit impulse, so each band's output is its impulse response and the sum is the
        // response of the recombined bands.
        band.setSample(0, 0, 1.0f);
        runNode(*node, band, sampleRate, blockSize);
        sum.addFrom(0, 0, band, 0, 0, size);
    }

    // JUCE's frequency-only transform needs twice the transform size as working room.
    std::vector<float> spectrum(2 * size, 0.0f);
    std::copy(sum.getReadPointer(0), sum.getReadPointer(0) + size, spectrum.begin());
    juce::dsp::FFT(order).performFrequencyOnlyForwardTransform(spectrum.data(), true);

    double worst = 0.0;
    for (int bin = 1; bin < size / 2; ++bin)
    {
        const double frequency = bin * sampleRate / size;
        if (frequency >= 20.0 && frequency <= 20000.0)
            worst = std::max(worst, std::abs(decibels(spectrum[(size_t) bin])));
    }
    return worst;
}
} // namespace

TEST(EQSplit, ThreeBandsSumFlatWithTheDefaultCrossovers)
{
    VorelAudioProcessor processor;
    Bands bands(processor);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const double deviation = sumDeviationDb(bands, rate, 512);
        // Records the measured deviation for each rate in the test report, under keys such as
        // deviationDb_48000.
        RecordProperty(("deviationDb_" + std::to_string((int) rate)).c_str(), std::to_string(deviation));
        EXPECT_LT(deviation, 0.2) << rate << " Hz";
    }
}

TEST(EQSplit, CutoffsFollowTheParametersBelowNyquist)
{
    struct Case
    {
        double sampleRate;
        const char* parameter;
        float value, low, middleLow, middleHigh, high;
    };
    // Limit: (float) fs x 0.5 - 2 Hz.
    const Case cases[] = {
        { 44100.0, "Freq Low", 2000.0f, 2000.0f, 2000.0f, 8000.0f, 8000.0f },
        { 44100.0, "Freq High", 15000.0f, 800.0f, 800.0f, 15000.0f, 15000.0f },
        { 22050.0, "Freq High", 15000.0f, 800.0f, 800.0f, 11023.0f, 11023.0f },
        { 22050.0, "Freq Low", 15000.0f, 11023.0f, 11023.0f, 8000.0f, 8000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.parameter << " " << c.value << " at " << c.sampleRate);
        VorelAudioProcessor processor;
        Bands bands(processor);
        setParameter(processor, c.parameter, c.value);
        for (auto* node : bands.all())
        {
            prepareNode(*node, c.sampleRate, 256, 2);
            // Prepare gives each node its rate, and updateParameters then reads the parameter and
            // clamps it against that rate.
            node->updateParameters();
        }
        // At 22050 Hz the limit is 11025 - 2 = 11023 Hz, so 15000 is clamped to it; the other
        // crossover keeps 800 or 8000 Hz, even when the clamped low crossover ends up above the
        // high one.
        EXPECT_FLOAT_EQ(bands.low->getCutoff(), c.low);
        EXPECT_FLOAT_EQ(bands.middle->getLowCutoff(), c.middleLow);
        EXPECT_FLOAT_EQ(bands.middle->getHighCutoff(), c.middleHigh);
        EXPECT_FLOAT_EQ(bands.high->getCutoff(), c.high);
    }
}

TEST(EQSplit, BlockAtALowerRateNeverRunsAboveNyquist)
{
    // 15000 Hz applied at 44.1 kHz; then a block arrives at 22.05 kHz before any update sees the rate.
    VorelAudioProcessor processor;
    Bands bands(processor);
    setParameter(processor, "Freq High", 15000.0f);
    prepareNode(*bands.high, 44100.0, 256, 1);
    bands.high->updateParameters();
    ASSERT_FLOAT_EQ(bands.high->getCutoff(), 15000.0f);

    auto block = noise(1, 256, 0.5f);
    // The info carries 22050 Hz, one channel and 256 samples; process must clamp the 15000 Hz
    // cutoff to 11023 from this rate before it filters.
    zel::BaseProcessing::ProcessorInfo info { 22050.0, 0.0, 1, 256 };
    bands.high->process(block, info);
    EXPECT_FLOAT_EQ(bands.high->getCutoff(), 11023.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(std::isfinite(block.getSample(0, i)));
}

TEST(EQSplit, SilenceRingsOutAndLeavesNothingBehind)
{
    // Sound, a block of digital silence, sound: the silent block carries the filters' ringing, so
    // the three blocks come out as one long block would. After a second of silence the filters
    // have come to rest: silence then comes out as exact zeros, and the next sound as from fresh
    // filters, with nothing of the first sound held over.
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const auto first = sine(2, block, 440.0, rate, 0.5f);
    const auto second = sine(2, block, 3000.0, rate, 0.5f);

    // split runs three blocks of 256, whole runs the same signal as one 768-sample block, and
    // fresh sees only the last sound, as a reference for filters with no history.
    VorelAudioProcessor split, whole, fresh;
    Bands a(split), b(whole), c(fresh);
    const auto nodesA = a.all(), nodesB = b.all(), nodesC = c.all();
    for (size_t n = 0; n < nodesA.size(); ++n)
    {
        SCOPED_TRACE(n);
        prepareNode(*nodesA[n], rate, block, 2);
        prepareNode(*nodesB[n], rate, 3 * block, 2);
        prepareNode(*nodesC[n], rate, block, 2);

        auto a1 = first, a3 = second;
        juce::AudioBuffer<float> silence(2, block);
        silence.clear();
        runNode(*nodesA[n], a1, rate, block);
        runNode(*nodesA[n], silence, rate, block);
        runNode(*nodesA[n], a3, rate, block);

        juce::AudioBuffer<float> all(2, 3 * block);
        all.clear();
        for (int ch = 0; ch < 2; ++ch)
        {
            all.copyFrom(ch, 0, first, ch, 0, block);
            all.copyFrom(ch, 2 * block, second, ch, 0, block);
        }
        runNode(*nodesB[n], all, rate, 3 * block);

        // A magnitude above 1e-3 shows that the silent block was really filtered and not passed
        // over.
        EXPECT_GT(silence.getMagnitude(0, block), 1.0e-3f) << "the ringing is heard";
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                ASSERT_EQ(silence.getSample(ch, i), all.getSample(ch, block + i)) << ch << " " << i;
                // Up to the filters' snapping of tiny states to zero at each block's end.
                ASSERT_NEAR(a3.getSample(ch, i), all.getSample(ch, 2 * block + i), 1.0e-6f) << ch << " " << i;
            }

        // 200 blocks of 256 samples make 51200 samples, more than a second at 48 kHz.
        for (int k = 0; k < 200; ++k)
        {
            silence.clear();
            runNode(*nodesA[n], silence, rate, block);
        }
        EXPECT_EQ(silence.getMagnitude(0, block), 0.0f);
        // Comparing exactly against a node that has never been used shows that no state at all
        // remains from the first sound.
        auto again = second, fromFresh = second;
        runNode(*nodesA[n], again, rate, block);
        runNode(*nodesC[n], fromFresh, rate, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ(again.getSample(ch, i), fromFresh.getSample(ch, i)) << ch << " " << i;
    }
}

TEST(EQSplit, SplitterGivesEachBandWhatItsNodeGives)
{
    // The one-pass splitter against the three nodes on copies of the block, to the bit: short
    // blocks (fewer samples than its pipeline has stages), mono, quiet passages where states snap
    // to zero. A crossover moved mid-way glides: the splitter leaves those blocks to the nodes and
    // takes over again once the glide is over.
    struct Case
    {
        int numChannels, blockSize;
        bool moveCrossovers;
    };
    // The cases marked true move the crossovers once: with blocks of 3 the move lands in the block
    // starting at 3999, and with blocks of 512 in the one starting at 3584.
    const Case cases[] = { { 2, 64, false }, { 1, 37, false }, { 2, 1, true }, { 2, 2, false }, { 2, 3, true }, { 1, 512, true } };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.numChannels << " channels, blocks of " << c.blockSize);
        VorelAudioProcessor joint, separate;
        Bands a(joint), b(separate);
        for (auto* node : a.all())
            prepareNode(*node, rate, c.blockSize, c.numChannels);
        for (auto* node : b.all())
            prepareNode(*node, rate, c.blockSize, c.numChannels);
        // The splitter is built on a's own nodes, so a block it declines goes to those same nodes
        // and their filter state carries on.
        effects::ThreeBandSplitter splitter(a.low, a.middle, a.high);

        const int length = 9000;
        auto input = noiseWithQuietPassages(c.numChannels, length, 3000, 0.9f, 1.0e-7f, 7);
        juce::AudioBuffer<float> jointBands[3], separateBands[3];
        for (int k = 0; k < 3; ++k)
        {
            jointBands[k].setSize(c.numChannels, c.blockSize);
            separateBands[k].setSize(c.numChannels, c.blockSize);
        }

        int taken = 0, left = 0;
        bool lastTaken = false;
        for (int start = 0, block = 0; start < length; start += c.blockSize, ++block)
        {
            const int n = juce::jmin(c.blockSize, length - start);
            // Both processors get the same new crossovers in the block that contains sample 4000.
            if (c.moveCrossovers && start <= 4000 && start + n > 4000)
                for (auto* processor : { &joint, &separate })
                {
                    setParameter(*processor, "Freq Low", 300.0f);
                    setParameter(*processor, "Freq High", 5000.0f);
                }
            // Every node of both sets is updated before every block, so both sides see a change at
            // the same sample.
            for (auto* node : a.all())
                node->updateParameters();
            for (auto* node : b.all())
                node->updateParameters();

            juce::AudioBuffer<float> in(input.getArrayOfWritePointers(), c.numChannels, start, n);
            const zel::BaseProcessing::ProcessorInfo info { rate, 0.0, c.numChannels, n };
            for (int k = 0; k < 3; ++k)
            {
                // Resizes each band buffer to this block's length, dropping its old content and
                // reusing the allocation.
                jointBands[k].setSize(c.numChannels, n, false, false, true);
                separateBands[k].setSize(c.numChannels, n, false, false, true);
                for (int ch = 0; ch < c.numChannels; ++ch)
                    separateBands[k].copyFrom(ch, 0, in, ch, 0, n);
                b.all()[(size_t) k]->process(separateBands[k], info);
            }
            // true means the splitter filled all three bands itself; false leaves the block to the
            // nodes below.
            lastTaken = splitter.split(in, jointBands, 3, info);
            if (lastTaken)
                ++taken;
            else
            {
                ++left;
                for (int k = 0; k < 3; ++k)
                {
                    // A declined block is handled the way the separate side handles it: each band
                    // filters a copy of the input through its own node.
                    for (int ch = 0; ch < c.numChannels; ++ch)
                        jointBands[k].copyFrom(ch, 0, in, ch, 0, n);
                    a.all()[(size_t) k]->process(jointBands[k], info);
                }
            }
            for (int k = 0; k < 3; ++k)
                for (int ch = 0; ch < c.numChannels; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(jointBands[k].getSample(ch, i), separateBands[k].getSample(ch, i))
                            << "band " << k << ", channel " << ch << ", sample " << start + i;
        }
        // 50 ms of glide: 2400 samples left to the nodes.
        EXPECT_EQ(left * c.blockSize >= 2400, c.moveCrossovers) << left;
        // At 48 kHz, 50 ms of glide is 2400 samples; every case must still have sent some blocks
        // through the splitter, including the cases where the glide made it decline at least that
        // many samples.
        EXPECT_GT(taken, 0);
        EXPECT_TRUE(lastTaken) << "taken over again after the glide";
    }
}
