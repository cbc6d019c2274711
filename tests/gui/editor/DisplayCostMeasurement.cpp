/*
 * Measures how long the editor's display updates take in the "x4" multi-band layout while audio is
 * flowing, and prints the result as milliseconds per 8 ms tick and as a share of one core. Each
 * tick feeds one block of noise through the processor, then calls the waveform and spectrum timer
 * callbacks by hand. It then renders a snapshot of each display on the ticks it would repaint. The
 * waveform timer, the spectrum timer, the waveform snapshot and the panel snapshot are each timed
 * on their own. The meters' work counts only in the overall total.
 */
#include "core/VorelAudioProcessor.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/framework/GUIDefinitionBase.h"
#include "gui/multiband/MultiBand.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

// Not part of the suite: prints what the editor's display timers cost at "x4" with signal, as a
// share of one core. Run with --gtest_also_run_disabled_tests --gtest_filter='*DisplayCost*'.
TEST(Measurement, DISABLED_DisplayCostAtX4WithSignal)
{
    VorelAudioProcessor processor;
    constexpr double sampleRate = 44100.0;
    vorel::test::prepare(processor, sampleRate, 512);
    vorel::test::setParameter(processor, "Single/Multi", 0.0f);

    // The editor is owned here and deleted at the end of the test, before the processor it was
    // created from.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    // A reference dynamic_cast throws std::bad_cast if the editor is not a
    // GuiDefinitionMasterComponent, so the test stops there rather than running with a wrong
    // definition.
    auto definition = dynamic_cast<gui::definitions::GuiDefinitionMasterComponent&>(*editor).getGuiDefinition();
    definition->setKeys(definition->colorMode, "x4", "multiBand_1");

    auto waveform = definition->getComponent<components::WaveformGraph>("waveformRenderer_waveform");
    auto spectrum = definition->getComponent<components::SpectrumGraph>("vorelChain_Spectrum");
    auto panel = definition->getComponent<components::MultiBand>("vorelChain_MultiBand");
    auto inputMeter = definition->getComponent<zel::components::LevelMeter>("gainInput_LeftVolume");
    auto outputMeter = definition->getComponent<zel::components::LevelMeter>("gainOutput_RightVolume");

    juce::Random random(3);
    // One tick of audio at 44.1 kHz: 44100 × 0.008 = 352.8, truncated to 352 samples per block.
    const int samplesPerTick = (int) (sampleRate * 0.008);
    juce::AudioBuffer<float> block(2, samplesPerTick);
    juce::MidiBuffer midi;
    constexpr int ticks = 1250; // ten seconds of 8 ms ticks
    std::chrono::nanoseconds spent {};
    // Indexed in the order they are filled below: waveform timer, spectrum timer, waveform
    // snapshot, panel snapshot.
    std::chrono::nanoseconds parts[4] {};
    // Adds the wall-clock time taken by work() to the counter passed in. Every call sits inside
    // the start/spent window, so the four parts sum to less than spent.
    auto timed = [](std::chrono::nanoseconds& into, auto&& work) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        into += std::chrono::steady_clock::now() - begin;
    };
    for (int tick = 0; tick < ticks; ++tick)
    {
        // Fresh noise every tick, so the displays always have new signal to draw.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < samplesPerTick; ++i)
                block.setSample(channel, i, (random.nextFloat() - 0.5f) * (i % 4000 < 400 ? 1.6f : 0.1f));
        processor.processBlock(block, midi);

        // Everything from here to the end of the loop body counts toward the total, including the
        // copy of displayValues and the meters.
        const auto start = std::chrono::steady_clock::now();
        timed(parts[0], [&] { waveform->timerCallback(); });
        // The spectrum's values are copied before its callback and compared after it. A difference
        // is the only sign used here that it produced a new frame.
        const auto before = spectrum->displayValues;
        timed(parts[1], [&] { spectrum->timerCallback(); });
        const bool newFrame = before != spectrum->displayValues;
        if (tick % 2 == 0) // the meters tick every 16 ms
        {
            inputMeter->timerCallback();
            outputMeter->timerCallback();
        }
        // What the repaints cost: each display drawn at its size when it asked to be.
        if (tick % 2 == 1) // the waveform is redrawn every other tick
            timed(parts[2], [&] { waveform->createComponentSnapshot(waveform->getLocalBounds(), true, 1.0f); });
        if (newFrame) // the panel is redrawn only when the spectrum has a new frame
            timed(parts[3], [&] { panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f); });
        if (tick % 2 == 0)
        {
            inputMeter->createComponentSnapshot(inputMeter->getLocalBounds(), true, 1.0f);
            outputMeter->createComponentSnapshot(outputMeter->getLocalBounds(), true, 1.0f);
        }
        // Only display work is summed; filling the block and processBlock above fall outside this
        // window.
        spent += std::chrono::steady_clock::now() - start;
    }

    const double seconds = std::chrono::duration<double>(spent).count();
    std::cout << "display timers and their repaints at x4: " << seconds * 1000.0 / ticks << " ms per 8 ms tick, "
              << 100.0 * seconds / (ticks * 0.008) << " % of one core\n";
    for (auto& part : parts)
        std::cout << "  " << std::chrono::duration<double>(part).count() * 1000.0 / ticks << " ms\n";
}
