#pragma once

#include "core/ServiceContainer.h"
#include "gui/framework/CustomImage.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace gui::definitions
{
/** The options panel: interface size, preset folder, rescan, version and the web-site link. */
class OptionsGuiDefinition : public zel::components::GUIDefinitionBase
{
public:
    explicit OptionsGuiDefinition(std::shared_ptr<containers::ServiceContainer> servicesToUse);
    ~OptionsGuiDefinition() override;

    void buildLayout(std::shared_ptr<juce::Component> owner) override;
    void layoutBuilt(std::shared_ptr<juce::Component> owner) override;

    /** Shows `current` as the chosen size and marks the sizes for which `fits` is false (dimmed,
        disabled, with a note in the tooltip). */
    void showSizes(const std::string& current, const std::function<bool(const std::string&)>& fits);

    std::shared_ptr<containers::ServiceContainer> services;

private:
    /** Binds the oversampling buttons (one of four) and the true-peak switch to their parameters. */
    void bindProcessingOptions();

    std::unique_ptr<juce::ParameterAttachment> oversamplingAttachment;
    std::unique_ptr<juce::ParameterAttachment> truePeakAttachment;
};
} // namespace gui::definitions

namespace components
{
class Options : public juce::Component,
                public zel::components::CustomImage,
                public zel::components::GUIDefinitionBaseComponent<gui::definitions::OptionsGuiDefinition>
{
public:
    explicit Options(std::shared_ptr<containers::ServiceContainer> services);

    void paint(juce::Graphics&) override;
    std::shared_ptr<gui::definitions::OptionsGuiDefinition> getGuiDefinition() override { return definition; }

    std::shared_ptr<gui::definitions::OptionsGuiDefinition> definition;
};

/** The "About" section of the manual installed with the plug-in, opened by the options panel's
    maker link (the product makes no network calls, so the link stays local). */
juce::URL aboutPageUrl();
} // namespace components
