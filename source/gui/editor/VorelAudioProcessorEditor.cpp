#include "gui/editor/VorelAudioProcessorEditor.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/editor/VorelGuiDefinition.h"
#include "gui/layout/Layout.h"
#include "gui/options/Options.h"

namespace
{
/** Takes keyboard focus away from every control of the window, for good: a click must not
    leave a button that Return or Space would press again, and keys the editor doesn't use
    (space for play, ...) must go on to the host. */
void keepKeyboardFocusAway(juce::Component& component)
{
    component.setWantsKeyboardFocus(false);
    component.setMouseClickGrabsKeyboardFocus(false);
    for (auto* child : component.getChildren())
        keepKeyboardFocusAway(*child);
}
/** The part of the main screen free for windows, empty when no display is known. */
juce::Rectangle<int> freeScreenArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}
} // namespace

VorelAudioProcessorEditor::VorelAudioProcessorEditor(VorelAudioProcessor& owner, PluginProcessorEvents* eventsToUse,
                                                     std::shared_ptr<managers::VorelChain> chainToUse,
                                                     std::shared_ptr<containers::ServiceContainer> servicesToUse)
    : juce::AudioProcessorEditor(owner), events(eventsToUse), chain(std::move(chainToUse)), services(std::move(servicesToUse))
{
    guiDefinition = std::make_shared<gui::definitions::VorelGuiDefinition>(services);

    // The definition holds the editor without owning it.
    std::shared_ptr<juce::Component> self(this, [](juce::Component*) {});
    guiDefinition->loadSettings();

    // A stored size larger than the screen opens at the largest size that fits, without
    // changing the stored choice: on a larger screen the window opens at that size again.
    const auto stored = guiDefinition->editorSize;
    const auto area = freeScreenArea();
    const auto fits = [area](const std::string& size) {
        const auto& r = gui::layout::mainWindow[0].bounds.at(size);
        return area.isEmpty() || (r.width <= area.getWidth() && r.height <= area.getHeight());
    };
    if (! area.isEmpty())
        guiDefinition->editorSize = std::string(gui::layout::editorSizeThatFits(stored, area.getWidth(), area.getHeight()));

    guiDefinition->buildLayout(self);
    guiDefinition->layoutBuilt(self);

    if (chain != nullptr && ! chain->guiAttached)
    {
        chain->attachGui(guiDefinition);
        chain->guiAttached = true;
    }

    if (auto options = guiDefinition->getComponent<components::Options>("vorelAudioProcessorEditor_Options"))
        options->getGuiDefinition()->showSizes(guiDefinition->editorSize, fits);
    guiDefinition->saveKeys(guiDefinition->editorSize == stored);
    keepKeyboardFocusAway(*this);
    addMouseListener(&gestureEnds, true);
}

VorelAudioProcessorEditor::~VorelAudioProcessorEditor()
{
    removeMouseListener(&gestureEnds);
    if (keysFrom != nullptr)
        keysFrom->removeKeyListener(&windowKeys);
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

void VorelAudioProcessorEditor::settleHistory()
{
    if (auto definition = std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(guiDefinition))
        definition->settleHistory();
}

bool VorelAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    auto definition = std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(guiDefinition);
    const auto mods = key.getModifiers();
    if (definition == nullptr || ! mods.isCommandDown() || mods.isAltDown())
        return false;

    const int code = key.getKeyCode();
    const auto letter = code > 0 && code < 256 ? juce::CharacterFunctions::toLowerCase((juce::juce_wchar) code) : 0;
    if (letter == 'z' && ! mods.isShiftDown())
    {
        definition->undo();
        return true;
    }
    if ((letter == 'z' && mods.isShiftDown()) || (letter == 'y' && ! mods.isShiftDown()))
    {
        definition->redo();
        return true;
    }
    return false;
}

void VorelAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    auto* top = getTopLevelComponent();
    if (top == keysFrom.getComponent())
        return;
    if (keysFrom != nullptr)
        keysFrom->removeKeyListener(&windowKeys);
    keysFrom = top != this ? top : nullptr;
    if (keysFrom != nullptr)
        keysFrom->addKeyListener(&windowKeys);
}
