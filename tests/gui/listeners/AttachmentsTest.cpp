/*
 * Tests how Min/MaxValueSliderListener bind the two thumbs of one slider to "Freq Low" and "Freq
 * High", and how the base button and slider attachments bind controls through the params service.
 * The fixture owns a processor and a shared two-value slider. `drag` feeds mouse events to the
 * slider, delivers the queued messages and syncs the parameter tree after each move. The tests
 * cover the starting values, host updates, undo steps per drag, ignored right-button drags,
 * detaching when a listener is destroyed, and clearing the service's attachment list.
 */
#include "gui/GuiTestSupport.h"

#include "core/ServiceContainer.h"
#include "core/VorelAudioProcessor.h"
#include "gui/controls/BaseButton.h"
#include "gui/listeners/Attachments.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace juce
{
// JUCE's own one-message step of its dispatch loop (this build has no modal loops).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace zel::listeners;
namespace tg = vorel::test::gui;

namespace
{
/** Delivers the slider's queued (asynchronous) change messages. */
void deliverPendingMessages()
{
    // The loop stops when the dispatch call returns false, or after 1000 messages, so a message
    // that keeps re-posting itself cannot spin forever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

struct CrossoverFixture : ::testing::Test
{
    CrossoverFixture()
    {
        // Bounds of 600 px give getPositionOfValue a track to map values onto, so the drags can
        // target the thumbs by pixel.
        slider->setSliderStyle(juce::Slider::TwoValueHorizontal);
        slider->setBounds(0, 0, 600, 20);
        slider->setVisible(true);
    }

    // The id must name an existing parameter, because the result is dereferenced unchecked.
    juce::RangedAudioParameter& parameter(const char* id) { return *processor.getValueTreeState().getParameter(id); }
    // This is the same undo manager the listeners are given, so the undo calls in the tests step
    // through their transactions.
    juce::UndoManager* undoManager() { return processor.getServices()->paramsService->getUndoManager().get(); }
    float value(const char* id) { return vorel::test::getParameter(processor, id); }

    /** A drag of the thumb under `fromX` through `toXs`, with the parameter tree synced between
        moves as the host's timer would do. */
    void drag(float fromX, std::initializer_list<float> toXs, juce::ModifierKeys mods)
    {
        // The global modifier state matches `mods` for the length of the drag and is restored
        // afterwards, so later tests see the previous state.
        const auto previous = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = mods;
        slider->mouseDown(tg::mouseEvent(*slider, { fromX, 10.0f }, mods));
        for (float x : toXs)
        {
            slider->mouseDrag(tg::mouseEvent(*slider, { x, 10.0f }, mods, true));
            deliverPendingMessages();
            processor.getValueTreeState().copyState();
        }
        // `toXs` must not be empty, because the release happens at its last position.
        slider->mouseUp(tg::mouseEvent(*slider, { toXs.end()[-1], 10.0f }, mods, true));
        deliverPendingMessages();
        processor.getValueTreeState().copyState();
        juce::ModifierKeys::currentModifiers = previous;
    }

    VorelAudioProcessor processor;
    // The slider is held in a shared_ptr because the listeners take it that way.
    std::shared_ptr<juce::Slider> slider = std::make_shared<juce::Slider>();
};
} // namespace

TEST_F(CrossoverFixture, ThumbsStartAtTheParametersAndShowTheirText)
{
    // Constructing the listeners sets the thumbs and the slider range from the parameters.
    MinValueSliderListener low(parameter("Freq Low"), slider, undoManager());
    MaxValueSliderListener high(parameter("Freq High"), slider, undoManager());

    EXPECT_NEAR(slider->getMinValue(), 800.0, 0.01);
    EXPECT_NEAR(slider->getMaxValue(), 8000.0, 0.01);
    EXPECT_EQ(slider->getMinimum(), 50.0);
    EXPECT_EQ(slider->getMaximum(), 15000.0);
    // The slider's text for a value is the parameter's own text for that value, normalised.
    EXPECT_EQ(slider->getTextFromValue(800.0), parameter("Freq Low").getText(parameter("Freq Low").convertTo0to1(800.0f), 0));

    // Host changes move the thumbs.
    vorel::test::setParameter(processor, "Freq High", 5000.0f);
    // This is checked straight after the set, with no message delivery in between.
    EXPECT_NEAR(slider->getMaxValue(), 5000.0, 0.1);
}

TEST_F(CrossoverFixture, DragsWriteTheirParameterOneUndoStepPerDrag)
{
    auto low = std::make_shared<MinValueSliderListener>(parameter("Freq Low"), slider, undoManager());
    auto high = std::make_shared<MaxValueSliderListener>(parameter("Freq High"), slider, undoManager());
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);

    // The drags start on the low thumb and move left, toward lower frequencies.
    const float lowX = (float) slider->getPositionOfValue(slider->getMinValue());
    drag(lowX, { lowX - 20.0f, lowX - 40.0f }, left);
    const float afterFirst = value("Freq Low");
    // 790 leaves a margin below the 800 default, so a drag that moved nothing fails.
    EXPECT_LT(afterFirst, 790.0f);
    EXPECT_NEAR(value("Freq High"), 8000.0f, 0.1f);

    const float nowX = (float) slider->getPositionOfValue(slider->getMinValue());
    drag(nowX, { nowX - 10.0f, nowX - 30.0f, nowX - 60.0f }, left);
    EXPECT_LT(value("Freq Low"), afterFirst);

    // Each drag is one undo step: the first undo returns to the end of the first drag, and the
    // second returns to the default.
    undoManager()->undo();
    EXPECT_NEAR(value("Freq Low"), afterFirst, 0.5f);
    undoManager()->undo();
    EXPECT_NEAR(value("Freq Low"), 800.0f, 0.5f);
}

TEST_F(CrossoverFixture, RightButtonDragsWriteNothing)
{
    MinValueSliderListener low(parameter("Freq Low"), slider, undoManager());
    MaxValueSliderListener high(parameter("Freq High"), slider, undoManager());
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);

    // A right-button drag on the high thumb must leave "Freq High" at 8000.
    const float highX = (float) slider->getPositionOfValue(slider->getMaxValue());
    drag(highX, { highX + 30.0f, highX + 60.0f }, right);

    EXPECT_NEAR(value("Freq High"), 8000.0f, 0.1f);
}

TEST_F(CrossoverFixture, ListenersLeaveTheSliderWhenDestroyed)
{
    {
        // The listener is destroyed at the end of this block.
        MinValueSliderListener low(parameter("Freq Low"), slider, undoManager());
    }
    // A synchronous notification would reach a listener that was still attached, so the value
    // staying at 800 shows it has left the slider.
    slider->setMinValue(400.0, juce::sendNotificationSync);
    EXPECT_NEAR(value("Freq Low"), 800.0f, 0.1f);
}

TEST(BaseAttachments, BindControlsAndLiveInTheStateServiceList)
{
    VorelAudioProcessor processor;
    auto& state = processor.getValueTreeState();
    auto service = processor.getServices()->paramsService;
    zel::components::BaseBool bypass;
    bypass.setBounds(0, 0, 10, 10);
    bypass.setVisible(true);
    juce::Slider threshold;
    // The interval of 0 makes the range continuous, so -12 is kept as it is.
    threshold.setRange(-50.0, 0.0, 0.0);

    // The service's list keeps these attachments alive past this statement.
    service->addAttachment(std::make_shared<BaseButtonAttachment>(*state.getParameter("Bypass"), bypass, service->getUndoManager().get()));
    service->addAttachment(std::make_shared<BaseSliderAttachment>(*state.getParameter("Threshold"), threshold, service->getUndoManager().get()));

    EXPECT_TRUE(bypass.getToggleState()); // "Bypass" starts true
    tg::click(bypass);
    // One click turns the default true off, which reads as 0.
    EXPECT_EQ(vorel::test::getParameter(processor, "Bypass"), 0.0f);

    threshold.setValue(-12.0, juce::sendNotificationSync);
    EXPECT_NEAR(vorel::test::getParameter(processor, "Threshold"), -12.0f, 0.01f);

    // After the list is cleared, slider moves no longer reach the parameter, so it stays at -12.
    service->clearAttachments();
    threshold.setValue(-20.0, juce::sendNotificationSync);
    EXPECT_NEAR(vorel::test::getParameter(processor, "Threshold"), -12.0f, 0.01f);
}
