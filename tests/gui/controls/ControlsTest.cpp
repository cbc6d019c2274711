/*
 * Drives the plugin's image-strip controls without a running window and checks which artwork frame
 * each one paints, and which callbacks, window state and saved settings a click changes. Each
 * drawing test gives a control a strip from tg::codedStrip, given as columns, rows and frame size.
 * It then either snapshots the control or calls paintButton straight into a canvas, and reads the
 * frame index back from one pixel with frameShownAt or frameOf. The click tests put buttons in a
 * tg::MasterWindow whose definition is a tg::Screen, so a click can be checked against the
 * definition's guiState and editorSize and against the stored settings.
 */
#include "gui/GuiTestSupport.h"

#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "presets/AppPropertiesService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace zel::components;
namespace tg = vorel::test::gui;

TEST(BaseSlider, KnobStripShowsFirstFrameOnlyAtMinimumAndLastAtMaximum)
{
    BaseSlider knob(true);
    knob.setBounds(0, 0, 8, 8);
    knob.setRange(-40.0, 15.0);
    // One column of 64 stacked 8×8 frames, the same size as the control, so no scaling is involved
    // here.
    knob.image = tg::codedStrip(1, 64, 8, 8);

    struct Case
    {
        double value;
        int frame;
    };
    // The shown frame is the normalised position times 63, rounded up, so only the exact minimum
    // shows frame 0. With the range -40 to 15, -39.99 is 0.01/55 of the way, and 63 × 0.00018 ≈
    // 0.011 rounds up to 1. -12.5 is halfway, 31.5, shown as 32.
    for (auto c : { Case { -40.0, 0 }, Case { -39.99, 1 }, Case { -12.5, 32 }, Case { 14.99, 63 }, Case { 15.0, 63 } })
    {
        knob.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(tg::frameShownAt(knob, 4, 4), c.frame) << c.value;
    }

    // The frame follows the slider's skew: the normalised position, not the value.
    knob.setSkewFactor(2.2);
    knob.setValue(-12.5, juce::dontSendNotification);
    // Skew 2.2 puts the midpoint -12.5 at 0.5^2.2 ≈ 0.218 of the length, so 63 × 0.218 ≈ 13.7
    // rounds up to frame 14 instead of 32.
    EXPECT_EQ(tg::frameShownAt(knob, 4, 4), (int) std::ceil(63.0 * std::pow(0.5, 2.2)));
}

TEST(BaseSlider, ScalesTheFrameToTheComponentAndCallsBackOnChanges)
{
    BaseSlider knob(false);
    knob.setBounds(0, 0, 16, 16);
    knob.setRange(0.0, 1.0);
    knob.image = tg::codedStrip(1, 64, 8, 8);
    knob.setValue(1.0, juce::dontSendNotification);
    // The 8×8 frame is stretched over the 16×16 control, so the centre pixel (8, 8) still reads
    // the last frame at the maximum.
    EXPECT_EQ(tg::frameShownAt(knob, 8, 8), 63);

    std::vector<double> seen;
    knob.valueCallbacks.push_back([&](double v) { seen.push_back(v); });
    // A null entry sits in the list and the notifying setValue must pass over it. The single 0.25
    // also shows that the earlier dontSendNotification call reached no callback.
    knob.valueCallbacks.push_back(nullptr);
    knob.setValue(0.25);
    EXPECT_EQ(seen, std::vector<double> { 0.25 });

    // Without artwork nothing is drawn.
    knob.image = {};
    EXPECT_EQ(knob.createComponentSnapshot(knob.getLocalBounds()).getPixelAt(8, 8).getAlpha(), 0);
}

TEST(LinearSlider, FramesSideBySideEachAsWideAsTheControl)
{
    LinearSlider slider(juce::Slider::LinearVertical, true);
    slider.setBounds(0, 0, 10, 30);
    slider.setRange(-1.0, 1.0);
    slider.image = tg::codedStrip(64, 1, 10, 20); // the image's own height is drawn, not the control's

    struct Case
    {
        double value;
        int frame;
    };
    // -0.999 is 0.0005 of the range, and 63 × 0.0005 ≈ 0.03 rounds up to frame 1. 0.0 is halfway,
    // 31.5, rounded up to 32.
    for (auto c : { Case { -1.0, 0 }, Case { -0.999, 1 }, Case { 0.0, 32 }, Case { 1.0, 63 } })
    {
        slider.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(tg::frameShownAt(slider, 5, 10), c.frame) << c.value;
    }
    // Row 25 lies below the 20-pixel frame height but inside the 30-pixel control, so it must stay
    // transparent.
    EXPECT_EQ(slider.createComponentSnapshot(slider.getLocalBounds()).getPixelAt(5, 25).getAlpha(), 0);
}

TEST(BaseButton, FrameFollowsHoverPressAndToggle)
{
    struct Case
    {
        bool threeFrames, on, highlighted, down;
        int frame;
    };
    // With three frames the order is normal, hover, pressed, and a toggled-on button shows the
    // pressed frame. With two frames hover is not shown, and pressed or on both pick frame 1.
    const Case cases[] = {
        { true, false, false, false, 0 }, { true, false, true, false, 1 }, { true, false, true, true, 2 },
        { true, true, false, false, 2 },  { false, false, true, false, 0 }, { false, false, false, true, 1 },
        { false, true, false, false, 1 },
    };

    for (auto c : cases)
    {
        BaseButton button;
        button.setBounds(0, 0, 6, 4);
        button.threeFrames = c.threeFrames;
        button.image = tg::codedStrip(c.threeFrames ? 3 : 2, 1, 6, 4);
        button.setToggleState(c.on, juce::dontSendNotification);

        // paintButton is called directly into a canvas so highlight and press can be forced
        // without mouse events. Pixel (3, 2) lies inside the single 6×4 frame.
        juce::Image canvas(juce::Image::ARGB, 6, 4, true);
        juce::Graphics g(canvas);
        button.paintButton(g, c.highlighted, c.down);
        EXPECT_EQ(tg::frameOf(canvas.getPixelAt(3, 2)), c.frame)
            << c.threeFrames << c.on << c.highlighted << c.down;
    }
}

TEST(BaseBool, FramesHonourInversionAndDrawOffset)
{
    BaseBool toggle;
    toggle.setBounds(0, 0, 10, 10);
    toggle.threeFrames = false;
    toggle.image = tg::codedStrip(2, 1, 4, 4);
    // The 4×4 frame is drawn at the offset (3, 2), so (4, 3) falls inside it, while (2, 1), above
    // and left of it, must stay empty.
    toggle.drawX = 3;
    toggle.drawY = 2;

    juce::Image canvas(juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g(canvas);
        toggle.paintButton(g, false, false);
    }
    EXPECT_EQ(tg::frameOf(canvas.getPixelAt(4, 3)), 0);
    EXPECT_EQ(canvas.getPixelAt(2, 1).getAlpha(), 0);

    struct Case
    {
        bool on, inverted;
        int frame;
    };
    // invertFrames swaps the two frames: on shows 1, off but inverted shows 1, and on and inverted
    // goes back to 0.
    for (auto c : { Case { true, false, 1 }, Case { false, true, 1 }, Case { true, true, 0 } })
    {
        toggle.setToggleState(c.on, juce::dontSendNotification);
        toggle.invertFrames = c.inverted;
        // The canvas is cleared on each pass, so a frame left by the previous case cannot satisfy
        // the check.
        canvas.clear(canvas.getBounds());
        juce::Graphics g(canvas);
        toggle.paintButton(g, false, false);
        EXPECT_EQ(tg::frameOf(canvas.getPixelAt(4, 3)), c.frame) << c.on << c.inverted;
    }
}

TEST(SettingsButton, DrawsTheTopRowOfItsGrid)
{
    // The top row of the 2×2 grid holds the frames: hovering alone keeps column 0 and pressing
    // selects column 1.
    components::SettingsButton button("options", "singleBand");
    button.setBounds(0, 0, 5, 5);
    button.image = tg::codedStrip(2, 2, 5, 5);

    for (auto [down, frame] : { std::pair { false, 0 }, std::pair { true, 1 } })
    {
        juce::Image canvas(juce::Image::ARGB, 5, 5, true);
        juce::Graphics g(canvas);
        button.paintButton(g, true, down);
        EXPECT_EQ(tg::frameOf(canvas.getPixelAt(2, 2)), frame) << down;
    }
}

TEST(BaseBool, CanTurnOffFalseIgnoresClicksWhileOn)
{
    // Each pass builds a fresh toggle. With canTurnOff false, the second click, made while on,
    // leaves it on and fires no click callback.
    for (bool canTurnOff : { true, false })
    {
        BaseBool toggle;
        toggle.setBounds(0, 0, 10, 10);
        toggle.setVisible(true);
        toggle.canTurnOff = canTurnOff;
        std::vector<bool> clicks, states;
        toggle.clickCallbacks.push_back([&](bool on) { clicks.push_back(on); });
        toggle.stateCallbacks.push_back([&](bool on) { states.push_back(on); });

        tg::click(toggle);
        EXPECT_TRUE(toggle.getToggleState());
        EXPECT_EQ(clicks, std::vector<bool> { true });
        EXPECT_FALSE(states.empty());

        tg::click(toggle);
        EXPECT_EQ(toggle.getToggleState(), ! canTurnOff) << canTurnOff;
        EXPECT_EQ(clicks.size(), canTurnOff ? 2u : 1u);

        toggle.refresh();
        EXPECT_EQ(toggle.value, toggle.getToggleState());
    }
}

TEST(ChangeStateButton, SwitchesTheWindowStateAndRunsCallbacks)
{
    auto panel = std::make_shared<juce::Component>();
    auto definition = std::make_shared<tg::Screen>(nullptr);
    // The panel is made visible only for state "options" at size x1 in colour mode Black, which
    // match the editorSize and colorMode set just below. Switching state is therefore what makes
    // it appear.
    definition->addDefinition("panel", [&] {
        auto d = std::make_shared<ComponentDefinition<juce::Component>>(panel);
        d->forState("options")->addVisibility({ { "x1", "Black" } }, true);
        return d;
    }());
    definition->editorSize = "x1";
    definition->colorMode = "Black";

    tg::MasterWindow window;
    window.definition = definition;
    ChangeStateButton button("options");
    button.setBounds(0, 0, 10, 10);
    window.addAndMakeVisible(button);
    int callbacks = 0;
    button.clickCallbacks.push_back([&] { ++callbacks; });

    // One click must set guiState, apply the visibility rule and run the click callback exactly
    // once.
    tg::click(button);
    EXPECT_EQ(definition->guiState, "options");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(callbacks, 1);

    // Outside a window with a definition the callbacks still run.
    ChangeStateButton loose("singleBand");
    loose.setBounds(0, 0, 10, 10);
    loose.setVisible(true);
    loose.clickCallbacks.push_back([&] { ++callbacks; });
    tg::click(loose);
    EXPECT_EQ(callbacks, 2);
}

TEST(SettingsButton, ClickRunsTheStateChangeOnce)
{
    // The definition holds no components. The check is that a click switches guiState to the
    // button's first constructor argument and runs its callback once, not twice.
    auto definition = std::make_shared<tg::Screen>(nullptr);
    tg::MasterWindow window;
    window.definition = definition;
    components::SettingsButton button("options", "multiBand_2");
    button.setBounds(0, 0, 10, 10);
    window.addAndMakeVisible(button);
    int callbacks = 0;
    button.clickCallbacks.push_back([&] { ++callbacks; });

    tg::click(button);
    EXPECT_EQ(definition->guiState, "options");
    EXPECT_EQ(callbacks, 1);
}

TEST(ChangeSizeBool, SelectsTheSizeForTheWholeWindowAndSavesIt)
{
    vorel::test::TemporaryFolder folder;
    // Settings are written into a temporary folder so the saved default size can be read back.
    auto settings = std::make_shared<zel::services::AppPropertiesService>("Vorel", folder.folder.getFullPathName());
    auto content = std::make_shared<juce::Component>();
    auto definition = std::make_shared<tg::Screen>(settings);
    // The content gets a 954-wide placement at x1 and a 1431-wide one at x2, so its width shows
    // which size the window applied.
    definition->addDefinition("content", std::make_shared<ComponentDefinition<juce::Component>>(content)
                                             ->addPlacement("x1", 0, 0, 954, 580)
                                             ->addPlacement("x2", 0, 0, 1431, 870));
    definition->setKeys("Black", "x1", "");

    tg::MasterWindow window;
    window.definition = definition;
    auto x1 = std::make_shared<ChangeSizeBool>("x1", "x1");
    // The second argument is the current size, so only the button whose own size matches it starts
    // on.
    auto x2 = std::make_shared<ChangeSizeBool>("x2", "x1");
    EXPECT_TRUE(x1->getToggleState());
    EXPECT_FALSE(x2->getToggleState());
    for (auto& b : { x1, x2 })
    {
        b->canTurnOff = false;
        b->setBounds(0, 0, 10, 10);
        window.addAndMakeVisible(*b);
    }
    // The test links the two buttons here: when x2 turns on, x1 is turned off without a
    // notification.
    x2->clickCallbacks.push_back([x1](bool on) {
        if (on)
            x1->setToggleState(false, juce::dontSendNotification);
    });

    tg::click(*x2);
    EXPECT_EQ(definition->editorSize, "x2");
    EXPECT_EQ(content->getWidth(), 1431);
    EXPECT_EQ(settings->getUserSettings()->getValue("defaultEditorSize"), "x2");
    EXPECT_FALSE(x1->getToggleState());

    // The active size ignores its own click: no change, no write.
    settings->getUserSettings()->setValue("defaultEditorSize", "marker");
    tg::click(*x2);
    EXPECT_EQ(settings->getUserSettings()->getValue("defaultEditorSize"), "marker");
    // The callback holds a copy of x1's shared pointer, and clearing the list drops that copy.
    x2->clickCallbacks.clear();
}

TEST(UrlButton, DrawsItsTextWithoutArtworkAndItsFramesWithIt)
{
    UrlButton link("https://quelmar.example/", "quelmar");
    // The URL becomes the tooltip. Without an image the button draws its text, so at least one
    // pixel of the 60×20 area must be non-transparent.
    EXPECT_EQ(link.getTooltip(), "https://quelmar.example/");
    link.setBounds(0, 0, 60, 20);
    const auto text = link.createComponentSnapshot(link.getLocalBounds());
    bool drewSomething = false;
    for (int x = 0; x < 60 && ! drewSomething; ++x)
        for (int y = 0; y < 20 && ! drewSomething; ++y)
            drewSomething = text.getPixelAt(x, y).getAlpha() > 0;
    EXPECT_TRUE(drewSomething);

    // Once given a two-frame strip it draws frames instead, and a press picks frame 1 at the
    // centre.
    link.threeFrames = false;
    link.image = tg::codedStrip(2, 1, 60, 20);
    juce::Image canvas(juce::Image::ARGB, 60, 20, true);
    juce::Graphics g(canvas);
    link.paintButton(g, false, true);
    EXPECT_EQ(tg::frameOf(canvas.getPixelAt(30, 10)), 1);
}
