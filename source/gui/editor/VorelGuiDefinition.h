#pragma once

#include "core/ServiceContainer.h"
#include "gui/controls/BaseSlider.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace gui::definitions
{
class InformationLabelListener;
class HistoryButtons;

/** The main window: every control, the multi-band panel and the options panel, for the three
    editor sizes and the GUI states. */
class VorelGuiDefinition : public zel::components::GUIDefinitionBase
{
public:
    explicit VorelGuiDefinition(std::shared_ptr<containers::ServiceContainer> servicesToUse);
    ~VorelGuiDefinition() override;

    void buildLayout(std::shared_ptr<juce::Component> editor) override;
    void layoutBuilt(std::shared_ptr<juce::Component> editor) override;

    /** Takes back the last change of the settings: one drag, one click or one preset load. */
    void undo();
    /** Makes the change taken back last again. */
    void redo();
    /** Brings parameter values that have not reached the state tree yet into it, and so into
        the undo step that is open (the gesture they belong to). */
    void settleHistory();

    /** Gives the bound knobs and sliders their units, value bubbles and right-click menus. Called
        once the chain has bound the controls to their parameters (which gives them the
        parameters' own texts first). */
    void controlsBound(juce::AudioProcessorEditor& editor);

    /** The menu a right-click on a knob or slider opens: "Type a value...", "Reset", and the
        host's own items for the control's parameter where the host offers them. */
    juce::PopupMenu controlMenu(zel::components::ControlSlider& slider);
    /** Opens the field in which a value is typed for `slider`, over the control. */
    void typeValue(zel::components::ControlSlider& slider);
    std::shared_ptr<juce::TextEditor> valueEntry;

    /** Hands the size the user picked to `onEditorSizeChosen` (the editor, which draws it at the
        host's scale) when set, else takes it as it is. */
    void chooseEditorSize(const std::string& size) override;
    std::function<void(const std::string&)> onEditorSizeChosen;

    std::shared_ptr<containers::ServiceContainer> services;
    std::shared_ptr<juce::MouseListener> waveformMouseListener;
    std::shared_ptr<juce::MouseListener> multiBandMouseListener;
    std::function<void(bool)> setWaveformListenerActive;
    std::function<void(bool)> setMultiBandListenerActive;
    std::shared_ptr<InformationLabelListener> informationListener;
    std::shared_ptr<HistoryButtons> historyButtons;

private:
    juce::AudioProcessorEditor* processorEditor = nullptr;
    juce::Component::SafePointer<zel::components::ControlSlider> entrySlider;
};

/** The unit each knob and slider shows its value in and reads a typed one in, by component id. */
zel::components::ValueText valueTextFor(const std::string& id);

/** Enables the undo and redo buttons only while there is something to undo or redo, and dims
    them otherwise. */
class HistoryButtons : public juce::ChangeListener
{
public:
    HistoryButtons(std::shared_ptr<juce::UndoManager> history, std::shared_ptr<juce::Button> undo,
                   std::shared_ptr<juce::Button> redo);
    ~HistoryButtons() override;

    void changeListenerCallback(juce::ChangeBroadcaster*) override { refresh(); }
    void refresh();

private:
    std::shared_ptr<juce::UndoManager> history;
    std::shared_ptr<juce::Button> undoButton, redoButton;
};

/** Shows the name and value of the control under the mouse in the information label, so that
    knobs without a value popup can be read too. */
class InformationLabelListener : public juce::MouseListener, public juce::Slider::Listener
{
public:
    explicit InformationLabelListener(std::shared_ptr<juce::Label> labelToUse) : label(std::move(labelToUse)) {}
    ~InformationLabelListener() override;

    /** Shows `name` and the slider's value while the mouse is over `slider`. */
    void watch(juce::Slider& slider, juce::String name);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Keeps the line up to date while the shown control's value changes in any way (undo, redo,
        automation, a typed value). */
    void sliderValueChanged(juce::Slider*) override;

    /** The text shown for a slider, empty for anything not watched. */
    juce::String textFor(const juce::Component* component) const;

private:
    void show(const juce::MouseEvent&);

    std::shared_ptr<juce::Label> label;
    std::vector<std::pair<juce::Component::SafePointer<juce::Slider>, juce::String>> watched;
    juce::Component::SafePointer<juce::Component> shown;
};

/** The product manual, a local page in the shared data folder. */
juce::URL manualUrl();

/** The short help each control shows when the mouse rests on it, by component id. */
struct Tooltip
{
    const char* id;
    const char* text;
};
const std::vector<Tooltip>& controlTooltips();
} // namespace gui::definitions
