// What trusted plug-in validators do to a processor: every rate and block size, format changes
// without a prepare, automation from another thread, hostile state, many instances at once.
#include "cli/DemoLoop.h"
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using vorel::test::prepare;
using vorel::test::setParameter;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double secondsPerRun = 0.05; // sanitizer builds are many times slower
#else
// A quarter second per rate and block size keeps the whole matrix of runs short while each run
// still spans more than one burst cycle of the material.
constexpr double secondsPerRun = 0.25;
#endif

/** Loud noise bursts over a quiet tone: plenty for the limiter to do. */
void fillMaterial(juce::AudioBuffer<float>& buffer, double sampleRate, juce::Random& random, int offset)
{
    // Each 50 ms window whose index is a multiple of three carries noise of up to 3.0 in amplitude
    // over a 0.1 sine. At 48 kHz, samples 0 to 2399 are loud, 2400 to 7199 quiet and 7200 loud
    // again. The offset keeps the pattern continuous from block to block, and channel 0 draws all
    // its noise before channel 1.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const int n = offset + i;
            const bool burst = (n / (int) (sampleRate * 0.05)) % 3 == 0;
            const float tone = 0.1f * std::sin((float) n * 0.01f);
            buffer.setSample(c, i, tone + (burst ? 3.0f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f));
        }
}

// Gathers three verdicts over all the blocks of a run: whether every sample was finite, whether
// any was subnormal, and the largest magnitude once the output is past the latency.
struct OutputCheck
{
    bool finite = true;
    bool denormal = false;
    float peakAfterLatency = 0.0f;

    void add(const juce::AudioBuffer<float>& buffer, int numSamples, int samplesBefore, int latency)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = buffer.getSample(c, i);
                finite &= std::isfinite(x);
                denormal |= std::fpclassify(x) == FP_SUBNORMAL;
                // Positions count from the start of the run, and samples before the processor's
                // reported latency are left out of the peak, so only output after the delay is
                // held to the ceiling.
                if (samplesBefore + i >= latency)
                    peakAfterLatency = std::max(peakAfterLatency, std::abs(x));
            }
    }
};

/** Runs `seconds` of material through a prepared processor with the given block sizes. */
OutputCheck run(VorelAudioProcessor& processor, double sampleRate, std::function<int(int)> blockSize, double seconds)
{
    OutputCheck check;
    // Fixed seed: the noise, and so each run, is the same every time.
    juce::Random random(42);
    juce::MidiBuffer midi;
    const int total = (int) (seconds * sampleRate);
    // One two-channel, 8192-sample buffer is reused for every block. Each block is a view onto its
    // first size samples of as many channels as the processor currently has as inputs, so a change
    // of channel count between prepares is followed.
    juce::AudioBuffer<float> block(2, 8192);
    int done = 0;
    for (int n = 0; done < total; ++n)
    {
        // Sizes above 8192 are clipped to the buffer; zero is passed as it is.
        const int size = std::min(blockSize(n), 8192);
        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), processor.getTotalNumInputChannels(), 0, size);
        fillMaterial(view, sampleRate, random, done);
        processor.processBlock(view, midi);
        // Latency is read after each block, so a latency that changes with the format is applied
        // to the samples just produced.
        check.add(view, size, done, processor.getLatencySamples());
        // A zero-length block still moves done on by one, so a callback that keeps returning 0
        // cannot stall the loop; the fill offset then counts each such block as one sample.
        done += std::max(size, 1);
    }
    return check;
}
} // namespace

TEST(Stress, EveryRateAndBlockSize)
{
    const double rates[] = { 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    // Nine rates times nine block patterns, in single and multi mode, make 162 runs. Size 0
    // alternates with 64, so empty blocks fall between real ones, and -1 draws a fresh size from 0
    // to 2999 for every block.
    const int blockSizes[] = { 0, 1, 7, 32, 64, 511, 4096, 8192, -1 /* random */ };
    const float threshold = -6.0f;
    // -6 dB is a gain of about 0.501, and the factor 1.0001 allows for rounding, so the limiter
    // must hold its threshold to within 0.01 percent after the latency.
    const float ceiling = juce::Decibels::decibelsToGain(threshold) * 1.0001f;

    // Each mode gets one fresh processor, which then goes through every rate and size in turn,
    // carrying its state from run to run.
    for (const float singleOrMulti : { 1.0f, 0.0f })
    {
        VorelAudioProcessor processor;
        setParameter(processor, "Single/Multi", singleOrMulti);
        setParameter(processor, "L/SC", 0.0f);
        setParameter(processor, "Threshold", threshold);
        setParameter(processor, "Transient SB", 0.8f);
        setParameter(processor, "Transient MB 2", 0.8f);
        setParameter(processor, "NYC", 0.3f);
        setParameter(processor, "Air", 1.0f);

        int round = 0;
        for (const double rate : rates)
            for (const int size : blockSizes)
            {
                SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(size) + (singleOrMulti > 0.5f ? " single" : " multi"));
                // Every second round releases resources before preparing, so both a prepare after
                // release and a prepare over a running state are covered.
                if (++round % 2 == 0)
                    processor.releaseResources();
                prepare(processor, rate, 512); // blocks of 4096 and 8192 are longer than prepared
                // Seeded by the round, so a failing random-size run can be replayed.
                juce::Random random(round);
                const auto check = run(processor, rate,
                                       [&](int n) { return size >= 0 ? (size == 0 && n % 2 == 1 ? 64 : size) : random.nextInt(3000); },
                                       secondsPerRun);
                EXPECT_TRUE(check.finite);
                EXPECT_FALSE(check.denormal);
                EXPECT_LE(check.peakAfterLatency, ceiling);
            }
    }
}

TEST(Stress, EveryOversamplingAtEveryRate)
{
    // The limiter and soft clipper at 2, 4 and 8 times rates from 22.05 to 384 kHz (3 MHz inside),
    // blocks of one sample to longer than prepared. Oversampled, the limiter holds its threshold
    // between samples too (with "True Peak"), within the 0.1 dB the filters may add. (A clipped
    // wave loses its harmonics above the host's Nyquist on the way down, so the soft clipper's
    // output may rise past its threshold: that is the price of not folding them back.)
    const double rates[] = { 22050, 44100, 96000, 384000 };
    // Three factors, two output stages, four rates and four block patterns make 96 runs, each half
    // as long as in the test above.
    const int blockSizes[] = { 1, 511, 8192, -1 /* random */ };
    const float threshold = -6.0f;
    // 0.1 dB above -6 dB is a gain of about 0.507, the room the oversampling filters are given.
    const float ceiling = juce::Decibels::decibelsToGain(threshold + 0.1f);

    for (const float factorIndex : { 1.0f, 2.0f, 3.0f })
        for (const float limiterOrClipper : { 0.0f, 1.0f })
        {
            VorelAudioProcessor processor;
            setParameter(processor, "Oversampling", factorIndex);
            setParameter(processor, "True Peak", 1.0f);
            setParameter(processor, "L/SC", limiterOrClipper);
            setParameter(processor, "Threshold", threshold);
            setParameter(processor, "Transient SB", 0.8f);

            int round = 0;
            for (const double rate : rates)
                for (const int size : blockSizes)
                {
                    SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(size) + ", factor index "
                                 + juce::String(factorIndex) + (limiterOrClipper > 0.5f ? ", soft clipper" : ", limiter"));
                    juce::Random random(++round);
                    prepare(processor, rate, 512);
                    const auto check = run(processor, rate, [&](int) { return size >= 0 ? size : random.nextInt(3000); },
                                           secondsPerRun / 2);
                    EXPECT_TRUE(check.finite);
                    EXPECT_FALSE(check.denormal);
                    // Only the limiter's peak is checked; the soft clipper is checked only for
                    // finite, normal output.
                    if (limiterOrClipper < 0.5f)
                    {
                        EXPECT_LE(check.peakAfterLatency, ceiling);
                    }
                }
        }
}

TEST(Stress, FormatChangesWithoutPrepare)
{
    VorelAudioProcessor processor;
    setParameter(processor, "Single/Multi", 0.0f);
    setParameter(processor, "L/SC", 0.0f);
    setParameter(processor, "Threshold", -3.0f);
    // Prepared once at 48 kHz with 256-sample blocks; every format below runs on that one
    // preparation.
    prepare(processor, 48000.0, 256);

    // The host switches rate and channel count and sends blocks before preparing again.
    const std::pair<double, int> formats[] = { { 44100.0, 2 }, { 96000.0, 1 }, { 22050.0, 2 }, { 48000.0, 1 } };
    for (const auto& [rate, channels] : formats)
    {
        // Only the bus layout and rate change and prepareToPlay is not called. run then sends
        // blocks with the new channel count, because its views follow getTotalNumInputChannels.
        processor.setPlayConfigDetails(channels, channels, rate, 256);
        // No peak check here: the output only has to stay finite and free of subnormal values.
        const auto check = run(processor, rate, [](int) { return 256; }, secondsPerRun);
        EXPECT_TRUE(check.finite) << rate;
        EXPECT_FALSE(check.denormal) << rate;
    }
}

TEST(Stress, AutomationFromAnotherThread)
{
    // Two modes, two output stages and two block sizes make eight runs, each twice the usual
    // length, while another thread writes random values to the parameters.
    for (const float singleOrMulti : { 1.0f, 0.0f })
        for (const float limiterOrClipper : { 0.0f, 1.0f })
            for (const int blockSize : { 32, 512 })
            {
                VorelAudioProcessor processor;
                setParameter(processor, "Single/Multi", singleOrMulti);
                setParameter(processor, "L/SC", limiterOrClipper);
                prepare(processor, 48000.0, blockSize);

                std::atomic<bool> stop { false };
                std::thread automation([&]
                {
                    juce::Random random(7);
                    auto& parameters = processor.getParameters();
                    while (! stop)
                    {
                        // Every parameter but the two path switches, which this run holds.
                        auto* parameter = parameters[random.nextInt(parameters.size())];
                        // Parameters that are not ranged get an empty ID here, which matches
                        // neither switch, so they are changed as well.
                        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                        const auto id = ranged != nullptr ? ranged->getParameterID() : juce::String();
                        if (id != "Single/Multi" && id != "L/SC")
                            parameter->setValueNotifyingHost(random.nextFloat());
                        std::this_thread::yield();
                    }
                });

                const auto check = run(processor, 48000.0, [=](int) { return blockSize; }, secondsPerRun * 2);
                // stop is set only after run returns, so the parameters keep changing through
                // every block of the run.
                stop = true;
                automation.join();
                EXPECT_TRUE(check.finite) << singleOrMulti << limiterOrClipper << blockSize;
                EXPECT_FALSE(check.denormal);
            }
}

TEST(Stress, HostileStateBlobs)
{
    VorelAudioProcessor processor;
    setParameter(processor, "Mix", 0.37f);
    juce::MemoryBlock valid;
    // The blob saved with Mix at 0.37 is the reference: every damaged form below is derived from
    // it, and it must still load at the end.
    processor.getStateInformation(valid);

    auto expectSane = [&]
    {
        // After any load, accepted or not, every parameter's normalised value must be a finite
        // number in [0, 1].
        for (auto* parameter : processor.getParameters())
        {
            const float value = parameter->getValue();
            ASSERT_TRUE(std::isfinite(value));
            ASSERT_GE(value, 0.0f);
            ASSERT_LE(value, 1.0f);
        }
    };

    // Every truncation of a valid blob.
    for (size_t length = 0; length < valid.getSize(); ++length)
        processor.setStateInformation(valid.getData(), (int) length);
    expectSane();

    // Bit flips all over it.
    juce::Random random(99);
    for (int n = 0; n < 2000; ++n)
    {
        juce::MemoryBlock flipped(valid);
        auto* bytes = static_cast<juce::uint8*>(flipped.getData());
        // The bound is redrawn on each pass, so a copy gets at least one and at most four flips,
        // each of a single bit in a random byte.
        for (int k = 0; k < 1 + random.nextInt(4); ++k)
            bytes[random.nextInt((int) flipped.getSize())] ^= (juce::uint8) (1 << random.nextInt(8));
        processor.setStateInformation(flipped.getData(), (int) flipped.getSize());
    }
    expectSane();

    // Random bytes, with and without a valid header.
    for (int n = 0; n < 500; ++n)
    {
        juce::MemoryBlock junk((size_t) random.nextInt(4096) + 1);
        random.fillBitsRandomly(junk.getData(), junk.getSize());
        // Even rounds with room for it start with the tag and a length field equal to the bytes
        // after the first eight, so the header fields agree with the blob's size and only what
        // follows is random; odd rounds are raw bytes.
        if (n % 2 == 0 && junk.getSize() >= 8)
        {
            *(juce::uint32*) junk.getData() = 0x21324356u;
            *((juce::uint32*) junk.getData() + 1) = (juce::uint32) junk.getSize() - 8;
        }
        processor.setStateInformation(junk.getData(), (int) junk.getSize());
    }
    expectSane();

    // Empty, huge, deeply nested and other plug-ins' blobs.
    processor.setStateInformation(nullptr, 0);
    // 32 MiB of zeros, passed whole.
    juce::MemoryBlock huge(32 * 1024 * 1024, true);
    processor.setStateInformation(huge.getData(), (int) huge.getSize());

    // 20000 opening tags that are never closed, in the same tag-and-length framing, with the
    // length counting the text and its terminating zero byte.
    juce::String nested = "<VorelChain>";
    for (int depth = 0; depth < 20000; ++depth)
        nested << "<a>";
    juce::MemoryBlock nestedBlob;
    {
        // The stream lives in its own scope, so it is finished with the block before the blob's
        // data and size are passed on.
        juce::MemoryOutputStream out(nestedBlob, false);
        out.writeInt(0x21324356);
        out.writeInt(nested.getNumBytesAsUTF8() + 1);
        out << nested;
        out.writeByte(0);
    }
    processor.setStateInformation(nestedBlob.getData(), (int) nestedBlob.getSize());

    juce::MemoryBlock otherPlugin;
    // Well-formed XML in JUCE's binary wrapper, but with a different root tag from the one used
    // above.
    juce::XmlElement other("SomeOtherSynth");
    other.setAttribute("cutoff", 0.5);
    juce::AudioProcessor::copyXmlToBinary(other, otherPlugin);
    processor.setStateInformation(otherPlugin.getData(), (int) otherPlugin.getSize());
    expectSane();

    // The real state still loads afterwards.
    processor.setStateInformation(valid.getData(), (int) valid.getSize());
    // The value survives all the bad blobs before it, so none of them left the processor unable to
    // load its own state.
    EXPECT_NEAR(vorel::test::getParameter(processor, "Mix"), 0.37f, 1.0e-6f);
}

TEST(Stress, SixteenInstancesAtOnce)
{
    constexpr int instances = 16;
    constexpr int blockSize = 32;
    const auto loop = vorel::cli::makeDrumLoop(48000.0, 1);
    // At most four runs' worth of the loop: 48000 samples with the normal 0.25 s per run.
    const int length = std::min(loop.getNumSamples(), (int) (48000 * secondsPerRun * 4));

    auto makeProcessor = []
    {
        auto processor = std::make_unique<VorelAudioProcessor>();
        setParameter(*processor, "Single/Multi", 0.0f);
        setParameter(*processor, "Transient MB 1", 0.6f);
        setParameter(*processor, "Length MB 3", -0.6f);
        prepare(*processor, 48000.0, blockSize);
        return processor;
    };
    auto render = [&](VorelAudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer(2, length);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, loop, c, 0, length);
        vorel::test::processInBlocks(processor, buffer, blockSize);
        return buffer;
    };

    auto lone = makeProcessor();
    // One instance rendered alone sets the expected output.
    const auto reference = render(*lone);

    std::vector<std::unique_ptr<VorelAudioProcessor>> processors;
    for (int i = 0; i < instances; ++i)
        processors.push_back(makeProcessor());

    // Slots are sized up front, so the two threads write to different elements and the vector
    // never reallocates under them.
    std::vector<juce::AudioBuffer<float>> results((size_t) instances);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t]
        {
            // Thread 0 renders the even-numbered instances and thread 1 the odd ones, so two
            // instances are always processing at once.
            for (int i = t; i < instances; i += 2)
                results[(size_t) i] = render(*processors[(size_t) i]);
        });
    for (auto& thread : threads)
        thread.join();

    for (const auto& result : results)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(result.getSample(c, i), reference.getSample(c, i));
}

TEST(Stress, NonFiniteInputRecoversWithinABlock)
{
    const auto loop = vorel::cli::makeDrumLoop(48000.0, 1);
    for (const float singleOrMulti : { 1.0f, 0.0f })
    {
        auto makeProcessor = [&]
        {
            auto processor = std::make_unique<VorelAudioProcessor>();
            setParameter(*processor, "Single/Multi", singleOrMulti);
            setParameter(*processor, "Transient SB", 0.5f);
            setParameter(*processor, "NYC", 0.3f);
            prepare(*processor, 48000.0, 256);
            return processor;
        };
        // Two processors with the same settings: one gets the poisoned loop and the other the
        // clean one.
        auto broken = makeProcessor();
        auto clean = makeProcessor();

        juce::AudioBuffer<float> a(loop), b(loop);
        const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() };
        for (int k = 0; k < 3; ++k)
        {
            // NaN, +inf and -inf go in at samples 5000, 8000 and 11000 on channel 0 and 17 samples
            // later on channel 1; the clean copy has zeros in the same places.
            const int at = 5000 + k * 3000;
            a.setSample(0, at, poison[k]);
            a.setSample(1, at + 17, poison[k]);
            b.setSample(0, at, 0.0f);
            b.setSample(1, at + 17, 0.0f);
        }
        vorel::test::processInBlocks(*broken, a, 256);
        vorel::test::processInBlocks(*clean, b, 256);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                ASSERT_TRUE(std::isfinite(a.getSample(c, i))) << i;
                // Equal to the clean run at every sample: the non-finite values are handled
                // exactly as zeros would be, with nothing carried into later blocks.
                ASSERT_EQ(a.getSample(c, i), b.getSample(c, i)) << i;
            }
        // Samples 20000 to 29999 must still peak above 0.1, so the output is not muted after the
        // fault.
        EXPECT_GT(a.getMagnitude(20000, 10000), 0.1f) << "not silent afterwards";
    }
}

TEST(Stress, SilenceAfterABurstStaysFreeOfDenormals)
{
    VorelAudioProcessor processor;
    setParameter(processor, "Single/Multi", 0.0f);
    setParameter(processor, "NYC", 0.5f);
    setParameter(processor, "Air", 1.0f);
    prepare(processor, 48000.0, 512);

    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    OutputCheck check;
    juce::Random random(3);
    // 10 s of 512-sample blocks, truncated to 937, follow the 20 blocks of material.
    const int silentBlocks = (int) (10.0 * 48000.0 / 512.0);
    for (int n = 0; n < 20 + silentBlocks; ++n)
    {
        block.clear();
        if (n < 20)
            fillMaterial(block, 48000.0, random, n * 512);
        processor.processBlock(block, midi);
        // Latency 0 here: only the finite and subnormal checks matter, and the peak is not used.
        check.add(block, 512, n * 512, 0);
    }
    EXPECT_TRUE(check.finite);
    EXPECT_FALSE(check.denormal);
    // The last block, about ten seconds into the silence, must have decayed below 1e-6.
    EXPECT_LT(block.getMagnitude(0, 512), 1.0e-6f);
}
