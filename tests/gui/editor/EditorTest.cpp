/*
 * Exercises the plug-in editor through a real processor, as a host would hold the pair. OpenEditor
 * owns a processor and its editor, and looks up components by layout id through the test support's
 * definitionOf and componentOf. Most tests then change guiState and call apply(), click controls,
 * or set parameters, and check that components, stored user settings and parameter values agree.
 * Size tests compare bounds against the layout table through boundsOf and derive the expected size
 * from editorSizeThatFits and the primary display. Tests that rely on no stored size delete the
 * settings file before and after. FrequencySlider, the SpectrumGraph mappings, LevelMeter,
 * AudioVisualizer and WaveformGraph zoom are also tested on their own, without an editor.
 */
#include "Artwork.h"
#include "core/DataFolders.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/GuiTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/editor/VorelAudioProcessorEditor.h"
#include "gui/editor/VorelGuiDefinition.h"
#include "gui/layout/Layout.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"
#include "gui/multiband/MultiBand.h"
#include "gui/options/Options.h"
#include "gui/presets/PresetControls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace tg = vorel::test::gui;
using vorel::test::getParameter;
using vorel::test::setParameter;

// The file the tests delete to start from default settings. The stored editor size and colour mode
// outlive the processor, so a size chosen in one test would otherwise be what the next test opens
// at.
juce::File settingsFile()
{
    return getUserDataFolder().getChildFile("Vorel.settings");
}

/** A processor with its editor open, as a host would hold them. */
struct OpenEditor
{
    // Opening in the constructor lets every test start with a live editor. Closing in the
    // destructor destroys the editor explicitly while the processor still exists.
    OpenEditor() { open(); }
    ~OpenEditor() { close(); }

    // reset(createEditor()) builds the new editor before the old one is deleted, so for a short
    // time both exist. Tests that count parameter attachments call close() first.
    void open()
    {
        editor.reset(processor.createEditor());
        // Shown as a host would show it, so the visibility checks made later in the tests see the
        // editor itself as visible.
        editor->setVisible(true);
    }
    // Destroying the editor is what releases its parameter attachments:
    // ReopeningBindsEverythingAgain expects the count to drop to zero here.
    void close() { editor.reset(); }

    // The definition holds guiState, editorSize and the components. It is fetched again on each
    // call, so it always reflects the current editor after a close() and open().
    std::shared_ptr<zel::components::GUIDefinitionBase> definition() const { return tg::definitionOf(*editor); }

    template <typename T>
    std::shared_ptr<T> get(const std::string& id) const
    {
        // Looks up a component by its layout id and casts it to T. Tests dereference the result
        // directly, so a wrong id or type ends the test at that line.
        return tg::componentOf<T>(*editor, id);
    }

    juce::String setting(const char* key) const
    {
        // Reads the processor's user settings. For a key that was never written, JUCE's getValue
        // returns an empty string.
        return processor.getServices()->appProperties->getUserSettings()->getValue(key);
    }

    // Declared before the editor, so the processor is destroyed after the editor even if close()
    // were skipped.
    VorelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

juce::Rectangle<int> boundsOf(std::string_view id, std::string_view size)
{
    // Looks up the layout entry by id and takes its rectangle for one size key such as "x1", "x2"
    // or "x4". The id has to exist in the layout, because the result of find is dereferenced
    // without a check.
    const auto& r = gui::layout::find(id)->bounds.at(size);
    return { r.x, r.y, r.width, r.height };
}

juce::Rectangle<int> screenArea()
{
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The user area leaves out the taskbars and docks. With no display, as on a headless run, it
    // is an empty rectangle, which callers read as a reason to skip.
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    // Compares the identity of the shared pixel-data objects, not pixel values. Two images that
    // share data are equal, an image loaded again counts as different, and an invalid image never
    // matches.
    return a.isValid() && b.isValid() && a.getPixelData() == b.getPixelData();
}
} // namespace

TEST(Editor, OpensAtX1WithoutSettingsAndWritesBothKeys)
{
    // With no stored settings, the editor must fall back to x1 and the Black colour mode, and
    // write both keys itself.
    settingsFile().deleteFile();
    OpenEditor open;

    // The x1 window size. Other size tests scale it: for example 1.5 times gives the x2 window of
    // 1431 x 870.
    EXPECT_EQ(open.editor->getWidth(), 954);
    EXPECT_EQ(open.editor->getHeight(), 580);
    EXPECT_NE(dynamic_cast<look_and_feel::LookAndFeel_x1*>(&open.editor->getLookAndFeel()), nullptr);
    EXPECT_EQ(open.setting("defaultColorMode"), "Black");
    EXPECT_EQ(open.setting("defaultEditorSize"), "x1");
    // A fresh single-band open leaves guiState empty, yet the single-band controls are already
    // visible and the multi-band panel is hidden.
    EXPECT_EQ(open.definition()->guiState, "");
    EXPECT_FALSE(open.get<components::MultiBand>("vorelChain_MultiBand")->isVisible());
    EXPECT_TRUE(open.get<zel::components::LinearSlider>("transientShaperSingle_Attack")->isVisible());
}

TEST(Editor, OpensInMultiBandModeOnBandTwo)
{
    OpenEditor open;
    // A value below 0.5 selects multi-band. The band state is chosen when the editor opens, so the
    // editor is closed and opened again to see it.
    setParameter(open.processor, "Single/Multi", 0.0f);
    open.close();
    open.open();

    auto definition = open.definition();
    // Multi-band opens on the middle of the three band states, index 1.
    EXPECT_EQ(definition->guiState, "multiBand_1");
    EXPECT_TRUE(open.get<components::MultiBand>("vorelChain_MultiBand")->isVisible());
    EXPECT_EQ(open.get<components::ThresholdSlider>("vorelChain_Threshold")->getBounds(), juce::Rectangle<int>(170, 103, 615, 171));
    // The waveform sits one pixel outside the threshold slider on each side: x 169 against 170,
    // and width 617 against 615.
    EXPECT_EQ(open.get<components::WaveformGraph>("waveformRenderer_waveform")->getBounds(), juce::Rectangle<int>(169, 103, 617, 171));
    EXPECT_EQ(open.get<components::WaveformGraph>("waveformRenderer_waveform")->getWaveformState(), "multiBand_1");
    EXPECT_TRUE(open.get<zel::components::LinearSlider>("transientShaper2_Attack")->isVisible());
    EXPECT_TRUE(open.get<zel::components::LinearSlider>("transientShaper2_Tail")->isVisible());
    EXPECT_FALSE(open.get<zel::components::LinearSlider>("transientShaper1_Attack")->isVisible());
    EXPECT_FALSE(open.get<zel::components::LinearSlider>("transientShaperSingle_Attack")->isVisible());
    // The spectrum's highlighted segment follows the band state index.
    EXPECT_EQ(open.get<components::SpectrumGraph>("vorelChain_Spectrum")->getActiveSegment(), 1);
}

TEST(Editor, SettingsButtonReturnsToTheBandStateItCameFrom)
{
    OpenEditor open;
    auto definition = open.definition();
    // Starting from band state 2 shows that the settings button remembers the exact band state,
    // not just "multi-band".
    definition->guiState = "multiBand_2";
    definition->apply();

    auto settings = open.get<components::SettingsButton>("vorelAudioProcessorEditor_SettingsButton");
    // The first click switches to "options" and hides the waveform. The second click returns to
    // the state that was active when options was entered.
    tg::click(*settings);
    EXPECT_EQ(definition->guiState, "options");
    EXPECT_TRUE(open.get<components::Options>("vorelAudioProcessorEditor_Options")->isVisible());
    EXPECT_FALSE(open.get<components::WaveformGraph>("waveformRenderer_waveform")->isVisible());

    tg::click(*settings);
    EXPECT_EQ(definition->guiState, "multiBand_2");
    EXPECT_FALSE(open.get<components::Options>("vorelAudioProcessorEditor_Options")->isVisible());
    EXPECT_TRUE(open.get<zel::components::LinearSlider>("transientShaper3_Attack")->isVisible());
}

TEST(Editor, OptionsCloseButtonFollowsTheBandState)
{
    OpenEditor open;
    auto definition = open.definition();
    auto close = open.get<zel::components::ChangeStateButton>("vorelOptions_CloseButton");
    auto settings = open.get<components::SettingsButton>("vorelAudioProcessorEditor_SettingsButton");

    // For each starting state, opening options must give the close button a targetState equal to
    // that state. Clicking close then has to restore it.
    for (const char* state : { "singleBand", "multiBand_0", "multiBand_2" })
    {
        definition->guiState = state;
        definition->apply();
        tg::click(*settings);
        ASSERT_EQ(definition->guiState, "options");
        EXPECT_EQ(close->targetState, state);
        tg::click(*close);
        EXPECT_EQ(definition->guiState, state);
    }
}

TEST(Editor, SizeButtonsResizeEveryScreenAndRememberTheSize)
{
    // The settings file is deleted so the size written by the clicks below does not reach later
    // tests.
    settingsFile().deleteFile();
    OpenEditor open;
    auto definition = open.definition();
    auto knob = open.get<zel::components::BaseSlider>("gainInput_Gain");
    // A copy kept from x1, used after resizing to check that the knob's artwork was replaced.
    const auto x1Image = knob->image;

    // Clicked as on a screen that holds every size (a size larger than the screen can't be chosen).
    const auto choose = [&](const char* id) {
        auto button = open.get<zel::components::ChangeSizeBool>(id);
        // Sizes larger than the test display are disabled. Enabling the button first lets the
        // click go through on any screen.
        button->setEnabled(true);
        tg::click(*button);
    };
    choose("vorelOptions_ChangeSizeButtonX4");
    EXPECT_EQ(open.editor->getBounds(), boundsOf("VorelAudioProcessorEditor", "x4"));
    EXPECT_EQ(knob->getBounds(), boundsOf("gainInput_Gain", "x4"));
    // The knob's artwork is the set made for x4, not the x1 picture scaled up. At x2 the same knob
    // is 108 pixels wide.
    EXPECT_EQ(knob->image.getWidth(), 144);
    EXPECT_NE(dynamic_cast<look_and_feel::LookAndFeel_x4*>(&open.editor->getLookAndFeel()), nullptr);
    EXPECT_EQ(open.setting("defaultEditorSize"), "x4");
    // The band-frequency click tolerance grows with the editor size.
    EXPECT_EQ(open.get<components::SpectrumGraph>("vorelChain_Spectrum")->getBandFreqTolerance(), 10);

    choose("vorelOptions_ChangeSizeButtonX2");
    EXPECT_EQ(open.editor->getBounds(), boundsOf("VorelAudioProcessorEditor", "x2"));
    EXPECT_EQ(knob->getBounds(), boundsOf("gainInput_Gain", "x2"));
    EXPECT_EQ(open.get<components::Options>("vorelAudioProcessorEditor_Options")->getBounds(),
              boundsOf("vorelAudioProcessorEditor_Options", "x2"));
    EXPECT_EQ(knob->image.getWidth(), 108);
    // After going from x4 down to x2, the knob must hold newly loaded artwork rather than the
    // original x1 image.
    EXPECT_FALSE(sameImage(knob->image, x1Image));
    // The size buttons act as a group: choosing x2 turns off the x4 button that was lit before.
    EXPECT_FALSE(open.get<zel::components::ChangeSizeBool>("vorelOptions_ChangeSizeButtonX4")->getToggleState());
    EXPECT_EQ(open.setting("defaultEditorSize"), "x2");

    open.close();
    open.open();
    EXPECT_EQ(open.setting("defaultEditorSize"), "x2");
    // The expected size is computed for the actual display, so the check holds whether or not x2
    // fits the screen the test runs on.
    EXPECT_EQ(open.definition()->editorSize, gui::layout::editorSizeThatFits("x2", screenArea().getWidth(), screenArea().getHeight()))
        << "reopens at the stored size where it fits the screen";
    settingsFile().deleteFile();
}

TEST(EditorSize, TheLargestSizeThatFitsTheScreen)
{
    struct Case
    {
        const char* stored;
        int width, height;
        const char* opened;
    };
    // Each case gives the stored choice, the screen size and the size expected to open. The result
    // is the largest size no larger than the stored one that fits, and x1 when none fits.
    const Case cases[] = {
        { "x4", 1366, 768, "x1" },  // x2 (1431 x 870) is too large as well
        { "x4", 1920, 1080, "x2" }, // x4 is 1160 high
        { "x4", 1920, 1200, "x4" },
        { "x2", 1366, 768, "x1" },
        { "x2", 2560, 1440, "x2" }, // never larger than the stored choice
        { "x1", 2560, 1440, "x1" },
        { "x1", 800, 600, "x1" },   // nothing fits: the smallest
        { "x4", 1431, 870, "x2" },  // exactly the x2 window
    };
    // A size fits when both of its dimensions are within the screen's. The last case shows that
    // exactly equal dimensions count as fitting.
    for (const auto& c : cases)
        EXPECT_EQ(gui::layout::editorSizeThatFits(c.stored, c.width, c.height), c.opened) << c.stored << " on " << c.width << " x " << c.height;
}

TEST(EditorSize, AStoredSizeTooLargeForTheScreenOpensSmallerAndStaysStored)
{
    const auto area = screenArea();
    // With no display, or one large enough for the 1908 x 1160 x4 window, nothing would be
    // reduced, so the test has nothing to check.
    if (area.isEmpty() || (area.getWidth() >= 1908 && area.getHeight() >= 1160))
        GTEST_SKIP() << "the display holds the x4 window (run under xvfb-run -a, whose screen is 640 x 480)";

    {
        // The first editor only stores x4 and is destroyed at the end of this block, before the
        // second one opens and reads the stored value.
        OpenEditor open;
        open.processor.getServices()->appProperties->getUserSettings()->setValue("defaultEditorSize", "x4");
    }
    OpenEditor open;
    const auto opened = open.definition()->editorSize;
    // The window opens at the largest size that fits, while the stored setting keeps the user's x4
    // choice.
    EXPECT_NE(opened, "x4");
    EXPECT_EQ(opened, gui::layout::editorSizeThatFits("x4", area.getWidth(), area.getHeight()));
    EXPECT_EQ(open.editor->getBounds(), boundsOf("VorelAudioProcessorEditor", opened));
    EXPECT_EQ(open.setting("defaultEditorSize"), "x4") << "the stored choice is kept";

    // The options panel shows the size the window has, and marks the one that does not fit.
    auto x4 = open.get<zel::components::ChangeSizeBool>("vorelOptions_ChangeSizeButtonX4");
    // The x4 button is neither lit nor fully opaque, and its tooltip explains why. The lit button
    // is the size the window actually has.
    EXPECT_FALSE(x4->getToggleState());
    EXPECT_TRUE(open.get<zel::components::ChangeSizeBool>(opened == "x2" ? "vorelOptions_ChangeSizeButtonX2" : "vorelOptions_ChangeSizeButtonX1")
                    ->getToggleState());
    EXPECT_LT(x4->getAlpha(), 1.0f);
    EXPECT_TRUE(x4->getTooltip().contains("larger than this screen"));
    // A size that fits stays fully opaque.
    EXPECT_FLOAT_EQ(open.get<zel::components::ChangeSizeBool>("vorelOptions_ChangeSizeButtonX1")->getAlpha(), 1.0f);
    settingsFile().deleteFile();
}

TEST(Editor, ControlsAreBoundToTheirParameters)
{
    OpenEditor open;
    struct Case
    {
        const char* id;
        const char* parameter;
        float value;
    };
    // Each control id is paired with its parameter name and a value. Setting the parameter must
    // move the knob to that value within 1e-3.
    const Case cases[] = { { "gainInput_Gain", "Input Gain", -6.0f },    { "gainOutput_Gain", "Output Gain", 3.0f },
                           { "dryWetNYCompression_DryWetValue", "NYC", 0.25f }, { "air_Presence", "Presence", 0.5f },
                           { "air_air", "Air", 0.7f },                   { "dryWetGlobal_DryWetValue", "Mix", 0.4f } };
    for (auto& c : cases)
    {
        auto knob = open.get<zel::components::BaseSlider>(c.id);
        setParameter(open.processor, c.parameter, c.value);
        EXPECT_NEAR(knob->getValue(), c.value, 1.0e-3) << c.id;
    }

    // Host-to-slider direction for a transient shaper parameter.
    setParameter(open.processor, "Length SB", 0.3f);
    EXPECT_NEAR(open.get<zel::components::LinearSlider>("transientShaperSingle_Tail")->getValue(), 0.3, 1.0e-3);
    const std::pair<const char*, const char*> shapers[] = { { "transientShaperSingle_Attack", "Transient SB" },
                                                            { "transientShaper1_Attack", "Transient MB 1" },
                                                            { "transientShaper3_Tail", "Length MB 3" } };
    for (auto [id, parameter] : shapers)
    {
        // Slider-to-parameter direction. sendNotificationSync writes the parameter before setValue
        // returns, so getParameter can be read at once.
        open.get<zel::components::LinearSlider>(id)->setValue(-0.5, juce::sendNotificationSync);
        EXPECT_NEAR(getParameter(open.processor, parameter), -0.5f, 1.0e-3f) << id;
    }

    auto bypass = open.get<zel::components::BaseBool>("vorelChain_Bypass");
    tg::click(*bypass);
    // The bypass button's toggle and the parameter, read as on when at or above 0.5, must agree
    // after the click, whatever the starting state.
    EXPECT_EQ(getParameter(open.processor, "Bypass") >= 0.5f, bypass->getToggleState());

    // Meters read their gain stage.
    EXPECT_TRUE(open.get<zel::components::LevelMeter>("gainInput_LeftVolume")->levelSource != nullptr);
    EXPECT_TRUE(open.get<zel::components::LevelMeter>("gainOutput_RightVolume")->levelSource != nullptr);
}

TEST(Editor, OversamplingAndTruePeakButtonsFollowTheirParameters)
{
    OpenEditor open;
    const char* ids[] = { "vorelOptions_OversamplingOff", "vorelOptions_Oversampling2x", "vorelOptions_Oversampling4x",
                          "vorelOptions_Oversampling8x" };
    // Collects the indexes of the lit oversampling buttons. Comparing with a one-element vector
    // checks that exactly that one button is lit.
    auto lit = [&]
    {
        std::vector<int> on;
        for (int k = 0; k < 4; ++k)
            if (open.get<zel::components::BaseBool>(ids[k])->getToggleState())
                on.push_back(k);
        return on;
    };
    // Oversampling starts at index 0, the off button.
    EXPECT_EQ(lit(), std::vector<int> { 0 });

    // A click chooses its factor, and only its button is lit; a click on the lit one changes nothing.
    for (const int k : { 2, 3, 3, 1, 0 })
    {
        tg::click(*open.get<zel::components::BaseBool>(ids[k]));
        EXPECT_EQ(getParameter(open.processor, "Oversampling"), (float) k);
        EXPECT_EQ(lit(), std::vector<int> { k });
    }
    // The host (or a preset) moves it: the buttons follow.
    setParameter(open.processor, "Oversampling", 2.0f);
    // A value set from outside the editor must relight the matching button.
    EXPECT_EQ(lit(), std::vector<int> { 2 });

    auto truePeak = open.get<zel::components::BaseBool>("vorelOptions_TruePeakButton");
    EXPECT_FALSE(truePeak->getToggleState());
    tg::click(*truePeak);
    EXPECT_EQ(getParameter(open.processor, "True Peak"), 1.0f);
    // True Peak must follow the parameter back to off, as it followed the click to on.
    setParameter(open.processor, "True Peak", 0.0f);
    EXPECT_FALSE(truePeak->getToggleState());
}

TEST(Editor, ReopeningBindsEverythingAgain)
{
    OpenEditor open;
    const auto attached = open.processor.getServices()->paramsService->getNumAttachments();
    // A full editor binds many controls, so the count serves as a baseline.
    EXPECT_GT(attached, 20u);
    open.close();
    // Closing must release every attachment and clear the chain's guiAttached flag.
    EXPECT_EQ(open.processor.getServices()->paramsService->getNumAttachments(), 0u);
    EXPECT_FALSE(open.processor.getChain()->guiAttached);

    open.open();
    // Reopening must restore exactly the same count. More would mean old bindings were left
    // behind, fewer would mean some controls are unbound.
    EXPECT_EQ(open.processor.getServices()->paramsService->getNumAttachments(), attached);
    setParameter(open.processor, "Mix", 0.3f);
    EXPECT_NEAR(open.get<zel::components::BaseSlider>("dryWetGlobal_DryWetValue")->getValue(), 0.3, 1.0e-3);
}

TEST(Editor, SingleMultiSwitchShowsBandTwo)
{
    OpenEditor open;
    auto bandSwitch = open.get<components::SingleMultiBandSwitch>("vorelChain_SplitOrSingleBand");
    // The switch starts on, which means single band.
    ASSERT_TRUE(bandSwitch->getToggleState());
    tg::click(*bandSwitch);
    EXPECT_EQ(open.definition()->guiState, "multiBand_1");
    // Leaving single band writes a Single/Multi value below 0.5 and shows band state 1.
    EXPECT_LT(getParameter(open.processor, "Single/Multi"), 0.5f);
    tg::click(*bandSwitch);
    EXPECT_EQ(open.definition()->guiState, "singleBand");
}

TEST(MultiBandPanel, SoloAndMuteWriteTheOffParameters)
{
    OpenEditor open;
    auto solo1 = open.get<components::SoloButton>("vorelChain_Solo1");
    auto mute2 = open.get<components::MuteButton>("vorelChain_Mute2");
    // Reads a band's off parameter as a bool, on at or above 0.5.
    const auto off = [&](int band) { return getParameter(open.processor, "Off Param " + juce::String(band)) >= 0.5f; };

    // Soloing band 1 turns bands 2 and 3 off. The later lines trace one sequence of mute and solo
    // presses, and after each press all three off values are checked.
    tg::click(*solo1);
    EXPECT_FALSE(off(1));
    EXPECT_TRUE(off(2));
    EXPECT_TRUE(off(3));

    tg::click(*mute2);
    EXPECT_FALSE(off(2));
    EXPECT_TRUE(off(3));

    tg::click(*mute2);
    EXPECT_TRUE(off(2)); // unmuted while band 1 is soloed

    // A second click on solo 1 clears it, and every band is on again.
    tg::click(*solo1);
    EXPECT_FALSE(off(1));
    EXPECT_FALSE(off(2));
    EXPECT_FALSE(off(3));
}

TEST(MultiBandPanel, CrossoverSpacingRuleInBothDragDirections)
{
    // A slider built without an editor, so applySpacingRule can be called with exact values. Its
    // range and size match the waveform area.
    components::FrequencySlider slider;
    slider.setRange(50.0, 15000.0, 0.0);
    slider.setSize(617, 171);

    struct Case
    {
        double lo, hi;
        int dragged;
        double expectedLo, expectedHi;
    };
    // dragged selects which thumb moved: 1 is the low thumb, 2 the high one, 0 none. The rule
    // keeps high at least 1.5 times low. Worked values: 1200 / 1.5 = 800, 50 x 1.5 = 75, 1000 x
    // 1.5 = 1500 and 15000 / 1.5 = 10000. The pair 1000 and 2000 already has a ratio of 2, so
    // nothing moves.
    const Case cases[] = {
        { 1000.0, 1200.0, 2, 800.0, 1200.0 },   // high dragged down: low follows at high / 1.5
        { 50.0, 60.0, 2, 50.0, 75.0 },          // low at the range start: high stops at 1.5 x start
        { 1000.0, 1200.0, 1, 1000.0, 1500.0 },  // low dragged up: high pushed to 1.5 x low
        { 12000.0, 15000.0, 1, 10000.0, 15000.0 }, // high at the range end: low held at end / 1.5
        { 1000.0, 2000.0, 1, 1000.0, 2000.0 },  // far enough apart: nothing
        { 1000.0, 1200.0, 0, 1000.0, 1200.0 },  // no drag: nothing
    };
    for (auto& c : cases)
    {
        slider.setMinAndMaxValues(c.lo, c.hi, juce::dontSendNotification);
        slider.applySpacingRule(c.dragged);
        EXPECT_NEAR(slider.getMinValue(), c.expectedLo, 1.0e-6) << c.lo << " " << c.hi << " " << c.dragged;
        EXPECT_NEAR(slider.getMaxValue(), c.expectedHi, 1.0e-6) << c.lo << " " << c.hi << " " << c.dragged;
    }
}

TEST(MultiBandPanel, DraggingTheHighThumbBelowTheRulePushesTheLowOne)
{
    OpenEditor open;
    auto definition = open.definition();
    definition->guiState = "multiBand_1";
    definition->apply();
    auto slider = open.get<components::FrequencySlider>("vorelChain_Frequency");
    // sendNotificationSync updates the parameters now, so the drag starts from 1000 and 8000 Hz.
    slider->setMinAndMaxValues(1000.0, 8000.0, juce::sendNotificationSync);

    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const auto y = (float) slider->getHeight() / 2.0f;
    // Positions are taken from the slider's own value-to-pixel mapping. The drag therefore aims at
    // 1200 Hz exactly, apart from pixel rounding.
    const juce::Point<float> from((float) slider->getPositionOfValue(8000.0), y);
    const juce::Point<float> to((float) slider->getPositionOfValue(1200.0), y);
    slider->mouseDown(tg::mouseEvent(*slider, from, left));
    slider->mouseDrag(tg::mouseEvent(*slider, to, left, true));
    slider->mouseUp(tg::mouseEvent(*slider, to, left, true));

    // The 40 Hz tolerance allows for rounding the target to a pixel. The low thumb must sit at
    // high / 1.5, about 800, and the Freq Low parameter must follow it.
    EXPECT_NEAR(slider->getMaxValue(), 1200.0, 40.0);
    EXPECT_NEAR(slider->getMinValue(), slider->getMaxValue() / 1.5, 1.0e-3);
    EXPECT_NEAR(getParameter(open.processor, "Freq Low"), slider->getMinValue(), 0.5);
}

TEST(MultiBandPanel, ClickSelectsTheBandAndNearACrossoverKeepsIt)
{
    OpenEditor open;
    auto definition = open.definition();
    definition->guiState = "multiBand_1";
    definition->apply();

    auto spectrum = open.get<components::SpectrumGraph>("vorelChain_Spectrum");
    auto panel = open.get<components::MultiBand>("vorelChain_MultiBand");
    // The listener is built by hand and driven through pressAt with screen coordinates, so no real
    // mouse events are needed.
    listeners::MultiBandMouseListener listener(spectrum, panel);
    const auto bounds = spectrum->getScreenBounds();
    // Maps a frequency to a pixel within the graph. position() is normalised between the first and
    // last display frequencies, 20000 / 1024 and 20000 x 1023 / 1024 Hz, and then scaled to the
    // graph's width.
    const auto pixelOf = [&](float frequency) {
        const float first = components::SpectrumGraph::position(20000.0f / 1024.0f);
        const float last = components::SpectrumGraph::position(20000.0f * 1023.0f / 1024.0f);
        return juce::roundToInt((components::SpectrumGraph::position(frequency) - first) / (last - first) * (float) spectrum->getWidth());
    };

    // 100 Hz lies in the lowest band, 15000 Hz in the highest and 2500 Hz in the middle one. A
    // press just beside a crossover, and a press left of the graph, leave the band state as it
    // was.
    listener.pressAt({ bounds.getX() + pixelOf(100.0f), bounds.getCentreY() });
    EXPECT_EQ(definition->guiState, "multiBand_0");
    listener.pressAt({ bounds.getX() + pixelOf(800.0f) + 1, bounds.getCentreY() }); // within the tolerance
    EXPECT_EQ(definition->guiState, "multiBand_0");
    listener.pressAt({ bounds.getX() + pixelOf(15000.0f), bounds.getCentreY() });
    EXPECT_EQ(definition->guiState, "multiBand_2");
    listener.pressAt({ bounds.getX() + pixelOf(2500.0f), bounds.getCentreY() });
    EXPECT_EQ(definition->guiState, "multiBand_1");
    listener.pressAt({ bounds.getX() - 5, bounds.getCentreY() }); // outside the graph
    EXPECT_EQ(definition->guiState, "multiBand_1");
}

TEST(SpectrumGraph, DisplayPointsReadTheirBinsAt44100)
{
    // The expected values for binFor, position and pointOf pin the display mapping at 44100 Hz, so
    // a change to any of them shows up here.
    const std::pair<int, int> cases[] = { { 1, 1 }, { 100, 91 }, { 1023, 928 } };
    for (auto [point, bin] : cases)
        EXPECT_EQ(components::SpectrumGraph::binFor(point, 44100.0f), bin) << point;
    EXPECT_NEAR(components::SpectrumGraph::position(800.0f), 690.50f, 0.01f);
    EXPECT_EQ(components::SpectrumGraph::pointOf(8000.0f), 410);
}

TEST(LevelMeter, HalfScaleSettlesOnFrame24)
{
    const std::pair<double, int> cases[] = { { 1.0, 27 }, { 0.5, 24 }, { 0.0, 0 } };
    for (auto [level, frame] : cases)
    {
        // 27 is passed to the constructor. At full level the meter settles on frame 27, and with
        // silence on frame 0.
        zel::components::LevelMeter meter(27);
        // Structured bindings cannot be captured by a lambda before C++20, so level is copied into
        // an init-capture.
        meter.levelSource = [level = level] { return level; };
        // Starting at 0.3 and running 100 ticks checks where the meter settles, from above for
        // silence and from below for the louder levels.
        meter.currentLevel = 0.3;
        for (int tick = 0; tick < 100; ++tick)
            meter.timerCallback();
        EXPECT_EQ(meter.frameIndex(), frame) << level;
    }
}

TEST(WaveformGraph, SilenceDrawsAHairline)
{
    components::AudioVisualizer envelope(2048, 96);
    // A long run of silence must still draw a line: the newest point spans -0.0005 to 0.0005
    // instead of collapsing to zero height.
    envelope.push({ std::vector<float>(96 * 20, 0.0f) });
    const auto newest = envelope.newestPoint();
    EXPECT_FLOAT_EQ(newest.getStart(), -0.0005f);
    EXPECT_FLOAT_EQ(newest.getEnd(), 0.0005f);

    // A mono and a stereo push: the louder sample wins with its sign.
    envelope.push({ std::vector<float>(96, 0.1f), std::vector<float>(96, -0.6f) });
    envelope.push({ std::vector<float>(96, 0.0f) });
    // The expected value is read after a further silent push. Of 0.1 and -0.6, the larger
    // magnitude is kept together with its sign.
    EXPECT_FLOAT_EQ(envelope.newestPoint().getStart(), -0.6f);
}

TEST(WaveformGraph, WheelZoomStaysWithinItsSpans)
{
    // Built with no processor and no options, since only the zoom arithmetic is tested.
    components::WaveformGraph graph(nullptr, {});
    for (int notch = 0; notch < 10; ++notch)
        graph.zoom(1.0f);
    // Ten notches in stop at a span of 256, and thirty notches out stop at 2048. Extra notches
    // past either end change nothing.
    EXPECT_EQ(graph.visibleSpan, 256);
    for (int notch = 0; notch < 30; ++notch)
        graph.zoom(-1.0f);
    EXPECT_EQ(graph.visibleSpan, 2048);
}

TEST(PresetBrowsing, StepsAndWrapsAround)
{
    OpenEditor open;
    auto combo = open.get<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox");
    auto next = open.get<zel::components::ChangeItemBrowserButton>("vorelAudioProcessorEditor_PresetRightButton");
    auto previous = open.get<zel::components::ChangeItemBrowserButton>("vorelAudioProcessorEditor_PresetLeftButton");
    const int count = combo->getNumItems();
    ASSERT_GE(count, 2);
    // Item id 1 is "No Preset" and id 2 is "Init", so one step forward loads Init.
    EXPECT_EQ(combo->getSelectedId(), 1);
    EXPECT_EQ(combo->getText(), "No Preset");

    setParameter(open.processor, "Mix", 0.2f);
    tg::click(*next);
    EXPECT_EQ(combo->getSelectedId(), 2);
    EXPECT_EQ(combo->getText(), "Init");
    // Mix was moved to 0.2 first, so a return to 1 shows that Init reset the parameters and did
    // not just change the label.
    EXPECT_NEAR(getParameter(open.processor, "Mix"), 1.0f, 1.0e-4f); // Init restores the initial state

    // From id 2, two steps back pass "No Preset" and wrap to the last item. One step forward from
    // the last item wraps to id 1.
    tg::click(*previous);
    tg::click(*previous);
    EXPECT_EQ(combo->getSelectedId(), count);
    tg::click(*next);
    EXPECT_EQ(combo->getSelectedId(), 1);
}

TEST(PresetBrowsing, RescanSelectsNoPresetAndSaveSelectsTheNewPreset)
{
    OpenEditor open;
    auto combo = open.get<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox");
    auto presets = open.processor.getServices()->presets;

    tg::click(*open.get<zel::components::ChangeItemBrowserButton>("vorelAudioProcessorEditor_PresetRightButton"));
    ASSERT_EQ(combo->getText(), "Init");
    // A rescan drops the current selection and falls back to "No Preset".
    tg::click(*open.get<zel::components::RescanButton>("vorelOptions_RescanButton"));
    EXPECT_EQ(combo->getSelectedId(), 1);
    EXPECT_EQ(presets->getPresetName(), "No Preset");

    setParameter(open.processor, "Air", 0.6f);
    // The save dialog only offers folders that exist.
    ASSERT_TRUE(presets->getUserFolder().createDirectory());
    const auto file = presets->getUserFolder().getChildFile("Editor Saved.qn");
    // Saving selects the new file in the combo and uses its name without the extension. The
    // parameters are left as they were.
    presets->saveToChosenFile(file);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(combo->getText(), "Editor Saved");
    EXPECT_EQ(presets->getPresetName(), "Editor Saved");
    EXPECT_NEAR(getParameter(open.processor, "Air"), 0.6f, 1.0e-4f);
    // Removed so later tests do not list this preset.
    file.deleteFile();
}

TEST(Editor, InfoButtonOpensTheInstalledManual)
{
    OpenEditor open;
    auto info = open.get<zel::components::UrlButton>("vorelAudioProcessorEditor_InfoButton");
    const auto url = info->getURL();
    // The info button must point to a file on disk rather than a web address. Its text must
    // mention each listed topic.
    ASSERT_TRUE(url.isLocalFile());
    const auto page = url.getLocalFile();
    ASSERT_TRUE(page.existsAsFile()) << page.getFullPathName();
    const auto text = page.loadFileAsString();
    for (const char* topic : { "Signal flow", "THRESHOLD", "multi-band", "Presets and folders", "vorel render" })
        EXPECT_TRUE(text.contains(topic)) << topic;
    // Every picture the page shows lies beside it.
    int pictures = 0;
    // fromFirstOccurrenceOf without the marker returns the text after the next image tag, so each
    // pass moves past one tag. The loop ends when no tag remains and the result is empty, and
    // pictures then holds the number of tags.
    for (auto rest = text.fromFirstOccurrenceOf("<img src=\"", false, false); rest.isNotEmpty();
         rest = rest.fromFirstOccurrenceOf("<img src=\"", false, false), ++pictures)
    {
        // The source runs up to the closing quote and is resolved relative to the manual's folder,
        // so relative picture paths must exist next to it.
        const auto source = rest.upToFirstOccurrenceOf("\"", false, false);
        EXPECT_TRUE(page.getParentDirectory().getChildFile(source).existsAsFile()) << source;
    }
    EXPECT_GT(pictures, 0) << "the manual shows the editor";
}

TEST(Editor, InformationLabelNamesTheControlUnderTheMouse)
{
    OpenEditor open;
    auto label = open.get<juce::Label>("vorelAudioProcessorEditor_InformationLabel");
    auto nyc = open.get<zel::components::BaseSlider>("dryWetNYCompression_DryWetValue");
    setParameter(open.processor, "NYC", 0.25f);
    // Nothing is under the mouse yet, so the label is empty.
    EXPECT_TRUE(label->getText().isEmpty());

    const juce::Point<float> centre = nyc->getLocalBounds().getCentre().toFloat();
    nyc->mouseEnter(tg::mouseEvent(*nyc, centre, {}));
    // Mouse listeners hear about events that reach the component through the desktop; call them
    // as the component's dispatch does.
    auto* listener = std::dynamic_pointer_cast<gui::definitions::VorelGuiDefinition>(open.definition())->informationListener.get();
    // The listener receives the same event the component got and writes the parameter name, two
    // spaces and the slider's own text for its value.
    listener->mouseEnter(tg::mouseEvent(*nyc, centre, {}));
    EXPECT_EQ(label->getText(), "NYC  " + nyc->getTextFromValue(nyc->getValue()));
    EXPECT_TRUE(label->getText().contains("0.25") || label->getText().contains("25"));

    // Leaving the control clears the label.
    listener->mouseExit(tg::mouseEvent(*nyc, centre, {}));
    EXPECT_TRUE(label->getText().isEmpty());
}

TEST(Editor, OptionsShowTheVersionAloneAndTheMakerLinkOpensTheManualsAbout)
{
    OpenEditor open;
    auto options = open.get<components::Options>("vorelAudioProcessorEditor_Options");
    for (auto* child : options->getChildren())
    {
        // No visible label in the options panel may mention a date.
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isVisible())
        {
            EXPECT_FALSE(label->getText().containsIgnoreCase("date")) << label->getText() << ": nothing checks for updates";
        }
    }
    EXPECT_EQ(open.get<juce::Label>("vorelOptions_VersionNoLabel")->getText(), "v 1.1.7");

    const auto url = open.get<zel::components::UrlButton>("vorelOptions_QuelmarURLButton")->getURL().toString(true);
    // The link opens the local manual at its about section. The page is found by dropping
    // everything from the last "#".
    ASSERT_TRUE(url.startsWith("file://") && url.endsWith("#about")) << url;
    const auto page = juce::URL(url.upToLastOccurrenceOf("#", false, false)).getLocalFile();
    ASSERT_TRUE(page.existsAsFile()) << page.getFullPathName();
    EXPECT_TRUE(page.loadFileAsString().contains("id=\"about\""));

    // The link's words, where the panel's artwork draws them, take the click too: the component
    // under every part of them opens the same page.
    tg::click(*open.get<components::SettingsButton>("vorelAudioProcessorEditor_SettingsButton"));
    ASSERT_EQ(open.definition()->guiState, "options");
    const auto artworkItems = vorel::artwork::listArtwork();
    const auto panelItem = std::find_if(artworkItems.begin(), artworkItems.end(), [](const auto& item) { return item.name == "settings_screen"; });
    ASSERT_NE(panelItem, artworkItems.end());
    for (const auto& text : vorel::artwork::textsOf(*panelItem, "x1"))
    {
        if (text.text != "ABOUT VOREL" && text.text != "QUELMAR")
            continue;
        SCOPED_TRACE(text.text);
        // "ABOUT VOREL" starts at its box's left, "QUELMAR" ends at its box's right.
        const float left = text.text == "QUELMAR" ? text.area.getRight() - text.width : text.area.getX();
        const float centreY = text.area.getCentreY();
        // A 3 x 3 grid of points inside each text: near both ends, the middle, and 30 % of the
        // text height above and below its centre. Each point must land on a URL button with the
        // same URL.
        for (const float x : { left + 1.0f, left + text.width * 0.5f, left + text.width - 1.0f })
            for (const float y : { centreY - text.pixelHeight * 0.3f, centreY, centreY + text.pixelHeight * 0.3f })
            {
                auto* under = dynamic_cast<zel::components::UrlButton*>(options->getComponentAt(juce::Point<float>(x, y).roundToInt()));
                ASSERT_NE(under, nullptr) << x << ", " << y;
                EXPECT_EQ(under->getURL().toString(true), url);
            }
    }
}

TEST(EditorSize, AHostScaleDrawsWithTheArtworkForItAndSizesTheHostWindowToMatch)
{
    settingsFile().deleteFile();
    struct Case
    {
        float hostScale;
        const char* chosen;
        const char* artwork;
        float leftOver; // the transform that remains
        int width, height; // of the window the host shows
    };
    // Each case gives the host scale, the chosen size, the artwork set expected, the scale still
    // applied as a transform, and the host window size. For example, 1.25 with x1 gives 954 x 1.25
    // = 1192.5, about 1193, drawn with x2 artwork reduced by 1.25 / 1.5. Scale 2 with x2 gives
    // 1431 x 2 = 2862: the x4 artwork enlarged by 1.5, since no larger set exists.
    const Case cases[] = {
        { 1.0f, "x1", "x1", 1.0f, 954, 580 },
        { 1.5f, "x1", "x2", 1.0f, 1431, 870 },
        { 2.0f, "x1", "x4", 1.0f, 1908, 1160 },
        { 1.25f, "x1", "x2", 1.25f / 1.5f, 1193, 725 }, // reduced from x2, not enlarged from x1
        { 2.0f, "x2", "x4", 1.5f, 2862, 1740 },          // nothing larger than x4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.hostScale) + " " + c.chosen);
        OpenEditor open;
        // As a plug-in wrapper holds the editor: in a component of its own, sized to contain it.
        juce::Component wrapper;
        wrapper.addAndMakeVisible(*open.editor);
        // The editor's bounds in the wrapper's coordinates, including its transform. This is the
        // area a wrapper sizes its window to.
        const auto contain = [&] { return wrapper.getLocalArea(open.editor.get(), open.editor->getLocalBounds()); };
        wrapper.setBounds(contain());

        // Choosing the size as the options panel's size button would.
        open.definition()->chooseEditorSize(c.chosen); // the options panel's size button

        // The VST3 wrapper's order: the editor's own area of the old window, the scale, those
        // bounds again, then the host's window from the editor.
        const auto previous = open.editor->getLocalArea(&wrapper, wrapper.getLocalBounds());
        open.editor->setScaleFactor(c.hostScale);
        // Setting the bounds again after the scale, with the position moved to 0,0, matches the
        // order in which the wrapper reapplies the editor's own area.
        open.editor->setBounds(previous.withPosition(0, 0));
        const auto window = contain();

        EXPECT_EQ(open.definition()->editorSize, c.artwork);
        EXPECT_EQ(open.get<zel::components::BaseSlider>("gainInput_Gain")->image.getWidth(),
                  boundsOf("gainInput_Gain", c.artwork).getWidth())
            << "the knob's artwork is the set made for this size";
        EXPECT_NEAR(open.editor->getTransform().mat00, c.leftOver, 1.0e-4f);
        // A tolerance of 1 pixel absorbs rounding of fractional sizes such as 1192.5.
        EXPECT_NEAR(window.getWidth(), c.width, 1);
        EXPECT_NEAR(window.getHeight(), c.height, 1);
        // Only the user's choice is stored, never the artwork set picked for the host scale.
        EXPECT_EQ(open.setting("defaultEditorSize"), c.chosen) << "the choice is remembered, not the artwork";
        // Detached before the scope ends, so the editor leaves the wrapper before either is
        // destroyed.
        wrapper.removeChildComponent(open.editor.get());
    }
    settingsFile().deleteFile();
}

TEST(EditorSize, JucesDesktopScalePicksTheArtworkAndKeepsTheWindowSize)
{
    settingsFile().deleteFile();
    auto& desktop = juce::Desktop::getInstance();
    // The global scale is shared by the whole process, so it is restored after this test.
    const float before = desktop.getGlobalScaleFactor();
    desktop.setGlobalScaleFactor(2.0f);
    {
        OpenEditor open;
        // Drawn at twice its size by JUCE: the x4 pictures, shrunk by half in the window's units.
        EXPECT_EQ(open.definition()->editorSize, "x4");
        EXPECT_NEAR(open.editor->getTransform().mat00, 0.5f, 1.0e-4f);
        // In its parent's coordinates the window keeps the x1 size of 954 x 580, because the 0.5
        // transform cancels JUCE's doubling.
        const auto window = open.editor->getBoundsInParent();
        EXPECT_EQ(window.getWidth(), 954);
        EXPECT_EQ(window.getHeight(), 580);
        // The desktop scale only picks the artwork: the stored size stays x1.
        EXPECT_EQ(open.setting("defaultEditorSize"), "x1");
    }
    // Restored only after the block, so the editor is destroyed while the scale of 2 still
    // applies.
    desktop.setGlobalScaleFactor(before);
    settingsFile().deleteFile();
}

// Icons read at 3:1 or more on their own background, as drawn at 100 %: the save key, and undo
// and redo also while they are dimmed (a fresh editor has nothing to undo or redo).
TEST(Editor, IconsReadAt3To1AlsoWhenDimmed)
{
    OpenEditor open;
    // Drawn at a scale of 1, so each pixel of the picture is one pixel of the editor at 100 %.
    const auto picture = open.editor->createComponentSnapshot(open.editor->getLocalBounds(), true, 1.0f);
    const struct
    {
        const char* id;
        bool enabled;
    } cases[] = { { "vorelAudioProcessorEditor_PresetSaveButton", true },
                  { "vorelAudioProcessorEditor_UndoButton", false },
                  { "vorelAudioProcessorEditor_RedoButton", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto button = open.get<juce::Component>(c.id);
        // Undo and redo are checked while disabled, so their dimmed drawing must still pass.
        EXPECT_EQ(button->isEnabled(), c.enabled);
        // The snapshot is in editor coordinates, so the button's bounds are mapped there from its
        // parent.
        const auto area = open.editor->getLocalArea(button->getParentComponent(), button->getBounds());
        // The background is the area's most common luminance (its median); the icon its pixel
        // farthest from it.
        std::vector<juce::Colour> pixels;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                pixels.push_back(picture.getPixelAt(x, y));
        ASSERT_FALSE(pixels.empty());
        auto byLuminance = [](juce::Colour a, juce::Colour b) { return tg::luminance(a) < tg::luminance(b); };
        // nth_element places the median-luminance pixel at the middle index without sorting the
        // whole area.
        std::nth_element(pixels.begin(), pixels.begin() + (long) pixels.size() / 2, pixels.end(), byLuminance);
        const auto background = pixels[pixels.size() / 2];
        // Starting at 1.0 means an area with no pixel differing from the background scores 1 and
        // fails the check.
        double best = 1.0;
        for (auto pixel : pixels)
            best = std::max(best, tg::contrast(pixel, background));
        EXPECT_GE(best, 3.0);
    }
}
