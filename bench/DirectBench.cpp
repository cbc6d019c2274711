// Times Vorel's processor class directly, with no plug-in wrapper around it, on the benchmark's
// material and settings. Run by vorel_peer_bench (which hosts the plug-ins through JUCE's LV2 hosting
// and so cannot link the processor's own copy of JUCE) once per measurement; prints two figures,
// the CPU seconds spent per second of audio by the processing thread and by the whole process.
//
// Usage: vorel_bench_direct CHAIN BLOCK_SIZE SECONDS
//          CHAIN: "single" or "multi", then any of ",clipper" (the soft clipper instead of the
//          limiter), ",2x", ",4x" or ",8x" (oversampling) and ",truepeak"; e.g. single,clipper,4x
//        vorel_bench_direct clipper-table BLOCK_SIZE SECONDS [REPEATS]
//          the single-band soft clipper path at Off, 2x, 4x and 8x, interleaved, median of the
//          repeats (default 5) and each factor's cost over Off (median of the repeats' own ratios)
#include "BenchMaterial.h"

#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
using vorel::bench::Setting;

/** The benchmark's settings for a chain description; nothing when a word is unknown. */
std::optional<std::vector<Setting>> settingsFor(const juce::String& chain)
{
    const auto words = juce::StringArray::fromTokens(chain, ",", "");
    if (words.isEmpty() || (words[0] != "single" && words[0] != "multi"))
        return std::nullopt;
    auto settings = vorel::bench::vorelSettings(words[0] == "multi");
    for (int w = 1; w < words.size(); ++w)
    {
        const auto& word = words[w];
        if (word == "clipper")
            settings.push_back({ "L/SC", 1.0f });
        else if (word == "truepeak")
            settings.push_back({ "True Peak", 1.0f });
        else if (word == "2x" || word == "4x" || word == "8x")
            settings.push_back({ "Oversampling", (float) managers::VorelChain::oversamplingIndexOf((float) word.getIntValue()) });
        else
            return std::nullopt;
    }
    return settings;
}

bool apply(VorelAudioProcessor& processor, const std::vector<Setting>& settings)
{
    for (const auto& setting : settings)
    {
        juce::RangedAudioParameter* found = nullptr;
        for (auto* parameter : processor.getParameters())
            if (parameter->getName(1024) == setting.name)
                found = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (found == nullptr)
        {
            std::fprintf(stderr, "no parameter named %s\n", setting.name);
            return false;
        }
        found->setValueNotifyingHost(found->convertTo0to1(setting.value));
    }
    return true;
}

/** A fresh processor with these settings, warmed up for two seconds untimed (parameter ramps
    settle, caches fill, as for the hosted plug-ins), then timed on the material. */
std::optional<vorel::bench::Cost> measure(const std::vector<Setting>& settings, const juce::AudioBuffer<float>& material,
                                          const juce::AudioBuffer<float>& warmUp, int blockSize)
{
    VorelAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, vorel::bench::materialSampleRate, blockSize);
    processor.prepareToPlay(vorel::bench::materialSampleRate, blockSize);
    if (! apply(processor, settings))
        return std::nullopt;
    vorel::bench::cpuPerAudioSecond(processor, warmUp, blockSize);
    return vorel::bench::cpuPerAudioSecond(processor, material, blockSize);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

int clipperTable(int blockSize, double seconds, int repeats)
{
    const auto material = vorel::bench::makeDrumMaterial(seconds);
    const auto warmUp = vorel::bench::makeDrumMaterial(2.0);
    const char* chains[] = { "single,clipper", "single,clipper,2x", "single,clipper,4x", "single,clipper,8x" };
    constexpr int count = (int) std::size(chains);
    std::vector<double> costs[count], ratios[count];
    for (int r = 0; r < repeats; ++r)
    {
        double thisRepeat[count] {};
        for (int k = 0; k < count; ++k)
        {
            const int c = (k + r) % count; // a different one first each time
            const auto cost = measure(*settingsFor(chains[c]), material, warmUp, blockSize);
            if (! cost)
                return 1;
            thisRepeat[c] = cost->thread;
            costs[c].push_back(cost->thread);
        }
        for (int c = 0; c < count; ++c)
            ratios[c].push_back(thisRepeat[c] / thisRepeat[0]);
    }

    std::printf("Single-band soft clipper path, %d-sample blocks, %.0f s per run, median of %d interleaved runs\n\n", blockSize,
                seconds, repeats);
    std::printf("| Oversampling | CPU s/s | x Off |\n|---|---:|---:|\n");
    const char* names[] = { "Off", "2x", "4x", "8x" };
    for (int c = 0; c < count; ++c)
        std::printf("| %s | %.5f | %.2f |\n", names[c], median(costs[c]), median(ratios[c]));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const bool table = argc >= 4 && argc <= 5 && std::strcmp(argv[1], "clipper-table") == 0;
    const auto settings = argc == 4 ? settingsFor(argv[1]) : std::nullopt;
    if (! table && ! settings)
    {
        std::fprintf(stderr, "usage: %s single|multi[,clipper][,2x|,4x|,8x][,truepeak] BLOCK_SIZE SECONDS\n"
                             "       %s clipper-table BLOCK_SIZE SECONDS [REPEATS]\n",
                     argv[0], argv[0]);
        return 2;
    }
    const int blockSize = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (blockSize <= 0 || ! (seconds > 0.0))
    {
        std::fprintf(stderr, "block size and seconds must be positive\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    if (table)
        return clipperTable(blockSize, seconds, argc == 5 ? std::max(1, std::atoi(argv[4])) : 5);

    const auto material = vorel::bench::makeDrumMaterial(seconds);
    const auto warmUp = vorel::bench::makeDrumMaterial(2.0);
    const auto cost = measure(*settings, material, warmUp, blockSize);
    if (! cost)
        return 1;
    std::printf("%.9f %.9f\n", cost->thread, cost->process);
    return 0;
}
