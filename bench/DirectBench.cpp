// Times Vorel's processor class directly, with no plug-in wrapper around it, on the benchmark's
// material and settings. Run by vorel_peer_bench (which hosts the plug-ins through JUCE's LV2 hosting
// and so cannot link the processor's own copy of JUCE) once per measurement; prints two figures,
// the CPU seconds spent per second of audio by the processing thread and by the whole process.
//
// Usage: vorel_bench_direct single|multi BLOCK_SIZE SECONDS
#include "BenchMaterial.h"

#include "core/VorelAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "single") != 0 && std::strcmp(argv[1], "multi") != 0))
    {
        std::fprintf(stderr, "usage: %s single|multi BLOCK_SIZE SECONDS\n", argv[0]);
        return 2;
    }
    const bool multiBand = std::strcmp(argv[1], "multi") == 0;
    const int blockSize = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (blockSize <= 0 || ! (seconds > 0.0))
    {
        std::fprintf(stderr, "block size and seconds must be positive\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto material = vorel::bench::makeDrumMaterial(seconds);

    VorelAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, vorel::bench::materialSampleRate, blockSize);
    processor.prepareToPlay(vorel::bench::materialSampleRate, blockSize);
    for (const auto& setting : vorel::bench::vorelSettings(multiBand))
    {
        juce::RangedAudioParameter* found = nullptr;
        for (auto* parameter : processor.getParameters())
            if (parameter->getName(1024) == setting.name)
                found = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (found == nullptr)
        {
            std::fprintf(stderr, "no parameter named %s\n", setting.name);
            return 1;
        }
        found->setValueNotifyingHost(found->convertTo0to1(setting.value));
    }

    // Two seconds untimed, so that parameter ramps have settled and the caches are warm, as for
    // the hosted plug-ins.
    const auto warmUp = vorel::bench::makeDrumMaterial(2.0);
    vorel::bench::cpuPerAudioSecond(processor, warmUp, blockSize);

    const auto cost = vorel::bench::cpuPerAudioSecond(processor, material, blockSize);
    std::printf("%.9f %.9f\n", cost.thread, cost.process);
    return 0;
}
