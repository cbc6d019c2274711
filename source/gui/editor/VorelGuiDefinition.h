#pragma once

#include "core/ServiceContainer.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <functional>
#include <memory>

namespace gui::definitions
{
/** The main window: every control, the multi-band panel and the options panel, for the three
    editor sizes and the GUI states. */
class VorelGuiDefinition : public zel::components::GUIDefinitionBase
{
public:
    explicit VorelGuiDefinition(std::shared_ptr<containers::ServiceContainer> servicesToUse);
    ~VorelGuiDefinition() override;

    void buildLayout(std::shared_ptr<juce::Component> editor) override;
    void layoutBuilt(std::shared_ptr<juce::Component> editor) override;

    std::shared_ptr<containers::ServiceContainer> services;
    std::shared_ptr<juce::MouseListener> waveformMouseListener;
    std::shared_ptr<juce::MouseListener> multiBandMouseListener;
    std::function<void(bool)> setWaveformListenerActive;
    std::function<void(bool)> setMultiBandListenerActive;
};

/** The product manual, a local page in the shared data folder. */
juce::URL manualUrl();
} // namespace gui::definitions
