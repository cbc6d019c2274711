// Compares what Vorel costs with open-source transient shapers and limiters, every plug-in loaded
// the way a host loads it, through JUCE's LV2 hosting, and Vorel's processor also timed directly
// (by the vorel_bench_direct program) so that the wrapper's own cost shows.
//
// Every plug-in processes the same synthesized 60 s of stereo 48 kHz drums over a sustained tone, in
// blocks of 64 and 512 samples. Vorel runs in several chains: the benchmark's single-band and
// multi-band settings (limiter, no oversampling), single-band with the soft clipper at Off, 2x, 4x
// and 8x, and single-band with the limiter at 4x and "True Peak"; the table of ratios at the end
// compares them with each other and with the peers. The runs are interleaved (each repeat visits every plug-in at every
// block size, starting from a different plug-in each time) and the median of the repeats is
// reported, as CPU seconds per second of audio and as ratios to Vorel.
//
// Usage: vorel_peer_bench [--seconds S] [--repeats N] [--blocks 64,512] [--lv2 Vorel.lv2]
//                         [--direct vorel_bench_direct] [--only TEXT]
// --only keeps the rows whose name contains TEXT (for profiling one plug-in).
#include "BenchMaterial.h"
#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using vorel::bench::materialSampleRate;

struct PeerSetting
{
    const char* name;
    float value;                // in the port's own units
    const char* text = nullptr; // a choice by its label (its index in `value` where the port has none)
};

/** One row of the table: a hosted LV2 plug-in, or Vorel's processor run by the direct program. */
struct Subject
{
    std::string label;
    juce::String uri;                  // empty: the direct program
    std::vector<PeerSetting> settings; // for the LV2 plug-ins
    const char* directMode = nullptr;  // "single" or "multi" for the direct program
    bool multiBandVorel = false;       // whose Vorel row the ratio column refers to
};

const juce::String vorelUri = "https://quelmar.example/plugins/vorel";
// A linear gain of -6 dB, for the peers whose limit is a gain rather than a level in dB.
const float minusSixDbGain = juce::Decibels::decibelsToGain(-6.0f);

std::vector<PeerSetting> vorelPortSettings(bool multiBand)
{
    std::vector<PeerSetting> settings;
    for (const auto& setting : vorel::bench::vorelSettings(multiBand))
        settings.push_back({ setting.name, setting.value });
    return settings;
}

/** Single-band with the soft clipper (oversampling 1 = Off) or the limiter with "True Peak". The
    later settings override the earlier ones of the same name. */
std::vector<PeerSetting> vorelPathSettings(bool softClipper, int oversampling, bool truePeak)
{
    auto settings = vorelPortSettings(false);
    settings.push_back({ "L/SC", softClipper ? 1.0f : 0.0f });
    static const char* const labels[] = { "Off", "2x", "4x", "8x" };
    const int index = oversampling >= 8 ? 3 : oversampling >= 4 ? 2 : oversampling >= 2 ? 1 : 0;
    settings.push_back({ "Oversampling", (float) index, labels[index] });
    settings.push_back({ "True Peak", truePeak ? 1.0f : 0.0f });
    return settings;
}

// The rows the ratios below refer to.
const std::string singleBandLv2 = "Vorel single-band (LV2)";
const std::string multiBandLv2 = "Vorel multi-band (LV2)";
const std::string clipperRows[] = { "Vorel single-band, clipper Off (LV2)", "Vorel single-band, clipper 2x (LV2)",
                                    "Vorel single-band, clipper 4x (LV2)", "Vorel single-band, clipper 8x (LV2)" };
const std::string limiterTruePeakRow = "Vorel single-band, limiter 4x + True Peak (LV2)";
const std::string transientDesigner = "Calf Transient Designer";
const std::string multibandLimiter = "Calf Multiband Limiter";

std::vector<Subject> subjects()
{
    return {
        { singleBandLv2, vorelUri, vorelPortSettings(false), nullptr, false },
        { "Vorel single-band (processor)", {}, {}, "single", false },
        { multiBandLv2, vorelUri, vorelPortSettings(true), nullptr, true },
        { "Vorel multi-band (processor)", {}, {}, "multi", true },
        // The soft clipper at every oversampling, and the limiter oversampled with true peak.
        { clipperRows[0], vorelUri, vorelPathSettings(true, 1, false), nullptr, false },
        { clipperRows[1], vorelUri, vorelPathSettings(true, 2, false), nullptr, false },
        { clipperRows[2], vorelUri, vorelPathSettings(true, 4, false), nullptr, false },
        { clipperRows[3], vorelUri, vorelPathSettings(true, 8, false), nullptr, false },
        { limiterTruePeakRow, vorelUri, vorelPathSettings(false, 4, true), nullptr, false },
        // The peers at settings comparable to Vorel's: the transient designer boosts attacks and
        // cuts the sustain by the same amounts as Vorel's shaper, the limiters hold -6 dB.
        { transientDesigner, "http://calf.sourceforge.net/plugins/TransientDesigner",
          { { "Attack Boost", 0.5f }, { "Release Boost", -0.3f } }, nullptr, false },
        { "Calf Limiter", "http://calf.sourceforge.net/plugins/Limiter", { { "Limit", minusSixDbGain } }, nullptr, false },
        { multibandLimiter, "http://calf.sourceforge.net/plugins/MultibandLimiter",
          { { "Limit", minusSixDbGain } }, nullptr, true },
        { "x42 dpl stereo", "http://gareus.org/oss/lv2/dpl#stereo", { { "Threshold", -6.0f } }, nullptr, false },
        { "LSP limiter stereo", "http://lsp-plug.in/plugins/lv2/limiter_stereo", { { "Threshold", minusSixDbGain } },
          nullptr, false },
    };
}

/** The parameter with this name; the last one when several share it (JUCE's LV2 hosting lists its
    own "Bypass" before the plug-in's). */
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const juce::String& name)
{
    juce::AudioProcessorParameter* found = nullptr;
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(1024) == name)
            found = parameter;
    return found;
}

/** Sets a hosted LV2 parameter in the port's own units. JUCE's LV2 hosting maps a port's range
    linearly onto 0..1 and reads a number as plain units; a switch is set by its normalised value,
    which for a 0..1 switch is the value itself. */
void setPlainValue(juce::AudioProcessorParameter& parameter, float value)
{
    const float normalised = parameter.isBoolean() ? value : parameter.getValueForText(juce::String(value));
    parameter.setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, normalised));
}

/** A setting by its label where it has one and the port lists it, else by its value. False when
    the port shows neither afterwards. */
bool applySetting(juce::AudioProcessorParameter& parameter, const PeerSetting& setting)
{
    if (setting.text != nullptr)
    {
        parameter.setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, parameter.getValueForText(setting.text)));
        if (parameter.getCurrentValueAsText() == setting.text)
            return true;
        setPlainValue(parameter, setting.value);
        return parameter.getCurrentValueAsText() == setting.text
               || parameter.getCurrentValueAsText().getFloatValue() == setting.value;
    }
    setPlainValue(parameter, setting.value);
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

/** Runs the direct program once; negative figures when it fails. */
vorel::bench::Cost runDirect(const juce::File& program, const char* mode, int blockSize, double seconds)
{
    const vorel::bench::Cost failed { -1.0, -1.0 };
    juce::ChildProcess child;
    juce::StringArray command { program.getFullPathName(), mode, juce::String(blockSize), juce::String(seconds) };
    if (! child.start(command, juce::ChildProcess::wantStdOut))
        return failed;
    const auto output = juce::StringArray::fromTokens(child.readAllProcessOutput(), " \n", "");
    child.waitForProcessToFinish(600000);
    if (child.getExitCode() != 0 || output.size() < 2)
        return failed;
    return { output[0].getDoubleValue(), output[1].getDoubleValue() };
}

juce::String readCpuModel()
{
    juce::StringArray lines;
    juce::File("/proc/cpuinfo").readLines(lines);
    for (const auto& line : lines)
        if (line.startsWith("model name"))
            return line.fromFirstOccurrenceOf(":", false, false).trim();
    return "unknown CPU";
}

juce::String readLoadAverage()
{
    return juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false)
        + " " + juce::File("/proc/loadavg").loadFileAsString().fromFirstOccurrenceOf(" ", false, false).upToFirstOccurrenceOf(" ", false, false);
}

struct Options
{
    double seconds = 60.0;
    int repeats = 5;
    std::vector<int> blockSizes { 64, 512 };
    juce::File lv2Bundle { VOREL_BENCH_LV2_BUNDLE };
    juce::File directProgram { VOREL_BENCH_DIRECT_PROGRAM };
    juce::String only;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (argument == "--seconds" && hasValue)
            options.seconds = juce::String(argv[++i]).getDoubleValue();
        else if (argument == "--repeats" && hasValue)
            options.repeats = juce::String(argv[++i]).getIntValue();
        else if (argument == "--blocks" && hasValue)
        {
            options.blockSizes.clear();
            for (const auto& size : juce::StringArray::fromTokens(argv[++i], ",", ""))
                options.blockSizes.push_back(size.getIntValue());
        }
        else if (argument == "--lv2" && hasValue)
            options.lv2Bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (argument == "--direct" && hasValue)
            options.directProgram = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (argument == "--only" && hasValue)
            options.only = argv[++i];
        else
            return false;
    }
    return options.seconds > 0.0 && options.repeats > 0 && ! options.blockSizes.empty()
           && std::all_of(options.blockSizes.begin(), options.blockSizes.end(), [](int size) { return size > 0; });
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (! parseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: %s [--seconds S] [--repeats N] [--blocks 64,512] [--lv2 Vorel.lv2] [--direct PROGRAM] [--only TEXT]\n",
                     argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    auto all = subjects();
    if (options.only.isNotEmpty())
        all.erase(std::remove_if(all.begin(), all.end(), [&](const Subject& subject)
                                 { return ! juce::String(subject.label).contains(options.only); }),
                  all.end());
    if (all.empty())
    {
        std::fprintf(stderr, "no plug-in matches --only %s\n", options.only.toRawUTF8());
        return 2;
    }
    const auto material = vorel::bench::makeDrumMaterial(options.seconds);
    const auto warmUp = vorel::bench::makeDrumMaterial(2.0);

    // Load every plug-in at every block size before anything is timed; prepareToPlay re-creates
    // an LV2 instance, so it never runs inside a timed loop.
    vorel::hosting::PluginLoader loader;
    std::map<std::pair<size_t, int>, std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (size_t s = 0; s < all.size(); ++s)
    {
        const auto& subject = all[s];
        if (subject.uri.isEmpty())
            continue;
        juce::String error;
        auto description = loader.describeLv2(options.lv2Bundle.getParentDirectory(), subject.uri, error);
        if (description == nullptr)
        {
            std::fprintf(stderr, "%s: %s (install the peers with scripts/install-deps.sh --bench)\n",
                         subject.label.c_str(), error.toRawUTF8());
            return 1;
        }
        for (int blockSize : options.blockSizes)
        {
            auto instance = loader.instantiate(*description, materialSampleRate, blockSize, error);
            if (instance == nullptr)
            {
                std::fprintf(stderr, "%s: %s\n", subject.label.c_str(), error.toRawUTF8());
                return 1;
            }
            instance->enableAllBuses();
            instance->prepareToPlay(materialSampleRate, blockSize);
            for (const auto& setting : subject.settings)
            {
                auto* parameter = findParameter(*instance, setting.name);
                if (parameter == nullptr)
                {
                    std::fprintf(stderr, "%s has no parameter \"%s\"\n", subject.label.c_str(), setting.name);
                    return 1;
                }
                if (! applySetting(*parameter, setting))
                {
                    std::fprintf(stderr, "%s: \"%s\" would not take %s\n", subject.label.c_str(), setting.name, setting.text);
                    return 1;
                }
            }
            vorel::bench::cpuPerAudioSecond(*instance, warmUp, blockSize);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

            if (blockSize == options.blockSizes.front())
            {
                std::printf("%-30s %d in, %d out;", subject.label.c_str(), instance->getTotalNumInputChannels(),
                            instance->getTotalNumOutputChannels());
                for (const auto& setting : subject.settings)
                    if (auto* parameter = findParameter(*instance, setting.name))
                        std::printf(" %s %s;", setting.name, parameter->getCurrentValueAsText().toRawUTF8());
                std::printf("\n");
            }
            instances[{ s, blockSize }] = std::move(instance);
        }
    }
    if (! options.directProgram.existsAsFile())
    {
        std::fprintf(stderr, "direct program not found: %s\n", options.directProgram.getFullPathName().toRawUTF8());
        return 1;
    }

    std::map<std::pair<size_t, int>, std::vector<double>> costs;
    double mostOnOtherThreads = 0.0; // the largest share of a run's CPU time spent off the calling thread
    for (int repeat = 0; repeat < options.repeats; ++repeat)
    {
        std::fprintf(stderr, "repeat %d of %d\n", repeat + 1, options.repeats);
        for (int blockSize : options.blockSizes)
        {
            for (size_t k = 0; k < all.size(); ++k)
            {
                // Each repeat starts from another plug-in, so none is always first after a pause.
                const size_t s = (k + (size_t) repeat) % all.size();
                const auto cost = all[s].directMode != nullptr
                                      ? runDirect(options.directProgram, all[s].directMode, blockSize, options.seconds)
                                      : vorel::bench::cpuPerAudioSecond(*instances[{ s, blockSize }], material, blockSize);
                if (! (cost.thread > 0.0))
                {
                    std::fprintf(stderr, "%s failed\n", all[s].label.c_str());
                    return 1;
                }
                costs[{ s, blockSize }].push_back(cost.thread);
                mostOnOtherThreads = std::max(mostOnOtherThreads, cost.process / cost.thread - 1.0);
            }
        }
    }

    const auto now = juce::Time::getCurrentTime();
    std::printf("\nCPU seconds per second of audio spent by the thread that calls processBlock, median of %d\n"
                "interleaved runs of %.0f s, 48 kHz stereo\n",
                options.repeats, options.seconds);
    std::printf("Machine: %s, %d cores; %s; load average %s at the end\n\n", readCpuModel().toRawUTF8(),
                juce::SystemStats::getNumCpus(), now.formatted("%Y-%m-%d %H:%M").toRawUTF8(), readLoadAverage().toRawUTF8());

    // The median of Vorel (LV2) in the given mode at a block size; 0 when that row was left out.
    auto vorelMedian = [&](bool multiBand, int blockSize)
    {
        for (size_t s = 0; s < all.size(); ++s)
            if (all[s].uri == vorelUri && all[s].multiBandVorel == multiBand)
                return median(costs[{ s, blockSize }]);
        return 0.0;
    };

    std::printf("| Plug-in |");
    for (int blockSize : options.blockSizes)
        std::printf(" %d: CPU s/s | %d: spread | %d: x Vorel |", blockSize, blockSize, blockSize);
    std::printf("\n|---|");
    for (size_t b = 0; b < options.blockSizes.size(); ++b)
        std::printf("---:|---:|---:|");
    std::printf("\n");

    for (size_t s = 0; s < all.size(); ++s)
    {
        std::printf("| %s |", all[s].label.c_str());
        for (int blockSize : options.blockSizes)
        {
            const auto& runs = costs[{ s, blockSize }];
            const double cost = median(runs);
            const double spread = (*std::max_element(runs.begin(), runs.end()) - *std::min_element(runs.begin(), runs.end())) / cost;
            const double reference = vorelMedian(all[s].multiBandVorel, blockSize);
            std::printf(" %.5f | %.0f %% |", cost, spread * 100.0);
            if (reference > 0.0)
                std::printf(" %.2f |", cost / reference);
            else
                std::printf(" - |");
        }
        std::printf("\n");
    }
    std::printf("\n\"x Vorel\" divides by Vorel (LV2) in the same mode: single-band for the transient designer and\n"
                "the single-band limiters, multi-band for the multiband limiter. \"spread\" is (max - min) / median.\n"
                "The other threads of the process (the host's LV2 worker, the plug-ins' message threads, idle)\n"
                "added at most %.1f %% to a run's CPU time.\n\n",
                mostOnOtherThreads * 100.0);

    // Ratios between rows, each repeat's runs divided (they ran close together, so a change of load
    // on the machine between repeats cancels) and the median of those reported; the targets are
    // judged at the first block size.
    auto pairedRatio = [&](const std::string& label, const std::string& referenceLabel, int blockSize)
    {
        const std::vector<double>* runs = nullptr;
        const std::vector<double>* references = nullptr;
        for (size_t s = 0; s < all.size(); ++s)
        {
            if (all[s].label == label)
                runs = &costs[{ s, blockSize }];
            if (all[s].label == referenceLabel)
                references = &costs[{ s, blockSize }];
        }
        std::vector<double> ratios;
        if (runs != nullptr && references != nullptr)
            for (size_t r = 0; r < std::min(runs->size(), references->size()); ++r)
                ratios.push_back((*runs)[r] / (*references)[r]);
        return median(ratios); // 0 when a row was left out with --only
    };

    struct Ratio
    {
        std::string name, label, reference;
        double target; // 0: shown, no target
    };
    const Ratio ratios[] = {
        { "clipper 2x / clipper Off", clipperRows[1], clipperRows[0], 0.0 },
        { "clipper 4x / clipper Off", clipperRows[2], clipperRows[0], 2.0 },
        { "clipper 8x / clipper Off", clipperRows[3], clipperRows[0], 3.0 },
        { "limiter 4x + True Peak / single-band (limiter, Off)", limiterTruePeakRow, singleBandLv2, 0.0 },
        { "single-band / Calf Transient Designer", singleBandLv2, transientDesigner, 0.6 },
        { "single-band, clipper Off / Calf Transient Designer", clipperRows[0], transientDesigner, 0.0 },
        { "multi-band / Calf Multiband Limiter", multiBandLv2, multibandLimiter, 0.2 },
        { "single-band LV2 / processor", singleBandLv2, "Vorel single-band (processor)", 1.1 },
        { "multi-band LV2 / processor", multiBandLv2, "Vorel multi-band (processor)", 1.1 },
    };
    const int target = options.blockSizes.front();
    std::printf("Ratios (median of the repeats' own ratios); targets at %d-sample blocks:\n\n| Ratio |", target);
    for (int blockSize : options.blockSizes)
        std::printf(" %d |", blockSize);
    std::printf(" Target |\n|---|");
    for (size_t b = 0; b < options.blockSizes.size(); ++b)
        std::printf("---:|");
    std::printf("---|\n");
    for (const auto& ratio : ratios)
    {
        if (pairedRatio(ratio.label, ratio.reference, target) <= 0.0)
            continue; // a row was left out with --only
        std::printf("| %s |", ratio.name.c_str());
        for (int blockSize : options.blockSizes)
            std::printf(" %.2f |", pairedRatio(ratio.label, ratio.reference, blockSize));
        const double atTarget = pairedRatio(ratio.label, ratio.reference, target);
        if (ratio.target > 0.0)
            std::printf(" <= %.1f: %s |\n", ratio.target, atTarget <= ratio.target ? "met" : "NOT met");
        else
            std::printf(" - |\n");
    }
    std::printf("\n");

    instances.clear();
    return 0;
}
