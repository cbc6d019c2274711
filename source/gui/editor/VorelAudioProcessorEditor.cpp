#include "gui/editor/VorelAudioProcessorEditor.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/controls/CompareButtons.h"
#include "gui/displays/MeterReadouts.h"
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
    if (! area.isEmpty())
        guiDefinition->editorSize = std::string(gui::layout::editorSizeThatFits(stored, area.getWidth(), area.getHeight()));

    guiDefinition->buildLayout(self);
    guiDefinition->layoutBuilt(self);

    if (chain != nullptr && ! chain->guiAttached)
    {
        chain->attachGui(guiDefinition);
        chain->guiAttached = true;
    }
    if (auto definition = std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(guiDefinition))
        definition->controlsBound(*this);
    if (auto button = guiDefinition->getComponent<zel::components::LevelMatchButton>("vorelAudioProcessorEditor_LevelMatchButton"))
        button->levelMatch = &owner.getLevelMatch();
    // With "True Peak" on, the output's number is its true peak.
    if (auto readout = guiDefinition->getComponent<zel::components::PeakReadout>("gainOutput_PeakReadout"))
    {
        auto samplePeak = readout->takePeak;
        readout->takePeak = [&owner, samplePeak] {
            const float sample = samplePeak ? samplePeak() : 0.0f;
            return owner.isTruePeakOn() ? owner.getOutputTruePeak().getReadOut().take() : sample;
        };
        readout->unit = [&owner] { return juce::String(owner.isTruePeakOn() ? "dBTP" : ""); };
    }

    if (auto options = guiDefinition->getComponent<components::Options>("vorelAudioProcessorEditor_Options"))
        options->getGuiDefinition()->showSizes(guiDefinition->editorSize, [this](const std::string& size) { return fitsScreen(size); });
    guiDefinition->saveKeys(guiDefinition->editorSize == stored);
    chosenSize = guiDefinition->editorSize;
    laidOut = true;
    showChosenSize();
    if (auto definition = std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(guiDefinition))
        definition->onEditorSizeChosen = [this](const std::string& size) {
            chosenSize = size;
            showChosenSize();
            guiDefinition->saveEditorSize(size);
            fitToScreen();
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

juce::String VorelAudioProcessorEditor::Tooltips::getTipFor(juce::Component& component)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*>(&component))
        return client->getTooltip();
    return {};
}

juce::Point<int> VorelAudioProcessorEditor::windowChrome() const
{
    auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    if (window == nullptr)
        return {};
    auto border = window->getContentComponentBorder();
    if (auto* peer = window->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            border = border.addedTo(*frame);
    // The standalone app's notice ("Audio input is muted...") may appear at any time above the
    // editor: room for it is kept.
    const int notice = juce::JUCEApplicationBase::isStandaloneApp() ? 30 : 0;
    return { border.getLeftAndRight(), border.getTopAndBottom() + notice };
}

bool VorelAudioProcessorEditor::fitsScreen(const std::string& size) const
{
    const auto area = freeScreenArea();
    if (area.isEmpty() || ! zel::components::keys::isEditorSize(size))
        return true;
    const auto chrome = windowChrome();
    const auto& r = gui::layout::mainWindow[0].bounds.at(size);
    return r.width + chrome.x <= area.getWidth() && r.height + chrome.y <= area.getHeight();
}

void VorelAudioProcessorEditor::fitToScreen()
{
    if (! laidOut || guiDefinition == nullptr)
        return;
    // In a host's window the size was fitted to the screen when the editor opened; the standalone
    // app's window adds its chrome, which is known only now.
    auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    const auto area = freeScreenArea();
    if (window != nullptr && ! area.isEmpty() && ! fitsScreen(chosenSize))
    {
        const auto chrome = windowChrome();
        chosenSize = std::string(gui::layout::editorSizeThatFits(chosenSize, area.getWidth() - chrome.x, area.getHeight() - chrome.y));
        showChosenSize();
    }
    if (auto options = guiDefinition->getComponent<components::Options>("vorelAudioProcessorEditor_Options"))
        options->getGuiDefinition()->showSizes(chosenSize, [this](const std::string& size) { return fitsScreen(size); });

    // The standalone app's window grows downwards and to the right when the editor does; keep
    // all of it on the screen it is on.
    if (window != nullptr && window->isOnDesktop())
        if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window->getScreenBounds()))
        {
            const auto bounds = window->getBounds();
            const auto kept = bounds.constrainedWithin(display->userArea);
            if (kept != bounds)
                window->setBounds(kept);
        }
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
    fitToScreen();
}
