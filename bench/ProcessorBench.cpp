// Prints what the processor costs: CPU seconds spent per second of audio, for the whole processor
// in single-band and multi-band mode and for each node of the graph alone, at 48 kHz stereo.
#include "cli/DemoLoop.h"
#include "core/ParameterValues.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
// Every benchmark runs at this rate; the node timings and the silence test reuse it.
constexpr double sampleRate = 48000.0;
// Each timed pass processes this much audio, 960000 samples at 48 kHz, and its CPU time is divided
// by it to give seconds per audio second.
constexpr double audioSeconds = 20.0;

// Reads CPU time used by the whole process, every thread included, rather than wall-clock time, so
// a pass is not charged for time it spends waiting or descheduled.
double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

// Puts the same fixed settings on every processor before prepareToPlay so the rows compare; as set
// here, "Single/Multi" takes 0 for multi-band and 1 for single-band.
void configure(VorelAudioProcessor& processor, bool multiBand)
{
    vorel::parameters::setPlainValue(processor, "Single/Multi", multiBand ? 0.0f : 1.0f);
    vorel::parameters::setPlainValue(processor, "L/SC", 0.0f);
    vorel::parameters::setPlainValue(processor, "Threshold", -6.0f);
    // The single-band and all three multi-band values are set in both modes, so whichever band
    // layout is active works with the same amounts.
    for (const char* id : { "Transient SB", "Transient MB 1", "Transient MB 2", "Transient MB 3" })
        vorel::parameters::setPlainValue(processor, id, 0.5f);
    for (const char* id : { "Length SB", "Length MB 1", "Length MB 2", "Length MB 3" })
        vorel::parameters::setPlainValue(processor, id, -0.3f);
    vorel::parameters::setPlainValue(processor, "NYC", 0.2f);
    vorel::parameters::setPlainValue(processor, "Presence", 0.3f);
    vorel::parameters::setPlainValue(processor, "Air", 0.3f);
}

/** Median of several timed passes of `run`, which processes `audioSeconds` of audio. */
template <typename Run>
double medianCostPerSecond(Run&& run, int repeats = 5)
{
    std::vector<double> costs;
    for (int r = 0; r < repeats; ++r)
    {
        const double start = processCpuSeconds();
        run();
        costs.push_back((processCpuSeconds() - start) / audioSeconds);
    }
    // Sorting and taking index size / 2 picks the middle pass, the third of 5, so one unusually
    // slow or fast pass does not move the figure.
    std::sort(costs.begin(), costs.end());
    return costs[costs.size() / 2];
}

double benchProcessor(const juce::AudioBuffer<float>& material, bool multiBand, int blockSize)
{
    VorelAudioProcessor processor;
    configure(processor, multiBand);
    processor.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    // The loop below processes whole blocks only: with 1024-sample blocks it stops after 937
    // blocks (959488 samples), while the cost is still divided by 20 s.
    const int total = (int) (audioSeconds * sampleRate);

    return medianCostPerSecond([&]
    {
        for (int start = 0; start + blockSize <= total; start += blockSize)
        {
            // Cycles through the material, keeping the offset below getNumSamples() - blockSize so
            // a whole block fits; with 100000 samples and 1024-sample blocks, start 99328 gives
            // offset 99328 % 98976 = 352.
            const int offset = start % (material.getNumSamples() - blockSize);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::copy(block.getWritePointer(c), material.getReadPointer(c, offset), blockSize);
            processor.processBlock(block, midi);
        }
    });
}

// Builds and prepares a whole processor only so that its chain holds the node, then drives that
// node directly without processBlock.
double benchNode(const juce::AudioBuffer<float>& material, int elementId, bool multiBand, int blockSize)
{
    VorelAudioProcessor processor;
    configure(processor, multiBand);
    processor.prepareToPlay(sampleRate, blockSize);
    auto node = processor.getChain()->findNode(elementId);
    // An id the chain does not hold costs 0.0, which prints as zero in the table.
    if (node == nullptr)
        return 0.0;

    juce::AudioBuffer<float> block(2, blockSize);
    zel::BaseProcessing::ProcessorInfo info { sampleRate, 0.0, 2, blockSize };
    const int total = (int) (audioSeconds * sampleRate);

    return medianCostPerSecond([&]
    {
        for (int start = 0; start + blockSize <= total; start += blockSize)
        {
            const int offset = start % (material.getNumSamples() - blockSize);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::copy(block.getWritePointer(c), material.getReadPointer(c, offset), blockSize);
            // Parameters are pulled into the node before every block, so their update cost is part
            // of the node's figure.
            node->updateParameters();
            node->process(block, info);
        }
    });
}
} // namespace

int main()
{
    // JUCE has to stay initialised for as long as any processor below exists.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto material = vorel::cli::makeDrumLoop(sampleRate, 8);
    const int blockSizes[] = { 32, 64, 256, 1024 };

    std::printf("Vorel processor cost, CPU seconds per audio second (median of 5), 48 kHz stereo\n\n");
    std::printf("%-28s", "block size");
    for (int size : blockSizes)
        std::printf("%10d", size);
    std::printf("\n");

    for (bool multiBand : { false, true })
    {
        std::printf("%-28s", multiBand ? "whole processor, multi" : "whole processor, single");
        for (int size : blockSizes)
            std::printf("%10.5f", benchProcessor(material, multiBand, size));
        std::printf("\n");
    }

    using Chain = managers::VorelChain;
    struct Node
    {
        const char* name;
        int id;
        // The mode passed to configure before timing; the band split and per-band nodes take true.
        bool multiBand;
    };
    const Node nodes[] = {
        { "input gain", Chain::gainInputId, false },       { "input waveform tap", Chain::inputWaveformId, false },
        { "band split (3 bands)", Chain::splitId, true },  { "  low band filter", Chain::splitLowId, true },
        { "  middle band filter", Chain::splitMidId, true }, { "  transient shaper (band)", Chain::shaper1Id, true },
        { "transient shaper", Chain::shaperSingleId, false }, { "NYC mix + compressor", Chain::nyCompressionMixId, false },
        { "presence/air", Chain::airId, false },            { "limiter", Chain::limiterId, false },
        { "soft clipper", Chain::softClipperId, false },    { "output waveform tap", Chain::outputWaveformId, false },
        { "output gain", Chain::gainOutputId, false },
    };
    // Silence after a burst must cost no more than signal (no denormal slow-down).
    {
        VorelAudioProcessor processor;
        configure(processor, true);
        processor.prepareToPlay(sampleRate, 256);
        juce::AudioBuffer<float> block(2, 256);
        juce::MidiBuffer midi;
        // 1875 blocks of 256 samples make exactly 10 s at 48 kHz, which is why both timings are
        // divided by 10.
        const int blocks = (int) (10.0 * sampleRate / 256.0);
        auto timeBlocks = [&](bool withSignal)
        {
            const double start = processCpuSeconds();
            for (int n = 0; n < blocks; ++n)
            {
                if (withSignal)
                    for (int c = 0; c < 2; ++c)
                        juce::FloatVectorOperations::copy(block.getWritePointer(c), material.getReadPointer(c, (n * 256) % (material.getNumSamples() - 256)), 256);
                else
                    block.clear();
                processor.processBlock(block, midi);
            }
            return (processCpuSeconds() - start) / 10.0;
        };
        // The signal pass has to come first on this same processor, so that the silent pass starts
        // from the state it leaves behind.
        const double signal = timeBlocks(true);
        const double silence = timeBlocks(false); // straight after the signal: its tails decay here
        std::printf("\nmulti-band, 256-sample blocks: 10 s of signal %.5f, the 10 s of silence after it %.5f\n", signal, silence);
    }

    std::printf("\nEach node alone\n");
    for (const auto& node : nodes)
    {
        std::printf("%-28s", node.name);
        for (int size : blockSizes)
            std::printf("%10.5f", benchNode(material, node.id, node.multiBand, size));
        std::printf("\n");
    }
    return 0;
}
