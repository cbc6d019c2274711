// The editor in a real window (under Xvfb): clicks, drags, wheel turns and keys go through the
// window's peer, as the window system delivers them, so JUCE's own focus, hit testing and wheel
// handling run as they do for a user.

#include "core/VorelAudioProcessor.h"
#include "gui/GuiTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/editor/VorelGuiDefinition.h"
#include "gui/multiband/MultiBand.h"
#include "gui/presets/PresetControls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace tg = vorel::test::gui;
using vorel::test::getParameter;
using vorel::test::setParameter;

using EditorWindow = tg::EditorInWindow;

/** The components of a tree, the root included. */
void collect(juce::Component& root, std::vector<juce::Component*>& found)
{
    // Walks the tree depth first, so each parent lands in `found` before its children; it appends
    // and never clears the vector.
    found.push_back(&root);
    for (auto* child : root.getChildren())
        collect(*child, found);
}
} // namespace

// After a click through the peer, none of these controls may hold the focus. Return, Space and Tab
// typed into the window must come back unhandled and leave the stored state unchanged.
TEST_F(EditorWindow, ClickedControlsKeepNoFocusAndLeaveKeysToTheHost)
{
    // Every id here must be registered in the editor's definition; get() records a failure for one
    // that is not.
    const char* const clicked[] = { "vorelChain_Bypass", "vorelChain_LimiterOrSoftClipper",
                                    "vorelAudioProcessorEditor_PresetRightButton", "dryWetNYCompression_DryWetValue",
                                    "vorelAudioProcessorEditor_UndoButton" };
    for (const char* id : clicked)
    {
        // Tags every failure inside the loop with the control's id.
        SCOPED_TRACE(id);
        auto control = get<juce::Component>(id);
        tg::peer::click(*control);
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

        // Return would press a focused button again; space is the host's play key.
        const auto before = stateText();
        // peer::key returns whether the window consumed the key; false means it was passed on.
        for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey, juce::KeyPress::tabKey })
            EXPECT_FALSE(tg::peer::key(*editor, juce::KeyPress(key))) << key << " is left to the host";
        EXPECT_EQ(stateText(), before);
    }

    // Nothing in the window can take the focus at all.
    std::vector<juce::Component*> all;
    // Covers the editor itself and every descendant, so a focusable component anywhere in the
    // window fails.
    collect(*editor, all);
    for (auto* component : all)
        EXPECT_FALSE(component->getWantsKeyboardFocus()) << component->getName() << " " << typeid(*component).name();
}

// The threshold slider lies on top of the waveform display. A wheel over that area must change the
// display's zoom and never the slider's value.
TEST_F(EditorWindow, WheelOverTheDisplayZoomsAndNeverMovesTheThreshold)
{
    auto threshold = get<components::ThresholdSlider>("vorelChain_Threshold");
    auto waveform = get<components::WaveformGraph>("waveformRenderer_waveform");
    // Without this overlap the wheel events below would not land on the slider, and the test would
    // prove nothing.
    ASSERT_TRUE(threshold->getScreenBounds().contains(waveform->getScreenBounds().getCentre()))
        << "the slider covers the display";
    // A known value, so any wheel step taken by the slider shows as a change from -6.
    setParameter(processor, "Threshold", -6.0f);
    const int span = waveform->visibleSpan;

    // The point is offset (40, 60) from the display's centre in display coordinates, then
    // converted into slider coordinates. The event is sent to the slider at a spot that also lies
    // over the display.
    const auto overDisplay = waveform->getLocalBounds().getCentre().toFloat() + juce::Point<float>(40.0f, 60.0f);
    const auto inSlider = threshold->getLocalPoint(waveform.get(), overDisplay);
    // A positive amount is wheel up and must shrink visibleSpan.
    tg::peer::wheel(*threshold, inSlider, 10);
    EXPECT_LT(waveform->visibleSpan, span) << "wheel up zooms in";
    // The input envelope follows the graph's span, so the two stay equal after each zoom.
    EXPECT_EQ(waveform->inputEnvelope->getVisibleSpan(), waveform->visibleSpan);
    EXPECT_FLOAT_EQ(getParameter(processor, "Threshold"), -6.0f);

    // Minus 20 outweighs the earlier plus 10, so the span must end wider than where the test
    // started.
    tg::peer::wheel(*threshold, inSlider, -20);
    EXPECT_GT(waveform->visibleSpan, span);
    EXPECT_FLOAT_EQ(getParameter(processor, "Threshold"), -6.0f);

    // Outside the display the wheel zooms nothing.
    const int zoomed = waveform->visibleSpan;
    // The point (10, 10) of the editor is taken as outside the display, so the span stays where
    // the last wheel left it.
    tg::peer::wheel(*editor, { 10.0f, 10.0f }, 3);
    EXPECT_EQ(waveform->visibleSpan, zoomed);
}

// One drag and one click make two undo steps. Both the Ctrl shortcuts and the buttons walk the
// same history, one whole gesture per step.
TEST_F(EditorWindow, UndoTakesBackOneDragAtATimeAndRedoBringsItBack)
{
    auto nyc = get<zel::components::BaseSlider>("dryWetNYCompression_DryWetValue");
    auto bypass = get<zel::components::BaseBool>("vorelChain_Bypass");
    auto label = get<juce::Label>("vorelAudioProcessorEditor_InformationLabel");
    auto undoButton = get<juce::Button>("vorelAudioProcessorEditor_UndoButton");
    auto redoButton = get<juce::Button>("vorelAudioProcessorEditor_RedoButton");
    const float start = getParameter(processor, "NYC");
    // Both buttons start disabled, so the history must be empty once the editor opens.
    EXPECT_FALSE(undoButton->isEnabled()) << "nothing to undo yet";
    EXPECT_FALSE(redoButton->isEnabled());
    const bool bypassStart = getParameter(processor, "Bypass") >= 0.5f;
    // Bypass is a float parameter, so it is read as on at 0.5 or more.
    const auto bypassIs = [&](bool on) { return (getParameter(processor, "Bypass") >= 0.5f) == on; };

    const auto centre = nyc->getLocalBounds().getCentre().toFloat();
    // A single 30 pixel upward drag is one gesture, however many mouse moves the peer sends for
    // it.
    tg::peer::drag(*nyc, centre, centre - juce::Point<float>(0.0f, 30.0f));
    const float dragged = getParameter(processor, "NYC");
    ASSERT_GT(dragged, start + 0.05f);
    // While dragged (and after) the information line reads the value.
    EXPECT_EQ(label->getText(), "NYC  " + nyc->getTextFromValue(nyc->getValue()));
    EXPECT_TRUE(undoButton->isEnabled());
    EXPECT_FALSE(redoButton->isEnabled());

    tg::peer::click(*bypass);
    ASSERT_TRUE(bypassIs(! bypassStart));

    // Keys first, then the buttons: each step takes back one whole gesture.
    EXPECT_TRUE(ctrl('z'));
    EXPECT_TRUE(bypassIs(bypassStart));
    EXPECT_NEAR(getParameter(processor, "NYC"), dragged, 1.0e-6f);
    // The second undo returns the whole drag to its start in one step, and the slider shows that
    // value too. The history is then empty, so undo is disabled and redo enabled.
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "NYC"), start, 1.0e-6f);
    EXPECT_NEAR(nyc->getValue(), start, 1.0e-6);
    EXPECT_FALSE(undoButton->isEnabled());
    EXPECT_TRUE(redoButton->isEnabled());

    // Ctrl+Shift+Z and Ctrl+Y both redo, each one gesture: first the drag, then the bypass click.
    EXPECT_TRUE(ctrl('z', true));
    EXPECT_NEAR(getParameter(processor, "NYC"), dragged, 1.0e-6f);
    EXPECT_TRUE(bypassIs(bypassStart));
    EXPECT_TRUE(ctrl('y'));
    EXPECT_TRUE(bypassIs(! bypassStart));

    // Two clicks on the undo button undo both gestures, just as the keys did.
    tg::peer::click(*undoButton);
    tg::peer::click(*undoButton);
    EXPECT_NEAR(getParameter(processor, "NYC"), start, 1.0e-6f);
    EXPECT_TRUE(bypassIs(bypassStart));
    tg::peer::click(*redoButton);
    EXPECT_NEAR(getParameter(processor, "NYC"), dragged, 1.0e-6f);
}

TEST_F(EditorWindow, UndoTakesBackAPresetLoadAsOneStep)
{
    auto next = get<juce::Component>("vorelAudioProcessorEditor_PresetRightButton");
    // Both values differ from what the next preset sets (Mix 1, Threshold 0), so the load visibly
    // changes both.
    setParameter(processor, "Mix", 0.3f);
    setParameter(processor, "Threshold", -12.0f);
    tg::peer::click(*next); // INIT restores every control
    ASSERT_FLOAT_EQ(getParameter(processor, "Mix"), 1.0f);
    ASSERT_FLOAT_EQ(getParameter(processor, "Threshold"), 0.0f);

    // A single undo brings back both parameters, so the whole preset load is recorded as one step.
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.3f, 1.0e-6f);
    EXPECT_NEAR(getParameter(processor, "Threshold"), -12.0f, 1.0e-5f);
}

TEST_F(EditorWindow, EveryControlHasATooltipThatTheWindowShows)
{
    // Each listed id is looked up; get() records a failure for an id that is missing, and the null
    // check lets the loop go on.
    for (const auto& tip : gui::definitions::controlTooltips())
    {
        auto control = get<juce::SettableTooltipClient>(tip.id);
        if (control != nullptr)
        {
            // startsWith, not equality, because some controls append a size note to the listed
            // text.
            EXPECT_TRUE(control->getTooltip().startsWith(tip.text)) << tip.id; // sizes may add a note
        }
    }

    // No control is left out: everything one can click, drag or choose has its text.
    std::vector<juce::Component*> all;
    collect(*editor, all);
    int tooltipWindows = 0;
    for (auto* component : all)
    {
        // Exactly one TooltipWindow must exist in the tree, since it is the component that shows
        // every tooltip.
        tooltipWindows += dynamic_cast<juce::TooltipWindow*>(component) != nullptr ? 1 : 0;
        // Button, Slider and ComboBox all derive from juce::SettableTooltipClient, so the
        // reference cast below holds for each control found.
        const bool isControl = dynamic_cast<juce::Button*>(component) != nullptr || dynamic_cast<juce::Slider*>(component) != nullptr
                               || dynamic_cast<juce::ComboBox*>(component) != nullptr;
        if (isControl)
        {
            EXPECT_TRUE(dynamic_cast<juce::SettableTooltipClient&>(*component).getTooltip().isNotEmpty())
                << typeid(*component).name() << " at " << component->getBounds().toString();
        }
    }
    EXPECT_EQ(tooltipWindows, 1);
}

TEST_F(EditorWindow, SavingWithoutAnExtensionListsAndSelectsThePreset)
{
    auto presets = processor.getServices()->presets;
    auto combo = get<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox");
    const auto user = presets->getUserFolder();
    ASSERT_TRUE(user.createDirectory());
    // An old file left by an earlier run is removed, so the save below creates the file afresh.
    const auto file = user.getChildFile("My Mix.qn");
    file.deleteFile();

    setParameter(processor, "Air", 0.6f);
    // The chosen path has no extension; the save must add ".qn" and must not create a file under
    // the bare name.
    presets->saveToChosenFile(user.getChildFile("My Mix")); // what a Linux dialog returns
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(user.getChildFile("My Mix").exists());
    // The combo box, the current path and the proposed name all refer to the file just written.
    EXPECT_EQ(combo->getText(), "My Mix"); // as saved
    EXPECT_EQ(presets->getCurrentPath(), file.getFullPathName());
    EXPECT_EQ(presets->proposedName(), "My Mix");
    file.deleteFile();
}

TEST_F(EditorWindow, ReplacingAPresetAsksFirstAndCancelKeepsTheFile)
{
    auto presets = processor.getServices()->presets;
    auto combo = get<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox");
    const auto user = presets->getUserFolder();
    ASSERT_TRUE(user.createDirectory());
    const auto file = user.getChildFile("Drum Bus.qn");
    setParameter(processor, "Air", 0.2f);
    // Writes 0.2 into the preset; the test later checks that this value survives a cancelled
    // overwrite.
    presets->saveToChosenFile(file);
    ASSERT_TRUE(file.existsAsFile());
    // Reads the file into a separate processor, so checking the file never touches the processor
    // under test.
    const auto airIn = [&] {
        VorelAudioProcessor other;
        other.getServices()->paramsService->loadStateFromFile(file.getFullPathName());
        return getParameter(other, "Air");
    };

    // The currently modal component, cast to an alert; null when nothing is modal or the modal
    // component is of another kind.
    const auto question = [] { return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent()); };
    setParameter(processor, "Air", 0.9f);

    // Escape keeps the file as it was.
    presets->saveToChosenFile(user.getChildFile("Drum Bus"));
    // The bare name resolves to the existing "Drum Bus.qn", so the save must open a question
    // instead of writing.
    auto* box = question();
    ASSERT_NE(box, nullptr) << "saving over an existing preset asks";
    EXPECT_TRUE(box->getDescription().contains("Drum Bus"));
    // The write waits for the answer, so the file still holds 0.2 while the question is open.
    EXPECT_NEAR(airIn(), 0.2f, 1.0e-4f) << "nothing is written while the question is open";
    // Escape goes to the alert through its peer; delivering pending messages lets the dismissal
    // run before the checks.
    tg::peer::key(*box, juce::KeyPress(juce::KeyPress::escapeKey));
    tg::deliverPendingMessages();
    EXPECT_EQ(question(), nullptr);
    EXPECT_NEAR(airIn(), 0.2f, 1.0e-4f);

    // "Replace" writes it and selects it.
    presets->saveToChosenFile(file);
    box = question();
    ASSERT_NE(box, nullptr);
    // The Replace button is found among the alert's children by its text.
    juce::Button* replace = nullptr;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == "Replace")
            replace = button;
    ASSERT_NE(replace, nullptr);
    tg::peer::click(*replace);
    tg::deliverPendingMessages();
    EXPECT_EQ(question(), nullptr);
    // After Replace, the file holds the processor's 0.9 and the preset becomes the selected one.
    EXPECT_NEAR(airIn(), 0.9f, 1.0e-4f);
    EXPECT_EQ(combo->getText(), "Drum Bus");
    file.deleteFile();
}
