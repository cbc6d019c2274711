#include "core/VorelAudioProcessor.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/framework/GUIDefinitionBase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host opens and closes the window while audio keeps running: nothing may crash or leak, and
// every opening drains the queues the audio thread keeps filling.
TEST(EditorLifecycle, OpeningAndClosingAHundredTimesWhileAudioRunsAndIsAutomated)
{
    VorelAudioProcessor processor;
    vorel::test::prepare(processor, 44100.0, 256);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        juce::Random random(7);
        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(channel, i, random.nextFloat() * 0.5f - 0.25f);
            // The host automates a parameter from its audio thread at the same time.
            auto* parameter = processor.getParameters()[random.nextInt(processor.getParameters().size())];
            if (parameter->isAutomatable() && parameter->getName(32) != "Bypass")
                parameter->setValueNotifyingHost(random.nextFloat());
            processor.processBlock(buffer, midi);
            blocks.fetch_add(1);
        }
    });

    const char* const states[] = { "singleBand", "multiBand_0", "options" };
    for (int round = 0; round < 100; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        ASSERT_NE(editor, nullptr);
        auto& master = dynamic_cast<gui::definitions::GuiDefinitionMasterComponent&>(*editor);
        auto definition = master.getGuiDefinition();
        definition->guiState = states[round % 3];
        definition->apply();

        // What the message loop would run while the window is open.
        for (juce::Timer* timer : std::initializer_list<juce::Timer*> {
                 definition->getComponent<components::WaveformGraph>("waveformRenderer_waveform").get(),
                 definition->getComponent<components::SpectrumGraph>("vorelChain_Spectrum").get(),
                 definition->getComponent<zel::components::LevelMeter>("gainInput_LeftVolume").get() })
        {
            ASSERT_NE(timer, nullptr);
            timer->timerCallback();
        }
        editor->createComponentSnapshot(editor->getLocalBounds(), true, 0.25f);
        editor.reset();
        EXPECT_EQ(processor.getServices()->paramsService->getNumAttachments(), 0u);
    }

    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}
