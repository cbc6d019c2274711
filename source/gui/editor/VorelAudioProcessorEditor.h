#pragma once

#include "core/PluginEvents.h"
#include "core/ServiceContainer.h"
#include "gui/framework/CustomImage.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VorelAudioProcessor;

namespace managers
{
class VorelChain;
}

/** The plug-in window. All placement comes from its screen definition; the chain binds the
    controls to the parameters while the window is open. */
class VorelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public zel::components::CustomImage,
                                  public PluginEditorEvents,
                                  public gui::definitions::GuiDefinitionMasterComponent
{
public:
    VorelAudioProcessorEditor(VorelAudioProcessor& processor, PluginProcessorEvents* events,
                              std::shared_ptr<managers::VorelChain> chain,
                              std::shared_ptr<containers::ServiceContainer> services);
    ~VorelAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override {}
    void imageChanged() override {}
    void guiDefinitionBuilt() override {}
    std::shared_ptr<zel::components::GUIDefinitionBase> getGuiDefinition() override { return guiDefinition; }

private:
    PluginProcessorEvents* events;
    std::shared_ptr<managers::VorelChain> chain;
    std::shared_ptr<containers::ServiceContainer> services;
    std::shared_ptr<zel::components::GUIDefinitionBase> guiDefinition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VorelAudioProcessorEditor)
};
