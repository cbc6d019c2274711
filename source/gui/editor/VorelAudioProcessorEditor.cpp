#include "gui/editor/VorelAudioProcessorEditor.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/editor/VorelGuiDefinition.h"
#include "gui/layout/Layout.h"
#include "gui/options/Options.h"

#include <cmath>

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
    chosenSize = guiDefinition->editorSize;
    laidOut = true;
    showChosenSize();
    if (auto definition = std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(guiDefinition))
        definition->onEditorSizeChosen = [this](const std::string& size) {
            chosenSize = size;
            showChosenSize();
            guiDefinition->saveEditorSize(size);
        };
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

void VorelAudioProcessorEditor::resized()
{
    if (! laidOut || guiDefinition == nullptr || ! zel::components::keys::isEditorSize(guiDefinition->editorSize))
        return;
    const auto& r = gui::layout::mainWindow[0].bounds.at(guiDefinition->editorSize);
    if (getWidth() != r.width || getHeight() != r.height)
        setSize(r.width, r.height);
}

void VorelAudioProcessorEditor::setScaleFactor(float newScale)
{
    if (! std::isfinite(newScale) || newScale <= 0.0f)
        return;
    hostScale = newScale;
    showChosenSize();
}

float VorelAudioProcessorEditor::desktopScale() const
{
    // JUCE draws every window at its global scale times the scale of the screen the window is on
    // (before the window is on one: the main screen's).
    auto screen = 1.0;
    if (auto* peer = getPeer())
        screen = peer->getPlatformScaleFactor();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        screen = display->scale;
    return juce::Desktop::getInstance().getGlobalScaleFactor() * (float) screen;
}

void VorelAudioProcessorEditor::showChosenSize()
{
    if (guiDefinition == nullptr || ! zel::components::keys::isEditorSize(chosenSize))
        return;
    namespace layout = gui::layout;
    // The window is chosen x host scale large in the host's units, which JUCE draws at the
    // desktop scale: the pictures are best made for the product of the three. The transform
    // covers what the artwork's own size doesn't, in the host's units.
    const float inHostUnits = layout::scale.at(chosenSize) * hostScale;
    shownDesktopScale = desktopScale();
    const auto artwork = std::string(layout::artworkSizeFor(inHostUnits * shownDesktopScale));
    const float rest = inHostUnits / layout::scale.at(artwork);
    // The transform first: the new bounds then reach the wrapper with it, and it sizes the host's
    // window from both.
    setTransform(juce::approximatelyEqual(rest, 1.0f) ? juce::AffineTransform() : juce::AffineTransform::scale(rest));
    guiDefinition->editorSize = artwork;
    guiDefinition->apply();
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
    if (laidOut && ! juce::approximatelyEqual(desktopScale(), shownDesktopScale))
        showChosenSize();
    auto* top = getTopLevelComponent();
    if (top == keysFrom.getComponent())
        return;
    if (keysFrom != nullptr)
        keysFrom->removeKeyListener(&windowKeys);
    keysFrom = top != this ? top : nullptr;
    if (keysFrom != nullptr)
        keysFrom->addKeyListener(&windowKeys);
}
