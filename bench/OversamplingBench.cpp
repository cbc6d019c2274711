// What "Oversampling" and "True Peak" buy and cost, printed as the README's tables:
//   1. aliasing: a 9 kHz full-scale sine into the soft clipper at -6 dB (48 kHz), the largest alias
//      below the fundamental, for Off, 2x, 4x and 8x;
//   2. true peak: the benchmark's drums driven 6 dB into the limiter at -1 dB, the output's true
//      peak with "True Peak" off and on, at every oversampling;
//   0. latency: the look-ahead plus the filters' delay at common rates;
//   3. cost: the benchmark's single-band and multi-band settings at every oversampling, CPU seconds
//      per second of audio on the processing thread (median of the repeats, interleaved).
//
// Usage: vorel_bench_oversampling [SECONDS_PER_COST_RUN] [REPEATS]   (defaults 20 and 5)

#include "AudioMeasures.h"
#include "BenchMaterial.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
const int factors[] = { 1, 2, 4, 8 };

// Sets every ranged parameter whose name matches, turning the plain value into JUCE's 0..1 form
// with convertTo0to1. A name that matches nothing changes nothing and reports nothing, so a
// misspelt name leaves that parameter at its default.
void set(VorelAudioProcessor& processor, const juce::String& name, float value)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter); ranged != nullptr && ranged->getName(1024) == name)
            ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
}

// Turns an oversampling factor (1 for Off, 2, 4 or 8) into the value the "Oversampling" parameter
// takes, as VorelChain::oversamplingIndexOf computes it.
float indexOf(int factor)
{
    return (float) managers::VorelChain::oversamplingIndexOf((float) factor);
}

// main sets each processor's parameters before this call and reads the reported latency after it.
void prepare(VorelAudioProcessor& processor, double rate, int blockSize)
{
    processor.setPlayConfigDetails(2, 2, rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
}

void run(VorelAudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The block borrows the channel pointers from `start` onwards, so processing writes back
        // into `audio` in place and no copy is needed. Only the last block can be shorter: 1000
        // samples at 512 give blocks of 512 and 488.
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       std::min(blockSize, audio.getNumSamples() - start));
        processor.processBlock(block, midi);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    // At least one repeat, so the medians below never read an empty vector.
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = vorel::bench::materialSampleRate;

    std::printf("Latency reported to the host, in samples (look-ahead + oversampling filters)\n\n");
    std::printf("| Oversampling | 44.1 kHz | 48 kHz | 96 kHz | 192 kHz |\n|---|---:|---:|---:|---:|\n");
    for (const int factor : factors)
    {
        std::printf("| %s |", factor == 1 ? "Off" : (juce::String(factor) + "x").toRawUTF8());
        for (const double at : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            // A fresh processor for each factor and rate, so no state carries over from one cell
            // of the table to the next.
            VorelAudioProcessor processor;
            set(processor, "Oversampling", indexOf(factor));
            prepare(processor, at, 512);
            std::printf(" %d |", processor.getLatencySamples());
        }
        std::printf("\n");
    }

    std::printf("\nAliasing: 9 kHz sine at 0 dBFS into the soft clipper at -6 dB, 48 kHz\n\n");
    std::printf("| Oversampling | Worst alias below the fundamental |\n|---|---:|\n");
    for (const int factor : factors)
    {
        VorelAudioProcessor processor;
        set(processor, "Oversampling", indexOf(factor));
        set(processor, "Threshold", -6.0f);
        set(processor, "Presence", 0.0f);
        prepare(processor, rate, 512);
        // Both channels get the same sine; 8192 is passed on as the start for the measurement,
        // leaving 65536 samples after it. Because run processes in place, `sine` holds the
        // processor's output afterwards.
        juce::AudioBuffer<float> sine(2, 8192 + 65536);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sine.getNumSamples(); ++i)
                sine.setSample(c, i, (float) std::sin(juce::MathConstants<double>::twoPi * 9000.0 * i / rate));
        run(processor, sine, 512);
        std::printf("| %s | %.1f dB |\n", factor == 1 ? "Off" : (juce::String(factor) + "x").toRawUTF8(),
                    (double) vorel::bench::aliasBelowFundamentalDb(sine, 8192, 9000.0, rate));
    }

    std::printf("\nTrue peak: the benchmark's drums, Input Gain +6 dB, limiter at -1 dB, 48 kHz\n\n");
    std::printf("| Oversampling | Sample peak, True Peak off | True peak, off | Sample peak, on | True peak, on |\n|---|---:|---:|---:|---:|\n");
    const auto drums = vorel::bench::makeDrumMaterial(8.0);
    for (const int factor : factors)
    {
        // Index truePeak * 2 holds the sample peak and the next index the true peak, so [0] and
        // [1] are for True Peak off and [2] and [3] for on.
        float figures[4] {};
        for (int truePeak = 0; truePeak < 2; ++truePeak)
        {
            VorelAudioProcessor processor;
            set(processor, "Oversampling", indexOf(factor));
            set(processor, "True Peak", (float) truePeak);
            set(processor, "L/SC", 0.0f);
            set(processor, "Threshold", -1.0f);
            set(processor, "Input Gain", 6.0f);
            prepare(processor, rate, 512);
            // A copy, so each run starts from the same unprocessed drums.
            auto audio = drums;
            run(processor, audio, 512);
            // getMagnitude is the largest absolute sample over all channels, in dBFS here.
            figures[truePeak * 2] = juce::Decibels::gainToDecibels(audio.getMagnitude(0, audio.getNumSamples()));
            figures[truePeak * 2 + 1] = vorel::bench::truePeakDb(audio);
        }
        std::printf("| %s | %.2f dBFS | %.2f dBTP | %.2f dBFS | %.2f dBTP |\n",
                    factor == 1 ? "Off" : (juce::String(factor) + "x").toRawUTF8(), (double) figures[0], (double) figures[1],
                    (double) figures[2], (double) figures[3]);
    }

    std::printf("\nCost: the benchmark's settings, 64-sample blocks, %.0f s per run, median of %d (CPU s per s of audio)\n\n",
                seconds, repeats);
    std::printf("| Mode | Off | 2x | 4x | 8x | 4x / Off |\n|---|---:|---:|---:|---:|---:|\n");
    const auto material = vorel::bench::makeDrumMaterial(seconds);
    const auto warmUp = vorel::bench::makeDrumMaterial(2.0);
    struct Row
    {
        const char* name;
        bool multiBand;
        bool softClipper;
    };
    for (const Row row : { Row { "single-band", false, false }, Row { "single-band, soft clipper", false, true },
                           Row { "multi-band", true, false } })
    {
        const bool multiBand = row.multiBand;
        std::map<int, std::vector<double>> costs;
        for (int r = 0; r < repeats; ++r)
            for (int k = 0; k < 4; ++k)
            {
                // The starting factor rotates with the repeat: repeat 0 runs 1, 2, 4, 8 and repeat
                // 1 runs 2, 4, 8, 1, so no factor always runs first.
                const int factor = factors[(k + r) % 4]; // a different one first each time
                VorelAudioProcessor processor;
                for (const auto& setting : vorel::bench::vorelSettings(multiBand))
                    set(processor, setting.name, setting.value);
                set(processor, "Oversampling", indexOf(factor));
                if (row.softClipper)
                    set(processor, "L/SC", 1.0f);
                prepare(processor, rate, 64);
                // An untimed pass over two seconds of drums before the timed one; only the timed
                // pass's thread figure is kept.
                vorel::bench::cpuPerAudioSecond(processor, warmUp, 64);
                costs[factor].push_back(vorel::bench::cpuPerAudioSecond(processor, material, 64).thread);
            }
        // For an even count this takes the upper of the two middle values rather than their mean:
        // for four sorted values it returns the third.
        auto median = [](std::vector<double> values)
        {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        // The last column divides the 4x median by the Off median, a ratio of medians rather than
        // a median of each repeat's own ratios.
        std::printf("| %s | %.5f | %.5f | %.5f | %.5f | %.2f |\n", row.name, median(costs[1]),
                    median(costs[2]), median(costs[4]), median(costs[8]), median(costs[4]) / median(costs[1]));
    }
    return 0;
}
