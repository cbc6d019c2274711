// Prints what the editor's displays cost: the real editor shown in a window on the X display, the
// demo drum loop fed through the processor in real time on an audio thread, and JUCE's message
// loop left to run its timers and repaints for a number of seconds. The figure is the CPU time of
// the message thread (timers, painting, handing the pictures to the X server) as a share of one
// core, for each size and state that matters.
// Usage: xvfb-run -a vorel_bench_display [--seconds 10] [--only x4]
#include "DesktopAtoms.h"
#include "cli/DemoLoop.h"
#include "core/ParameterValues.h"
#include "core/VorelAudioProcessor.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace juce
{
// JUCE's one-message step of its dispatch loop (this build has no modal loops).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

double cpuSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

struct Case
{
    const char* size;
    const char* state;
    bool signal;
    bool waveform = true; // false: the waveform graph is hidden, to show what the rest costs
};

/** Lies over the whole editor without drawing anything: JUCE paints it in every repaint pass of
    the window, so its paint calls count the passes. */
struct PassCounter : juce::Component
{
    PassCounter() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics&) override { ++passes; }
    int passes = 0;
};

struct Figures
{
    double passesPerSecond = 0.0;
    double messageThread = 0.0; // share of one core
    double otherThreads = 0.0;  // the whole process minus the message and audio threads
    double audioThread = 0.0;
};

void hideWaveform(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<components::WaveformGraph*>(child) != nullptr)
            child->setVisible(false);
        else
            hideWaveform(*child);
    }
}

/** Runs the message loop for `seconds` while an audio thread plays the loop (or silence). */
Figures run(const Case& c, double seconds)
{
    VorelAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    const bool multiBand = std::string(c.state).rfind("multiBand_", 0) == 0;
    vorel::parameters::setPlainValue(processor, "Single/Multi", multiBand ? 0.0f : 1.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto* master = dynamic_cast<::gui::definitions::GuiDefinitionMasterComponent*>(editor.get());
    if (master == nullptr)
        return {};
    auto definition = master->getGuiDefinition();
    definition->setKeys(definition->colorMode, c.size, c.state);
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
    if (! c.waveform)
        hideWaveform(*editor);
    PassCounter counter;
    editor->addAndMakeVisible(counter);
    counter.setBounds(editor->getLocalBounds());

    const auto loop = vorel::cli::makeDrumLoop(sampleRate, 4);
    std::atomic<bool> stop { false };
    std::atomic<double> audioCpu { 0.0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, blockSize);
        juce::MidiBuffer midi;
        const double begin = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        auto due = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(blockSize / sampleRate));
        int position = 0;
        while (! stop.load())
        {
            if (c.signal)
            {
                if (position + blockSize > loop.getNumSamples())
                    position = 0;
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom(channel, 0, loop, channel, position, blockSize);
                position += blockSize;
            }
            else
                block.clear();
            processor.processBlock(block, midi);
            due += period;
            std::this_thread::sleep_until(due);
        }
        audioCpu.store(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - begin);
    });

    // Let the window appear and the first pictures be drawn before timing.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle)
        juce::dispatchNextMessageOnSystemQueue(false);

    const int passesBefore = counter.passes;
    const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto wallStart = std::chrono::steady_clock::now();
    const auto end = wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;

    const int passes = counter.passes - passesBefore;

    stop.store(true);
    audio.join();
    editor->removeChildComponent(&counter);
    editor->removeFromDesktop();
    editor.reset();
    processor.releaseResources();

    // The audio thread's time covers settling too; scale it to the timed span for the subtraction.
    const double audioShare = audioCpu.load() / (wall + 0.5);
    return { passes / wall, thread / wall, juce::jmax(0.0, process / wall - thread / wall - audioShare), audioShare };
}
} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    std::string only;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (argument == "--only" && i + 1 < argc)
            only = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: vorel_bench_display [--seconds S] [--only TEXT]\n");
            return 2;
        }
    }
    if (seconds <= 0.0)
    {
        std::fprintf(stderr, "--seconds must be positive\n");
        return 2;
    }

    // The editor writes its settings: keep them out of the user's own.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vorel-bench-display", "");
    home.createDirectory();
    setenv("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);

    if (! vorel::test::createWindowManagerAtoms())
    {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 1;
    }

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const Case cases[] = {
            { "x4", "multiBand_1", true }, { "x4", "singleBand", true }, { "x4", "multiBand_1", false },
            { "x2", "multiBand_1", true }, { "x1", "multiBand_1", true }, { "x1", "singleBand", true },
            { "x4", "singleBand", true, false },
        };
        std::printf("editor displays, message thread CPU as a share of one core (%.0f s each, 44.1 kHz, %d-sample blocks)\n",
                    seconds, blockSize);
        std::printf("%-5s %-12s %-8s %10s %10s %10s %10s\n", "size", "state", "input", "message", "other", "audio", "passes/s");
        for (const auto& c : cases)
        {
            const std::string name = std::string(c.size) + " " + c.state;
            if (! only.empty() && name.find(only) == std::string::npos)
                continue;
            const auto figures = run(c, seconds);
            if (figures.messageThread <= 0.0)
            {
                std::fprintf(stderr, "the editor could not be opened\n");
                status = 1;
                break;
            }
            std::printf("%-5s %-12s %-8s %9.1f%% %9.1f%% %9.1f%% %10.0f%s\n", c.size, c.state, c.signal ? "loop" : "silence",
                        100.0 * figures.messageThread, 100.0 * figures.otherThreads, 100.0 * figures.audioThread,
                        figures.passesPerSecond, c.waveform ? "" : "  (waveform hidden)");
            std::fflush(stdout);
        }
    }
    home.deleteRecursively();
    return status;
}
