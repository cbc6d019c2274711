#include "gui/editor/VorelAudioProcessorEditor.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/editor/VorelGuiDefinition.h"

VorelAudioProcessorEditor::VorelAudioProcessorEditor(VorelAudioProcessor& owner, PluginProcessorEvents* eventsToUse,
                                                     std::shared_ptr<managers::VorelChain> chainToUse,
                                                     std::shared_ptr<containers::ServiceContainer> servicesToUse)
    : juce::AudioProcessorEditor(owner), events(eventsToUse), chain(std::move(chainToUse)), services(std::move(servicesToUse))
{
    guiDefinition = std::make_shared<gui::definitions::VorelGuiDefinition>(services);

    // The definition holds the editor without owning it.
    std::shared_ptr<juce::Component> self(this, [](juce::Component*) {});
    guiDefinition->loadSettings();
    guiDefinition->buildLayout(self);
    guiDefinition->layoutBuilt(self);

    if (chain != nullptr && ! chain->guiAttached)
    {
        chain->attachGui(guiDefinition);
        chain->guiAttached = true;
    }

    guiDefinition->saveKeys();
}

VorelAudioProcessorEditor::~VorelAudioProcessorEditor()
{
    if (events != nullptr && guiDefinition != nullptr)
        events->setGuiState(guiDefinition->guiState);
    if (chain != nullptr)
        chain->detachGui();
    if (services != nullptr && services->paramsService != nullptr)
        services->paramsService->clearAttachments();
    // The look-and-feel objects belong to the definition.
    setLookAndFeel(nullptr);

    guiDefinition.reset();
    services.reset();
    chain.reset();
    image = {};
}

void VorelAudioProcessorEditor::paint(juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt(image, 0, 0);
}
