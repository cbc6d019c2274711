// The knobs and sliders of the editor in a real window (under Xvfb), driven through the window's
// peer: fine drags, wheel bursts, typed values, readouts, the threshold line and the standalone
// app's window around the editor.

#include "gui/editor/EditorTestSupport.h"
#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/controls/CompareButtons.h"
#include "gui/displays/MeterReadouts.h"
#include "gui/editor/VorelAudioProcessorEditor.h"
#include "gui/layout/Layout.h"
#include "gui/listeners/Attachments.h"
#include "gui/multiband/MultiBand.h"
#include "gui/presets/PresetControls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
namespace tg = vorel::test::gui;
using vorel::test::getParameter;
using vorel::test::setParameter;
using zel::components::ControlSlider;

// Test fixture built on the windowed-editor fixture. It adds a typed view of the definition, a way
// to switch the GUI state, and the typing path through a control's menu.
struct EditorControls : tg::EditorInWindow
{
    std::shared_ptr<gui::definitions::VorelGuiDefinition> vorelDefinition() const
    {
        // Returns null if the definition is not a VorelGuiDefinition; the helpers below
        // dereference the result directly, so they rely on it being one.
        return std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(definition());
    }

    void showState(const char* state)
    {
        // The new state takes effect only through apply(), which runs next; tests call this before
        // checking that a control is showing.
        definition()->guiState = state;
        definition()->apply();
    }

    /** Picks "Type a value..." from the control's menu and types `text` into the field; true
        when the field closed (the value was taken). */
    bool typeInto(ControlSlider& slider, const juce::String& text)
    {
        // The menu is built directly instead of being opened by a click, and the matching item's
        // action is run. Items that have no action are passed over.
        auto menu = vorelDefinition()->controlMenu(slider);
        bool picked = false;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text.startsWith("Type a value") && it.getItem().action)
            {
                it.getItem().action();
                picked = true;
                break;
            }
        // A missing item fails the test but does not stop it; the checks below then return false.
        EXPECT_TRUE(picked);
        auto entry = vorelDefinition()->valueEntry;
        // No field, or a field that did not open, counts as the value not being taken.
        if (entry == nullptr || ! entry->isVisible())
            return false;
        EXPECT_TRUE(entry->hasKeyboardFocus(false)) << "the field takes the keys while it is open";
        // Setting the text sends no change message, so nothing is applied until Return arrives
        // through the window.
        entry->setText(text, false);
        tg::peer::key(*editor, juce::KeyPress(juce::KeyPress::returnKey));
        tg::deliverPendingMessages(); // the field hands on Return as a message
        // A field still showing after Return means the text was rejected; the tests rely on this
        // for text that is no value.
        return ! entry->isVisible();
    }
};

/** Where a drag on a control starts, and which way moves its value up. */
struct DragPath
{
    // from is in the slider's own coordinates; up is a unit step in the direction that raises the
    // value.
    juce::Point<float> from, up;
};

// Picks where a drag starts. A threshold slider starts on its line, at the y of its current value,
// and moves up. A two-value slider starts on its low thumb and moves right. Any other slider
// starts at its centre and moves up.
DragPath dragPathFor(juce::Slider& slider)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    // Checked first because a drag on the threshold must begin on its line; the threshold test
    // shows a drag that starts away from the line changes nothing.
    if (auto* threshold = dynamic_cast<components::ThresholdSlider*>(&slider))
        return { { centre.x, threshold->yForDecibels(threshold->getValue()) }, { 0.0f, -1.0f } };
    if (slider.isTwoValue())
        return { { (float) slider.getPositionOfValue(slider.getMinValue()), centre.y }, { 1.0f, 0.0f } };
    return { centre, { 0.0f, -1.0f } };
}

double positionOf(juce::Slider& slider)
{
    // A proportion of the slider's length (0 to 1) rather than a value, so moves can be compared
    // across controls with different ranges and skews. For two-value sliders it follows the low
    // thumb, the same thumb dragPathFor grabs.
    return slider.valueToProportionOfLength(slider.isTwoValue() ? slider.getMinValue() : slider.getValue());
}
} // namespace

TEST_F(EditorControls, EveryKnobAndSliderDragsFineWithShiftAndWithNoOtherKey)
{
    struct Case
    {
        const char* state;
        const char* id;
    };
    // Each control is shown in the GUI state where it is visible; the last two exist only in the
    // multi-band state.
    const Case cases[] = { { "singleBand", "gainInput_Gain" },
                           { "singleBand", "gainOutput_Gain" },
                           { "singleBand", "dryWetNYCompression_DryWetValue" },
                           { "singleBand", "air_Presence" },
                           { "singleBand", "air_air" },
                           { "singleBand", "dryWetGlobal_DryWetValue" },
                           { "singleBand", "transientShaperSingle_Attack" },
                           { "singleBand", "transientShaperSingle_Tail" },
                           { "singleBand", "vorelChain_Threshold" },
                           { "multiBand_1", "transientShaper2_Attack" },
                           { "multiBand_1", "vorelChain_Frequency" } };
    // Indexed 0, 1, 2 in the same order as moved[] and the checks after the loop.
    const std::pair<const char*, juce::ModifierKeys> keys[] = { { "no key", {} },
                                                                { "Shift", juce::ModifierKeys::shiftModifier },
                                                                { "Ctrl", juce::ModifierKeys::ctrlModifier } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        showState(c.state);
        auto slider = get<juce::Slider>(c.id);
        ASSERT_TRUE(slider->isShowing());
        // How far each drag moved the control, as a share of its length, for no key, Shift and
        // Ctrl in that order.
        double moved[3] = {};
        for (int k = 0; k < 3; ++k)
        {
            // From the middle of the range, 40 pixels the way that raises the value.
            if (slider->isTwoValue())
                slider->setMinValue(slider->proportionOfLengthToValue(0.3), juce::sendNotificationSync);
            else
                slider->setValue(slider->proportionOfLengthToValue(0.5), juce::sendNotificationSync);
            // Taken after the reset above, because the threshold's start point depends on its
            // current value.
            const auto path = dragPathFor(*slider);
            const double before = positionOf(*slider);
            // The same 40-pixel drag each time, so only the modifier differs between the three
            // runs.
            tg::peer::drag(*slider, path.from, path.from + path.up * 40.0f, keys[k].second);
            moved[k] = positionOf(*slider) - before;
        }
        // A plain drag must move the control by more than 2 % of its length.
        EXPECT_GT(moved[0], 0.02) << "a plain drag moves the control";
        // A tenth, give or take the parameter's steps (MIX and NYC move in hundredths).
        EXPECT_NEAR(moved[1] / moved[0], ControlSlider::fineDragRatio, 0.035) << "Shift moves it a tenth as far";
        EXPECT_NEAR(moved[2], moved[0], 1.0e-6) << "Ctrl changes nothing";
    }
}

TEST_F(EditorControls, ReadoutsShowTheValueInItsUnit)
{
    struct Case
    {
        const char* id;
        const char* parameter;
        float value;
        const char* text;
    };
    // Each case gives a parameter value and the exact text the control must show. -40 dB on the
    // input gain shows as -inf dB.
    const Case cases[] = {
        { "gainInput_Gain", "Input Gain", -6.0f, "-6.0 dB" },
        { "gainInput_Gain", "Input Gain", -40.0f, "-inf dB" },
        { "gainOutput_Gain", "Output Gain", 2.5f, "+2.5 dB" },
        { "dryWetGlobal_DryWetValue", "Mix", 0.4f, "40 %" },
        { "dryWetNYCompression_DryWetValue", "NYC", 0.25f, "25 %" },
        { "air_Presence", "Presence", 1.0f, "+12.0 dB" },
        { "air_air", "Air", 0.0f, "0.0 dB" },
        { "air_air", "Air", 0.5f, "+8.0 dB" },
        { "transientShaperSingle_Attack", "Transient SB", 0.4f, "+40 %" },
        { "transientShaperSingle_Tail", "Length SB", -0.25f, "-25 %" },
        { "vorelChain_Threshold", "Threshold", -6.0f, "-6.0 dB" },
    };
    auto label = get<juce::Label>("vorelAudioProcessorEditor_InformationLabel");
    // Remembers the previous case's control, so a repeat of the same control can be recognised on
    // the next pass.
    juce::String lastId;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        setParameter(processor, c.parameter, c.value);
        auto slider = get<juce::Slider>(c.id);
        const bool sameControl = lastId == c.id; // JUCE shows no bubble again within 250 ms
        lastId = c.id;
        // The text is checked straight from the slider first, before any hover, so a failure here
        // points at the formatting rather than the bubble.
        EXPECT_EQ(slider->getTextFromValue(slider->getValue()), c.text);

        // Hovering: the bubble beside the control (the threshold's label is on its line) and the
        // information line.
        const auto at = dragPathFor(*slider).from;
        // JUCE asks the X server where the pointer really is before it shows a bubble on hover.
        juce::Desktop::setMousePosition(slider->localPointToGlobal(at).roundToInt());
        // A mouse event with no buttons held, which the slider takes as a hover.
        tg::peer::mouse(*slider, at, {});
        tg::deliverPendingMessages();
        // The threshold is left out because its label sits on its line. A repeated control is left
        // out because JUCE would not show the bubble again so soon.
        if (dynamic_cast<components::ThresholdSlider*>(slider.get()) == nullptr && ! sameControl)
        {
            // On a loaded machine the X server may not have moved the pointer yet when the hover
            // arrives: hover again until it has (at most a second).
            for (int tries = 0; tries < 100 && slider->getCurrentPopupDisplay() == nullptr; ++tries)
            {
                juce::Thread::sleep(10);
                juce::Desktop::setMousePosition(slider->localPointToGlobal(at).roundToInt());
                tg::peer::mouse(*slider, at, {});
                tg::deliverPendingMessages();
            }
            auto* bubble = slider->getCurrentPopupDisplay();
            ASSERT_NE(bubble, nullptr);
            // All of it in the window (JUCE keeps the bubble 15 px from the control, inside its bounds).
            const auto body = editor->getLocalArea(bubble->getParentComponent(), bubble->getBounds().reduced(0, 15));
            EXPECT_TRUE(editor->getLocalBounds().contains(body)) << body.toString();
        }
        // The information line may carry a prefix, such as the parameter's name, so only its
        // ending is compared.
        EXPECT_TRUE(label->getText().endsWith(c.text)) << label->getText();
        // Moving the pointer to the editor's corner ends the hover, so the next case starts
        // without a bubble.
        tg::peer::mouse(*editor, { 2.0f, 2.0f }, {});
    }

    // The host reads Presence and Air in dB too.
    auto* presence = processor.getServices()->paramsService->getValueTreeState()->getParameter("Presence");
    // The expected values fit value = (10^(dB/20) − 1) / 3. A value of 0.5 gives a gain of 2.5,
    // and 20·log10 2.5 ≈ 7.96 reads as +8.0 dB. A value of 1.0 gives about +12 dB.
    EXPECT_EQ(presence->getText(presence->convertTo0to1(0.5f), 0), "+8.0 dB");
    // Parsing works the other way: +6 dB is a gain of 10^0.3 ≈ 1.995, so the value is (1.995 − 1)
    // / 3 ≈ 0.332.
    EXPECT_NEAR(presence->convertFrom0to1(presence->getValueForText("+6 dB")), (std::pow(10.0f, 0.3f) - 1.0f) / 3.0f, 1.0e-4f);
}

TEST_F(EditorControls, RightClickOffersTypingAValueInItsUnitAndAReset)
{
    struct Case
    {
        const char* id;
        const char* parameter;
        const char* typed;
        float expected;
    };
    // The typed text may leave out its unit ("+2.5", "25") or write it without a space ("-25%"). A
    // bare 25 on NYC means 25 % and gives 0.25. The last case is clamped to the top of the output
    // gain's range.
    const Case cases[] = {
        { "gainInput_Gain", "Input Gain", "-3 dB", -3.0f },
        { "gainOutput_Gain", "Output Gain", "+2.5", 2.5f },
        { "dryWetGlobal_DryWetValue", "Mix", "40 %", 0.4f },
        { "dryWetNYCompression_DryWetValue", "NYC", "25", 0.25f },
        { "air_Presence", "Presence", "6 dB", (std::pow(10.0f, 0.3f) - 1.0f) / 3.0f },
        { "transientShaperSingle_Attack", "Transient SB", "+40 %", 0.4f },
        { "transientShaperSingle_Tail", "Length SB", "-25%", -0.25f },
        { "vorelChain_Threshold", "Threshold", "-12 dB", -12.0f },
        { "gainOutput_Gain", "Output Gain", "99 dB", 15.0f }, // limited to the range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + c.typed);
        auto slider = get<ControlSlider>(c.id);

        // A right-click through the window opens the menu and moves nothing.
        const auto before = getParameter(processor, c.parameter);
        const auto at = dragPathFor(*slider).from;
        // A hover, then an event with the right button held, then one with no button, all at the
        // control's drag start point.
        tg::peer::mouse(*slider, at, {});
        tg::peer::mouse(*slider, at, juce::ModifierKeys::rightButtonModifier);
        tg::peer::mouse(*slider, at, {});
        // dismissAllActiveMenus returns true only if it closed a menu, which proves the
        // right-click opened one.
        EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu was open";
        EXPECT_EQ(getParameter(processor, c.parameter), before);

        // ASSERT rather than EXPECT: if the field did not take the value, the undo check that
        // follows would be meaningless.
        ASSERT_TRUE(typeInto(*slider, c.typed));
        EXPECT_NEAR(getParameter(processor, c.parameter), c.expected, 1.0e-4f);

        // One undo step takes it back.
        EXPECT_TRUE(ctrl('z'));
        EXPECT_NEAR(getParameter(processor, c.parameter), before, 1.0e-4f);
    }

    // Text that is no value keeps the field open and changes nothing; Escape closes it.
    auto mix = get<ControlSlider>("dryWetGlobal_DryWetValue");
    const auto mixBefore = getParameter(processor, "Mix");
    // Neither text is taken, so each call returns false with the field left open; "40 Hz" fails
    // only because of its unit.
    EXPECT_FALSE(typeInto(*mix, "loud"));
    EXPECT_FALSE(typeInto(*mix, "40 Hz")) << "a unit the control does not have";
    EXPECT_EQ(getParameter(processor, "Mix"), mixBefore);
    // Escape closes the field without applying anything. Afterwards no component keeps the
    // keyboard focus.
    tg::peer::key(*editor, juce::KeyPress(juce::KeyPress::escapeKey));
    tg::deliverPendingMessages();
    EXPECT_FALSE(vorelDefinition()->valueEntry->isVisible());
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // Reset returns to the default as one step.
    setParameter(processor, "Mix", 0.3f);
    // Settling the history here records the 0.3 before Reset, so the undo at the end returns to
    // 0.3 and not to an earlier value.
    vorelDefinition()->settleHistory();
    auto menu = vorelDefinition()->controlMenu(*mix);
    // Opened directly (as the standalone app does), the editor has no host context: our two
    // items and nothing else. The host test checks a VST3 host's menu is asked for.
    EXPECT_EQ(editor->getHostContext(), nullptr);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.add(it.getItem().text);
    // Built from UTF-8 because the first item ends in an ellipsis character rather than three
    // dots.
    EXPECT_EQ(texts.joinIntoString("|"), juce::String::fromUTF8("Type a value\u2026|Reset"));
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == "Reset")
            it.getItem().action();
    // Mix's default is 1.0, which is the value Reset restores.
    EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 1.0f);
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.3f, 1.0e-6f);
}

TEST_F(EditorControls, RightClickOnACrossoverTypesIntoTheNearerOne)
{
    showState("multiBand_1");
    auto crossovers = get<components::FrequencySlider>("vorelChain_Frequency");
    // Right-clicks at the x of a given frequency and halfway down the slider. The typed value then
    // goes to whichever crossover is nearer that point.
    const auto rightClick = [&](double near) {
        const juce::Point<float> at((float) crossovers->getPositionOfValue(near), (float) crossovers->getHeight() / 2.0f);
        tg::peer::mouse(*crossovers, at, {});
        tg::peer::mouse(*crossovers, at, juce::ModifierKeys::rightButtonModifier);
        tg::peer::mouse(*crossovers, at, {});
        EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    };
    struct Case
    {
        double near;
        const char* typed;
        float low, high;
    };
    // Traced: near 8000 the high crossover takes 5 kHz. Near 800 the low one takes "1k", that is
    // 1000 Hz. Near 5000 the high one takes 1200 Hz and pushes the low one from 1000 to 1200 / 1.5
    // = 800.
    const Case cases[] = {
        { 8000.0, "5 kHz", 800.0f, 5000.0f },
        { 800.0, "1k", 1000.0f, 5000.0f },
        { 5000.0, "1200 Hz", 800.0f, 1200.0f }, // the high one pushes the low one down to keep 1.5 x
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        rightClick(c.near);
        ASSERT_TRUE(typeInto(*crossovers, c.typed));
        EXPECT_NEAR(getParameter(processor, "Freq Low"), c.low, 0.5f);
        EXPECT_NEAR(getParameter(processor, "Freq High"), c.high, 0.5f);
    }
    // One undo reverts only the last case. That brings back both the high crossover's 5000 and the
    // low one's 1000 that it pushed.
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "Freq High"), 5000.0f, 0.5f) << "one step, both crossovers";
    EXPECT_NEAR(getParameter(processor, "Freq Low"), 1000.0f, 0.5f);
}

TEST_F(EditorControls, ABurstOfWheelNotchesIsOneUndoStep)
{
    auto nyc = get<juce::Slider>("dryWetNYCompression_DryWetValue");
    auto mix = get<juce::Slider>("dryWetGlobal_DryWetValue");
    const auto centre = nyc->getLocalBounds().getCentre().toFloat();
    setParameter(processor, "Mix", 0.5f);
    // The Mix change is settled and then the whole history cleared, so the first undo below can
    // only revert the wheel burst.
    vorelDefinition()->settleHistory();
    processor.getServices()->paramsService->getUndoManager()->clearUndoHistory();
    const float start = getParameter(processor, "NYC");

    // Three notches in a row, all within one burst.
    tg::peer::wheel(*nyc, centre, 3);
    const float turned = getParameter(processor, "NYC");
    ASSERT_GT(turned, start);
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "NYC"), start, 1.0e-6f) << "three notches, one step";
    // The second argument asks for redo; the value must come back to exactly where the three
    // notches left it.
    EXPECT_TRUE(ctrl('z', true));
    EXPECT_NEAR(getParameter(processor, "NYC"), turned, 1.0e-6f);

    // Another control, or a pause, begins a step of its own.
    tg::peer::wheel(*mix, mix->getLocalBounds().getCentre().toFloat(), -2);
    const float mixTurned = getParameter(processor, "Mix");
    // Waiting longer than the burst window makes the next notch the start of a new step, even
    // though it is on NYC again.
    std::this_thread::sleep_for(std::chrono::milliseconds(zel::listeners::BaseSliderAttachment::burstMilliseconds + 100));
    tg::peer::wheel(*nyc, centre, 1);
    // Undo goes in reverse order: first the lone NYC notch, with Mix untouched, then the two Mix
    // notches together.
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "NYC"), turned, 1.0e-6f);
    EXPECT_NEAR(getParameter(processor, "Mix"), mixTurned, 1.0e-6f);
    EXPECT_TRUE(ctrl('z'));
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.5f, 1.0e-6f);
}

TEST_F(EditorControls, TheThresholdLineFollowsThePointerAndOnlyADragOnItMovesIt)
{
    auto threshold = get<components::ThresholdSlider>("vorelChain_Threshold");
    for (const char* state : { "singleBand", "multiBand_1" })
    {
        SCOPED_TRACE(state);
        showState(state);
        setParameter(processor, "Threshold", -6.0f);
        // Read after showState, because the slider's height can differ between the single- and
        // multi-band layouts.
        const float h = (float) threshold->getHeight();
        for (const float share : { 0.2f, 0.5f, 0.8f })
        {
            const auto from = dragPathFor(*threshold).from;
            // The pointer also moves 30 px sideways; only its height is expected to set the
            // threshold.
            const juce::Point<float> to(from.x + 30.0f, share * h);
            tg::peer::drag(*threshold, from, to);
            // The line must end within 1 px of the pointer's y, and the value within 0.1 dB of the
            // value at that y.
            EXPECT_NEAR(threshold->yForDecibels(getParameter(processor, "Threshold")), to.y, 1.0f) << "the line is under the pointer";
            EXPECT_NEAR(getParameter(processor, "Threshold"), threshold->decibelsAtY(to.y), 0.1f);
        }

        // A click or a drag that starts away from the line changes nothing.
        const auto before = getParameter(processor, "Threshold");
        const float line = threshold->yForDecibels(before);
        // 60 px off the line, on whichever side has more room, so the point stays inside the
        // slider.
        const float away = line > h / 2.0f ? line - 60.0f : line + 60.0f;
        // A click and a drag that both start away from the line. The drag ends on the line, and it
        // must still change nothing.
        tg::peer::click(*threshold, { 40.0f, away });
        tg::peer::drag(*threshold, { 60.0f, away }, { 60.0f, line });
        EXPECT_EQ(getParameter(processor, "Threshold"), before);
    }

    // The scale reads top to bottom from 0 dB to -50 dB.
    EXPECT_LT(threshold->yForDecibels(0.0), threshold->yForDecibels(-24.0));
    EXPECT_NEAR(threshold->decibelsAtY(threshold->yForDecibels(-24.0)), -24.0, 1.0e-4);
}

TEST_F(EditorControls, TheInformationLineFollowsUndoAndRedo)
{
    auto nyc = get<juce::Slider>("dryWetNYCompression_DryWetValue");
    auto label = get<juce::Label>("vorelAudioProcessorEditor_InformationLabel");
    const auto centre = nyc->getLocalBounds().getCentre().toFloat();
    // Dragging 30 px up from the centre raises NYC and shows it on the information line.
    tg::peer::drag(*nyc, centre, centre - juce::Point<float>(0.0f, 30.0f));
    const auto dragged = label->getText();
    ASSERT_TRUE(dragged.startsWith("NYC"));

    // The mouse stays over the knob.
    EXPECT_TRUE(ctrl('z'));
    // The line reads the parameter name, two spaces, then the control's own text for its value
    // after the undo.
    EXPECT_EQ(label->getText(), "NYC  " + nyc->getTextFromValue(nyc->getValue()));
    EXPECT_NE(label->getText(), dragged);
    EXPECT_TRUE(ctrl('z', true));
    EXPECT_EQ(label->getText(), dragged);
}

TEST_F(EditorControls, TooltipsShowWhetherOrNotTheWindowHasTheFocus)
{
    juce::TooltipWindow* tips = nullptr;
    // Searches only the editor's direct children; if there were more than one, the last found
    // would be used.
    for (auto* child : editor->getChildren())
        if (auto* found = dynamic_cast<juce::TooltipWindow*>(child))
            tips = found;
    ASSERT_NE(tips, nullptr);
    for (const char* id : { "gainInput_Gain", "vorelChain_Bypass", "vorelAudioProcessorEditor_PresetSaveButton" })
    {
        auto control = get<juce::Component>(id);
        const auto expected = dynamic_cast<juce::SettableTooltipClient&>(*control).getTooltip();
        // The editor's tooltip window answers with each control's own tooltip, whatever process
        // has the focus.
        EXPECT_EQ(tips->getTipFor(*control), expected) << id;
        // JUCE's own answer, for comparison: empty while another process has the keyboard focus,
        // as it has for an editor embedded in a host's window until the first click.
        if (! juce::Process::isForegroundProcess())
        {
            // The qualified call skips any override and runs JUCE's own version. It is only
            // checked when this process is not in the foreground, the case where JUCE returns
            // nothing.
            EXPECT_TRUE(tips->juce::TooltipWindow::getTipFor(*control).isEmpty());
        }
    }
}

TEST_F(EditorControls, PresetsWhoseNamesDifferOnlyInCaseShowAsTheyWereSaved)
{
    auto presets = processor.getServices()->presets;
    auto combo = get<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox");
    const auto user = presets->getUserFolder();
    // The user folder may not exist on a fresh run, and both saves below need it.
    ASSERT_TRUE(user.createDirectory());
    const auto lower = user.getChildFile("My Snap.qn"), upper = user.getChildFile("MY SNAP.qn");
    setParameter(processor, "Air", 0.2f);
    presets->saveToChosenFile(lower);
    setParameter(processor, "Air", 0.7f);
    presets->saveToChosenFile(upper);
    // After the second save the combo box shows the preset just saved, with its upper-case name.
    EXPECT_EQ(combo->getText(), "MY SNAP");

    // The arrow steps from one to the other, and each loads its own settings.
    const int upperId = combo->getSelectedId();
    // Found by full path, which tells apart two files whose names differ only in case.
    const int lowerId = presets->findItemId(lower.getFullPathName());
    ASSERT_NE(lowerId, upperId);
    combo->selectItemById(lowerId, juce::sendNotification);
    EXPECT_EQ(combo->getText(), "My Snap");
    EXPECT_NEAR(getParameter(processor, "Air"), 0.2f, 1.0e-4f);
    // Selecting by the upper-case text must land on the upper-case item and load its Air of 0.7,
    // not the lower-case one's 0.2.
    combo->selectItemByText("MY SNAP", juce::sendNotification);
    EXPECT_EQ(combo->getSelectedId(), upperId);
    EXPECT_NEAR(getParameter(processor, "Air"), 0.7f, 1.0e-4f);
    lower.deleteFile();
    upper.deleteFile();
}

// The standalone app holds the editor below its muted-input notice (30 pixels) in a content
// component that it sizes to the editor's bounds.
TEST(StandaloneLayout, PanelSwitchesKeepTheEditorBelowTheNotice)
{
    VorelAudioProcessor processor;
    juce::Component content;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    content.addAndMakeVisible(*editor);
    // The editor sits 30 px down inside content, below the notice's space, and the content is
    // sized to fit both.
    editor->setTopLeftPosition(0, 30);
    content.setSize(editor->getWidth(), editor->getHeight() + 30);
    // Puts content on the desktop as its own window (no style flags), so clicks and layout run as
    // they would in the app.
    content.addToDesktop(0);
    content.setVisible(true);
    tg::deliverPendingMessages();

    auto definition = tg::definitionOf(*editor);
    const auto expected = [&] {
        // A function rather than a value, so that editorSize is read again after every click.
        const auto& r = gui::layout::find("VorelAudioProcessorEditor")->bounds.at(definition->editorSize);
        return juce::Rectangle<int>(0, 30, r.width, r.height);
    };
    auto settings = tg::componentOf<juce::Component>(*editor, "vorelAudioProcessorEditor_SettingsButton");
    auto close = tg::componentOf<juce::Component>(*editor, "vorelOptions_CloseButton");
    auto bandSwitch = tg::componentOf<juce::Component>(*editor, "vorelChain_SplitOrSingleBand");
    // Clicks that open and close the options panel and switch between multi- and single-band.
    // After each one the editor must still be at y 30 with the layout's size.
    const std::pair<const char*, juce::Component*> steps[] = { { "options", settings.get() },   { "close", close.get() },
                                                               { "multi", bandSwitch.get() },   { "options", settings.get() },
                                                               { "back", settings.get() },      { "single", bandSwitch.get() } };
    for (auto [name, control] : steps)
    {
        tg::peer::click(*control);
        EXPECT_EQ(editor->getBounds(), expected()) << "after " << name;
    }
    content.removeChildComponent(editor.get());
}

// The standalone app's window: a size whose window would not fit the screen's free area is
// dimmed and can't be chosen, and the window is kept on the screen.
TEST(StandaloneLayout, SizesThatDoNotFitTheScreenCannotBeChosen)
{
    VorelAudioProcessor processor;
    juce::DocumentWindow window("Vorel", juce::Colours::black, 0);
    // The window does not own the editor, so the unique_ptr below takes ownership and deletes it.
    window.setContentNonOwned(processor.createEditor(), true);
    std::unique_ptr<juce::Component> editor(window.getContentComponent());
    window.setTopLeftPosition(0, 0);
    window.setVisible(true);
    tg::deliverPendingMessages();

    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const auto area = display->userArea;
    // The window's frame around its content, added to the editor's size to get the window's size
    // for each choice.
    const auto chrome = window.getContentComponentBorder();
    for (const char* size : { "x1", "x2", "x4" })
    {
        SCOPED_TRACE(size);
        // size + 1 skips the leading 'x', so the ids end in X1, X2 and X4.
        auto button = tg::componentOf<zel::components::ChangeSizeBool>(*editor, std::string("vorelOptions_ChangeSizeButtonX") + (size + 1));
        const auto& r = gui::layout::find("VorelAudioProcessorEditor")->bounds.at(size);
        // The smallest size is there on any screen.
        const bool fits = std::string(size) == "x1"
                          || (r.width + chrome.getLeftAndRight() <= area.getWidth() && r.height + chrome.getTopAndBottom() <= area.getHeight());
        EXPECT_EQ(button->isEnabled(), fits);
        // A size that does not fit shows as dimmed, with an alpha below 1.
        EXPECT_EQ(button->getAlpha() < 1.0f, ! fits);
        if (fits)
        {
            tg::click(*button);
            EXPECT_TRUE(area.contains(window.getBounds())) << window.getBounds().toString() << " on " << area.toString();
        }
    }
    // Clears the window's pointer to the editor before the unique_ptr deletes it, which happens
    // before the window itself is destroyed.
    window.clearContentComponent();
}

TEST_F(EditorControls, MetersReadPeaksAndTheLargestReductionUntilClicked)
{
    auto inputPeak = get<zel::components::PeakReadout>("gainInput_PeakReadout");
    auto outputPeak = get<zel::components::PeakReadout>("gainOutput_PeakReadout");
    auto reduction = get<zel::components::ReductionMeter>("vorelChain_ReductionMeter");
    EXPECT_EQ(inputPeak->getText(), "-inf");
    EXPECT_EQ(reduction->getText(), "GR 0.0");

    // A sine at half scale through the limiter at -12 dB.
    setParameter(processor, "L/SC", 1.0f);
    setParameter(processor, "Threshold", -12.0f);
    // Prepared after the parameters are set, at 48 kHz with 512-sample blocks.
    vorel::test::prepare(processor, 48000.0, 512);
    // One second of a 441 Hz sine at amplitude 0.5. Its peak is 20·log10 0.5 ≈ -6.02 dB, which
    // reads as "-6.0".
    juce::AudioBuffer<float> audio(2, 48000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample(c, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 441.0f * (float) i / 48000.0f));
    vorel::test::processInBlocks(processor, audio, 512);
    // The readouts take new values only when update() is called, so each is updated before its
    // text is read.
    for (auto* readout : { inputPeak.get(), outputPeak.get() })
        readout->update();
    reduction->update();
    EXPECT_EQ(inputPeak->getText(), "-6.0");
    EXPECT_NEAR(outputPeak->getHeldDecibels(), -12.0f, 0.2f) << "the limiter holds the threshold";
    // The largest reduction is the input peak above the threshold: -6 − (−12) = 6 dB. The text
    // shows it with a minus sign.
    EXPECT_NEAR(reduction->getHeldReduction(), 6.0f, 0.3f);
    EXPECT_TRUE(reduction->getText().startsWith("GR -6.")) << reduction->getText();

    // The hold stays through quieter audio; a click starts it again.
    juce::AudioBuffer<float> quiet(2, 4800);
    quiet.clear();
    vorel::test::processInBlocks(processor, quiet, 512);
    inputPeak->update();
    EXPECT_EQ(inputPeak->getText(), "-6.0");
    tg::peer::click(*inputPeak);
    EXPECT_EQ(inputPeak->getText(), "-inf");
    // Near the top and halfway across, where the number is drawn; a click there resets the
    // reduction readout.
    const auto numberOfReduction = juce::Point<float>((float) reduction->getWidth() / 2.0f, 4.0f);
    tg::peer::click(*reduction, numberOfReduction);
    EXPECT_EQ(reduction->getText(), "GR 0.0");
    // hitTest is false at the middle of the bar, so clicks there go to whatever lies beneath.
    EXPECT_FALSE(reduction->hitTest(reduction->getWidth() / 2, reduction->getHeight() / 2)) << "the bar lets clicks through";

    // With True Peak on, the output reads its true peak: a quarter-rate sine whose samples miss
    // its crests by 3 dB, limited nowhere (threshold at 0 dB).
    setParameter(processor, "True Peak", 1.0f);
    setParameter(processor, "Threshold", 0.0f);
    // Clicking the output readout clears its held peak, so only the sine below counts.
    tg::peer::click(*outputPeak);
    // A sine at a quarter of the sample rate, shifted by π/4. Every sample is ±0.25·sin 45° ≈
    // ±0.177, about -15.05 dB, while the crest between samples is 0.25, about -12.04 dB.
    juce::AudioBuffer<float> quarter(2, 24000);
    for (int i = 0; i < quarter.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            quarter.setSample(c, i, 0.25f * std::sin(juce::MathConstants<float>::halfPi * (float) i + juce::MathConstants<float>::pi / 4.0f));
    vorel::test::processInBlocks(processor, quarter, 512);
    outputPeak->update();
    EXPECT_TRUE(outputPeak->getText().endsWith("dBTP")) << outputPeak->getText();
    EXPECT_NEAR(outputPeak->getHeldDecibels(), 20.0f * std::log10(0.25f), 0.3f) << "the crest, 3 dB above the samples";
}

TEST_F(EditorControls, TheModifiedMarkShowsChangesSinceThePresetWasLoadedOrSaved)
{
    auto combo = get<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox");
    auto presets = processor.getServices()->presets;
    const auto settle = [&] { vorelDefinition()->settleHistory(); };
    // Loads Init first, so Mix at 1.0 matches the preset as loaded.
    tg::peer::click(*get<juce::Component>("vorelAudioProcessorEditor_PresetRightButton")); // Init
    EXPECT_FALSE(combo->isModified());

    setParameter(processor, "Mix", 0.5f);
    settle();
    EXPECT_TRUE(combo->isModified());
    // The mark goes away when the values match the loaded ones again, not only when nothing was
    // touched.
    setParameter(processor, "Mix", 1.0f); // back as loaded
    settle();
    EXPECT_FALSE(combo->isModified());

    setParameter(processor, "Air", 0.4f);
    settle();
    EXPECT_TRUE(combo->isModified());
    const auto file = presets->getUserFolder().getChildFile("Marked.qn");
    ASSERT_TRUE(presets->getUserFolder().createDirectory());
    // After a save, the saved values become what later changes are compared against.
    presets->saveToChosenFile(file);
    EXPECT_FALSE(combo->isModified()) << "saved";
    setParameter(processor, "Air", 0.6f);
    settle();
    EXPECT_TRUE(combo->isModified()) << "changed after the save";
    setParameter(processor, "Air", 0.4f);
    settle();
    EXPECT_FALSE(combo->isModified()) << "back as saved";
    file.deleteFile();
}

TEST_F(EditorControls, ABButtonsSwitchAndCopyAsUndoSteps)
{
    auto compare = get<zel::components::CompareButton>("vorelAudioProcessorEditor_CompareButton");
    auto copy = get<zel::components::CompareButton>("vorelAudioProcessorEditor_CompareCopyButton");
    auto slots = processor.getServices()->compare;
    setParameter(processor, "Mix", 0.3f);
    // The copy button's label names the copy direction, from the active slot to the other.
    EXPECT_EQ(copy->getLabel(), "A>B");

    tg::peer::click(*compare);
    EXPECT_EQ(slots->getActive(), 'B');
    EXPECT_EQ(copy->getLabel(), "B>A");
    setParameter(processor, "Mix", 0.7f);
    tg::peer::click(*compare);
    EXPECT_EQ(slots->getActive(), 'A');
    // Switching back to A restores A's Mix of 0.3, while B keeps the 0.7 set while B was active.
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.3f, 1.0e-5f);

    // Undoing the switch is one step: B is active again and its 0.7 is back.
    EXPECT_TRUE(ctrl('z'));
    EXPECT_EQ(slots->getActive(), 'B');
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.7f, 1.0e-5f);

    // Copies B's 0.7 into A, so switching to A leaves Mix at 0.7.
    tg::peer::click(*copy); // B into A
    tg::peer::click(*compare);
    EXPECT_EQ(slots->getActive(), 'A');
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.7f, 1.0e-5f);
}

TEST_F(EditorControls, CrossoverLabelsKeepClearOfTheHandlesAndTheBandButtons)
{
    showState("multiBand_1");
    auto slider = get<components::FrequencySlider>("vorelChain_Frequency");
    // Each pair is a low and high crossover frequency, tried at every editor size.
    const std::pair<double, double> positions[] = { { 800.0, 8000.0 }, { 50.0, 75.0 }, { 10000.0, 15000.0 }, { 1000.0, 1500.0 },
                                                     { 410.1, 8000.0 } };
    for (const char* size : { "x1", "x2", "x4" })
        for (auto [low, high] : positions)
        {
            SCOPED_TRACE(juce::String(size) + " " + juce::String(low) + " / " + juce::String(high));
            // Changes the size through the definition and lays the editor out again before the
            // crossovers move.
            definition()->editorSize = size;
            definition()->apply();
            slider->setMinAndMaxValues(low, high, juce::sendNotificationSync);
            slider->createComponentSnapshot(slider->getLocalBounds()); // the band buttons follow at a paint
            tg::deliverPendingMessages();
            slider->createComponentSnapshot(slider->getLocalBounds());

            // The thumb image's width gives the strip each handle occupies.
            const int thumbWidth = slider->image.getWidth();
            std::vector<juce::Rectangle<int>> taken;
            for (double value : { low, high })
                taken.push_back(juce::Rectangle<int>(juce::roundToInt(slider->getPositionOfValue(value)) - thumbWidth / 2, 0, thumbWidth,
                                                     slider->getHeight()));
            for (int band = 1; band <= 3; ++band)
                for (const char* kind : { "vorelChain_Solo", "vorelChain_Mute" })
                    taken.push_back(get<juce::Component>(kind + std::to_string(band))->getBounds());
            // Label area 1 belongs to the low crossover and 2 to the high one. They must not
            // overlap each other, and each must stay inside the slider and clear of every handle
            // and band button.
            const auto lowLabel = slider->labelArea(1), highLabel = slider->labelArea(2);
            EXPECT_FALSE(lowLabel.intersects(highLabel));
            for (const auto& label : { lowLabel, highLabel })
            {
                EXPECT_TRUE(slider->getLocalBounds().contains(label)) << label.toString();
                for (const auto& other : taken)
                    EXPECT_FALSE(label.intersects(other)) << label.toString() << " meets " << other.toString();
            }
        }
}
