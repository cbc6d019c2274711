/*
 * Builds the main plug-in screen: it creates each control, registers it under its layout id with
 * its placements, images and look-and-feel for the sizes x4, x2 and x1, and adds it to the editor
 * in stacking order. It then sets which controls show and which actions run in the single-band
 * state, the three multi-band states and the options state. It also supplies the tooltip and
 * value-text tables, undo and redo buttons that follow the undo manager, a label naming the slider
 * under the mouse, and right-click menus with a typed-value field. The editor calls buildLayout,
 * then layoutBuilt, then controlsBound; controlsBound finds controls only after buildLayout made
 * them, and it stores the editor that controlMenu and typeValue need. Callbacks held by controls
 * reach the definition through weak pointers, so no control keeps it alive.
 */
#include "gui/editor/VorelGuiDefinition.h"
#include "core/DataFolders.h"
#include "core/Log.h"
#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/controls/CompareButtons.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/MeterReadouts.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/framework/ComponentActions.h"
#include "gui/layout/LayoutActions.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"
#include "gui/multiband/MultiBand.h"
#include "gui/options/Options.h"
#include "gui/presets/PresetControls.h"

namespace gui::definitions
{
using namespace zel::components;
using namespace ::components;

// The manual is a local HTML file in the shared data folder; the info button opens this URL.
juce::URL manualUrl()
{
    return juce::URL(getSharedDataFolder().getChildFile("Manual").getChildFile("index.html"));
}

// Built once, on the first call, and kept until exit. buildLayout applies it at its end; an id
// with no control, or whose control takes no tooltip, is skipped without error.
const std::vector<Tooltip>& controlTooltips()
{
    static const std::vector<Tooltip> table {
        { "gainInput_Gain", "Input gain, before all processing" },
        { "gainOutput_Gain", "Output gain, after all processing" },
        { "dryWetNYCompression_DryWetValue", "Parallel compression mixed in" },
        { "air_Presence", "Presence: high shelf around 4 kHz" },
        { "air_air", "Air: high shelf around 10 kHz" },
        { "dryWetGlobal_DryWetValue", "Mix: dry/wet balance of the whole effect" },
        { "vorelChain_SplitOrSingleBand", "One band of shaping, or three" },
        { "vorelChain_LimiterOrSoftClipper", "Limiter or soft clipper at the threshold" },
        { "vorelChain_Threshold", "Threshold: drag the line. The wheel zooms the waveform" },
        { "transientShaperSingle_Attack", "Attack: up brings out the hit, down softens it" },
        { "transientShaperSingle_Tail", "Tail: up brings out what follows the hit, down shortens it" },
        { "transientShaper1_Attack", "Low band attack: up brings out the hit, down softens it" },
        { "transientShaper1_Tail", "Low band tail: up brings out what follows the hit, down shortens it" },
        { "transientShaper2_Attack", "Mid band attack: up brings out the hit, down softens it" },
        { "transientShaper2_Tail", "Mid band tail: up brings out what follows the hit, down shortens it" },
        { "transientShaper3_Attack", "High band attack: up brings out the hit, down softens it" },
        { "transientShaper3_Tail", "High band tail: up brings out what follows the hit, down shortens it" },
        { "vorelChain_Bypass", "Bypass: the audio passes unprocessed" },
        { "vorelAudioProcessorEditor_SettingsButton", "Options" },
        { "vorelAudioProcessorEditor_InfoButton", "Open the manual" },
        { "vorelAudioProcessorEditor_PresetsComboBox", "Presets" },
        { "vorelAudioProcessorEditor_PresetSaveButton", "Save the current settings as a preset" },
        { "vorelAudioProcessorEditor_PresetRightButton", "Next preset" },
        { "vorelAudioProcessorEditor_PresetLeftButton", "Previous preset" },
        { "vorelAudioProcessorEditor_UndoButton", "Undo (Ctrl+Z)" },
        { "vorelAudioProcessorEditor_RedoButton", "Redo (Ctrl+Shift+Z)" },
        { "vorelAudioProcessorEditor_CompareButton", "A/B: switch between two complete settings, both kept with the project" },
        { "vorelAudioProcessorEditor_CompareCopyButton", "Copy the settings shown into the other slot of A/B" },
        { "vorelAudioProcessorEditor_LevelMatchButton",
          "Level-matched listening: the output at the input's loudness, to judge the shape and not the level. Never saved" },
        { "vorelChain_Frequency", "Crossovers: drag a handle" },
        { "vorelChain_Solo1", "Solo the low band" },
        { "vorelChain_Solo2", "Solo the mid band" },
        { "vorelChain_Solo3", "Solo the high band" },
        { "vorelChain_Mute1", "Shaping of the low band on or off" },
        { "vorelChain_Mute2", "Shaping of the mid band on or off" },
        { "vorelChain_Mute3", "Shaping of the high band on or off" },
        { "vorelOptions_ChangeSizeButtonX1", "Window size 100 %" },
        { "vorelOptions_ChangeSizeButtonX2", "Window size 150 %" },
        { "vorelOptions_ChangeSizeButtonX4", "Window size 200 %" },
        { "vorelOptions_PresetFolderButton", "Open the preset folder" },
        { "vorelOptions_RescanButton", "Rescan the preset folders" },
        { "vorelOptions_QuelmarURLButton", "About Vorel, in the manual" },
        { "vorelOptions_AboutLinkText", "About Vorel, in the manual" },
        { "vorelOptions_CloseButton", "Close the options" },
    };
    return table;
}

// Chooses, by exact id, how a control writes its value for popups, the information label and the
// typed-value field; an id not listed gets a default-constructed ValueText.
zel::components::ValueText valueTextFor(const std::string& id)
{
    using zel::components::ValueText;
    if (id == "gainInput_Gain" || id == "gainOutput_Gain")
        return ValueText::decibels(-40.0); // the bottom of the range is silence
    if (id == "vorelChain_Threshold")
        return ValueText::decibels();
    if (id == "air_Presence" || id == "air_air")
        return ValueText::shelfDecibels(4.0);
    if (id == "dryWetGlobal_DryWetValue" || id == "dryWetNYCompression_DryWetValue")
        return ValueText::percent();
    // rfind with position 0 can only match at the start, so this is a prefix test: it covers all
    // eight ids from transientShaperSingle_Attack to transientShaper3_Tail.
    if (id.rfind("transientShaper", 0) == 0)
        return ValueText::signedPercent();
    if (id == "vorelChain_Frequency")
        return ValueText::hertz();
    return {};
}

// Listening to the undo manager makes the buttons follow every change to the history, whoever made
// it; the refresh at the end sets their state at once. Both buttons must be non-null, as refresh
// dereferences them.
HistoryButtons::HistoryButtons(std::shared_ptr<juce::UndoManager> historyToUse, std::shared_ptr<juce::Button> undo,
                               std::shared_ptr<juce::Button> redo)
    : history(std::move(historyToUse)), undoButton(std::move(undo)), redoButton(std::move(redo))
{
    if (history != nullptr)
        history->addChangeListener(this);
    refresh();
}

// Unregisters so the undo manager never notifies a listener that no longer exists.
HistoryButtons::~HistoryButtons()
{
    if (history != nullptr)
        history->removeChangeListener(this);
}

// Each button is enabled only while the history can go its way; a disabled one is also dimmed to
// 0.7 alpha, so its state shows without hovering.
void HistoryButtons::refresh()
{
    const auto show = [](juce::Button& button, bool possible) {
        button.setEnabled(possible);
        // Dimmed, the arrow still reads at 3:1 on the background.
        button.setAlpha(possible ? 1.0f : 0.7f);
    };
    // With no undo manager both buttons stay disabled and dimmed for good.
    show(*undoButton, history != nullptr && history->canUndo());
    show(*redoButton, history != nullptr && history->canRedo());
}

// The sliders are held by safe pointers, so one already deleted reads as null and is skipped; a
// live one must lose both listeners, or it would call into this object after it is freed.
InformationLabelListener::~InformationLabelListener()
{
    for (auto& [slider, name] : watched)
        if (slider != nullptr)
        {
            slider->removeMouseListener(this);
            slider->removeListener(this);
        }
}

// The mouse listener is added without nested children, so events arrive with the slider itself as
// their component, which is what textFor and show compare against.
void InformationLabelListener::watch(juce::Slider& slider, juce::String name)
{
    watched.emplace_back(&slider, std::move(name));
    slider.addMouseListener(this, false);
    slider.addListener(this);
}

// Linear search over the watched sliders. The text is the name, two spaces, then the slider's own
// text for its current value: MIX with a value text of 50 gives "MIX  50"; an unwatched or deleted
// component gives an empty text, which clears the label.
juce::String InformationLabelListener::textFor(const juce::Component* component) const
{
    for (auto& [slider, name] : watched)
        if (slider.getComponent() == component && slider != nullptr)
            return name + "  " + slider->getTextFromValue(slider->getValue());
    return {};
}

// Remembers the slider the text belongs to, so that later value changes update the label only
// while that same slider is the one shown.
void InformationLabelListener::show(const juce::MouseEvent& event)
{
    shown = event.eventComponent;
    if (label != nullptr)
        label->setText(textFor(event.eventComponent), juce::dontSendNotification);
}

// Value changes from anywhere (a drag, the host, a preset) reach every watched slider's listener,
// but only the remembered one rewrites the label.
void InformationLabelListener::sliderValueChanged(juce::Slider* slider)
{
    if (label != nullptr && slider != nullptr && slider == shown.getComponent())
        label->setText(textFor(slider), juce::dontSendNotification);
}

// Entering, dragging, releasing and turning the wheel all rewrite the text, so it follows the
// value during a gesture and shows its final value after it.
void InformationLabelListener::mouseEnter(const juce::MouseEvent& event) { show(event); }
void InformationLabelListener::mouseDrag(const juce::MouseEvent& event) { show(event); }
void InformationLabelListener::mouseUp(const juce::MouseEvent& event) { show(event); }
void InformationLabelListener::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails&) { show(event); }

// Leaving forgets the slider too, so later changes to it no longer write to the label.
void InformationLabelListener::mouseExit(const juce::MouseEvent&)
{
    shown = nullptr;
    if (label != nullptr)
        label->setText({}, juce::dontSendNotification);
}

namespace
{
/** Adds a listener to the desktop as a global mouse listener, or removes it. */
void setGlobalListener(juce::MouseListener* listener, bool active)
{
    // Removing before adding makes the call idempotent: repeated calls with true leave the
    // listener registered once, and false on a listener not registered does nothing.
    if (listener == nullptr)
        return;
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeGlobalMouseListener(listener);
    if (active)
        desktop.addGlobalMouseListener(listener);
}

// Every id passed here must exist in the layout table, as the result of find is dereferenced
// without a check.
const layout::Control& row(const char* id)
{
    return *layout::find(id);
}
} // namespace

// The services may be null; each later use in this class checks them first.
VorelGuiDefinition::VorelGuiDefinition(std::shared_ptr<containers::ServiceContainer> servicesToUse)
    : GUIDefinitionBase(servicesToUse != nullptr ? servicesToUse->appProperties : nullptr, keys::black, keys::x1),
      services(std::move(servicesToUse))
{
}

// Detaches the preset manager from the combo box made here, so it no longer refers to this
// screen's control.
VorelGuiDefinition::~VorelGuiDefinition()
{
    if (services != nullptr && services->presets != nullptr)
        services->presets->detachComponent();

    auto& desktop = juce::Desktop::getInstance();
    // The desktop keeps plain pointers to global mouse listeners, so both are removed here, before
    // the resets below free them.
    if (waveformMouseListener != nullptr)
        desktop.removeGlobalMouseListener(waveformMouseListener.get());
    if (multiBandMouseListener != nullptr)
        desktop.removeGlobalMouseListener(multiBandMouseListener.get());

    // These callbacks are cleared before the objects they reach are released; onEditorSizeChosen
    // captures the editor itself.
    setWaveformListenerActive = nullptr;
    setMultiBandListenerActive = nullptr;
    onEditorSizeChosen = nullptr;
    waveformMouseListener.reset();
    multiBandMouseListener.reset();
    informationListener.reset();
    historyButtons.reset();
    // The compare slots are shared with the services and can outlive this screen, so their
    // callback into these buttons is dropped here.
    if (services != nullptr && services->compare != nullptr)
        services->compare->onChange = nullptr;
    services.reset();
}

// sizes and lookAndFeels pair by index: x4 with LookAndFeel_x4, x2 with LookAndFeel_x2, x1 with
// LookAndFeel_x1.
void VorelGuiDefinition::buildLayout(std::shared_ptr<juce::Component> editor)
{
    const auto dataFolder = getSharedDataFolder();
    const char* const sizes[] = { "x4", "x2", "x1" };

    // The switches find the listeners through the definition, which they must not keep alive.
    const std::weak_ptr<GUIDefinitionBase> self = weak_from_this();
    // The listener is looked up at call time, not captured, so the switch handed to the graph
    // works even though the listener is created after the graph.
    setWaveformListenerActive = [self](bool active) {
        if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()))
            setGlobalListener(definition->waveformMouseListener.get(), active);
    };
    setMultiBandListenerActive = [self](bool active) {
        if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()))
            setGlobalListener(definition->multiBandMouseListener.get(), active);
    };

    // Editor: placement, look and feel, background per size.
    {
        auto editorDefinition = std::make_shared<ComponentDefinition<juce::Component>>(dataFolder, "GUI/", "bg", editor);
        const auto& r = row("VorelAudioProcessorEditor").bounds;
        const std::shared_ptr<juce::LookAndFeel> lookAndFeels[] = { std::make_shared<look_and_feel::LookAndFeel_x4>(),
                                                                   std::make_shared<look_and_feel::LookAndFeel_x2>(),
                                                                   std::make_shared<look_and_feel::LookAndFeel_x1>() };
        // One size, one look-and-feel and one background image per pass, for all three sizes.
        for (int i = 0; i < 3; ++i)
        {
            const auto& b = r.at(sizes[i]);
            // Only the size: where the window lies is its container's business (the standalone
            // app puts it below its muted-input notice).
            editorDefinition->addSize(sizes[i], b.width, b.height);
            editorDefinition->addLookAndFeel(sizes[i], lookAndFeels[i]);
            editorDefinition->addImages({ { sizes[i], keys::black } });
        }
        addDefinition("VorelAudioProcessorEditor", editorDefinition);
    }

    // Creates a knob, registers it with the placements of its layout row and returns it, for the
    // stacking list and the information label below.
    const auto knob = [&](const char* id) {
        auto slider = std::make_shared<BaseSlider>();
        addDefinition(id, layout::defineControl(row(id), slider, dataFolder));
        return slider;
    };
    auto inputGain = knob("gainInput_Gain");
    auto outputGain = knob("gainOutput_Gain");
    auto nyc = knob("dryWetNYCompression_DryWetValue");
    auto presence = knob("air_Presence");
    auto air = knob("air_air");
    auto mix = knob("dryWetGlobal_DryWetValue");

    auto limiterSwitch = std::make_shared<BaseBool>();
    limiterSwitch->threeFrames = false;
    addDefinition("vorelChain_LimiterOrSoftClipper", layout::defineControl(row("vorelChain_LimiterOrSoftClipper"), limiterSwitch, dataFolder));

    auto bandSwitch = std::make_shared<SingleMultiBandSwitch>();
    bandSwitch->threeFrames = false;
    bandSwitch->setToggleState(true, juce::dontSendNotification);
    addDefinition("vorelChain_SplitOrSingleBand", layout::defineControl(row("vorelChain_SplitOrSingleBand"), bandSwitch, dataFolder));

    auto inputPeak = std::make_shared<PeakReadout>();
    auto outputPeak = std::make_shared<PeakReadout>();
    auto reduction = std::make_shared<ReductionMeter>();
    addDefinition("gainInput_PeakReadout", layout::defineControl(row("gainInput_PeakReadout"), inputPeak, dataFolder));
    addDefinition("gainOutput_PeakReadout", layout::defineControl(row("gainOutput_PeakReadout"), outputPeak, dataFolder));
    addDefinition("vorelChain_ReductionMeter", layout::defineControl(row("vorelChain_ReductionMeter"), reduction, dataFolder));

    auto inputMeter = std::make_shared<LevelMeter>(layout::meterTopFrame);
    auto outputMeter = std::make_shared<LevelMeter>(layout::meterTopFrame);
    addDefinition("gainInput_LeftVolume", layout::defineControl(row("gainInput_LeftVolume"), inputMeter, dataFolder));
    addDefinition("gainOutput_RightVolume", layout::defineControl(row("gainOutput_RightVolume"), outputMeter, dataFolder));

    auto threshold = std::make_shared<ThresholdSlider>();
    // The definition is kept, as the per-state placements and visibility are added to it further
    // down.
    auto thresholdDefinition = layout::defineControl(row("vorelChain_Threshold"), threshold, dataFolder);
    addDefinition("vorelChain_Threshold", thresholdDefinition);

    // Returns both the slider and its definition: stacking and the label need the slider, the
    // state wiring needs the definition.
    const auto linear = [&](const char* id) {
        auto slider = std::make_shared<LinearSlider>(juce::Slider::LinearVertical);
        auto definition = layout::defineControl(row(id), slider, dataFolder);
        addDefinition(id, definition);
        return std::make_pair(slider, definition);
    };
    auto singleAttack = linear("transientShaperSingle_Attack");
    auto singleTail = linear("transientShaperSingle_Tail");
    std::pair<std::shared_ptr<LinearSlider>, std::shared_ptr<ComponentDefinition<LinearSlider>>> bandAttack[3], bandTail[3];
    // Band index 0 gives transientShaper1_Attack and transientShaper1_Tail, up to index 2 giving
    // transientShaper3_Attack and transientShaper3_Tail.
    for (int band = 0; band < 3; ++band)
    {
        const auto attackId = "transientShaper" + std::to_string(band + 1) + "_Attack";
        const auto tailId = "transientShaper" + std::to_string(band + 1) + "_Tail";
        bandAttack[band] = linear(attackId.c_str());
        bandTail[band] = linear(tailId.c_str());
    }

    auto bypass = std::make_shared<BaseBool>();
    bypass->threeFrames = false;
    addDefinition("vorelChain_Bypass", layout::defineControl(row("vorelChain_Bypass"), bypass, dataFolder));

    auto settings = std::make_shared<SettingsButton>(keys::options, keys::singleBand);
    auto settingsDefinition = layout::defineControl(row("vorelAudioProcessorEditor_SettingsButton"), settings, dataFolder);
    addDefinition("vorelAudioProcessorEditor_SettingsButton", settingsDefinition);

    auto info = std::make_shared<UrlButton>(manualUrl().toString(false), "");
    info->threeFrames = false;
    addDefinition("vorelAudioProcessorEditor_InfoButton", layout::defineControl(row("vorelAudioProcessorEditor_InfoButton"), info, dataFolder));

    // Waveform graph and its wheel listener.
    auto waveform = std::make_shared<WaveformGraph>(services != nullptr ? services->waveformQueue : nullptr, setWaveformListenerActive);
    waveformMouseListener = std::make_shared<listeners::WaveformMouseListener>(*waveform);
    auto waveformDefinition = layout::defineControl(row("waveformRenderer_waveform"), waveform, dataFolder);
    addDefinition("waveformRenderer_waveform", waveformDefinition);

    // Multi-band panel; its listener is created once the panel's own definition exists.
    auto multiBand = std::make_shared<MultiBand>(services != nullptr ? services->appProperties : nullptr,
                                            services != nullptr ? services->spectrumQueue : nullptr, setMultiBandListenerActive);
    auto multiBandDefinition = layout::defineControl(row("vorelChain_MultiBand"), multiBand, dataFolder);
    addDefinition("vorelChain_MultiBand", multiBandDefinition);

    auto presets = services != nullptr ? services->presets : nullptr;
    auto comboBox = std::make_shared<PresetsComboBox>(presets, ".qn");
    addDefinition("vorelAudioProcessorEditor_PresetsComboBox", layout::defineControl(row("vorelAudioProcessorEditor_PresetsComboBox"), comboBox, dataFolder));

    auto save = std::make_shared<PresetSaveButton>(presets);
    save->threeFrames = false;
    addDefinition("vorelAudioProcessorEditor_PresetSaveButton", layout::defineControl(row("vorelAudioProcessorEditor_PresetSaveButton"), save, dataFolder));

    auto options = std::make_shared<Options>(services);
    auto optionsDefinition = layout::defineControl(row("vorelAudioProcessorEditor_Options"), options, dataFolder);
    addDefinition("vorelAudioProcessorEditor_Options", optionsDefinition);

    // The step argument moves through the combo box's presets: +1 for next, -1 for previous.
    auto next = std::make_shared<ChangeItemBrowserButton>(comboBox, 1);
    next->threeFrames = false;
    addDefinition("vorelAudioProcessorEditor_PresetRightButton", layout::defineControl(row("vorelAudioProcessorEditor_PresetRightButton"), next, dataFolder));
    auto previous = std::make_shared<ChangeItemBrowserButton>(comboBox, -1);
    previous->threeFrames = false;
    addDefinition("vorelAudioProcessorEditor_PresetLeftButton", layout::defineControl(row("vorelAudioProcessorEditor_PresetLeftButton"), previous, dataFolder));

    // Undo and redo: the definition is found through a weak pointer, as the buttons must not keep
    // it alive.
    const auto historyButton = [&](const char* id, bool forward) {
        auto button = std::make_shared<BaseButton>();
        button->threeFrames = false;
        // forward true means redo; the capture is the weak pointer, so a click after the screen is
        // gone does nothing.
        button->clickCallbacks.push_back([self, forward] {
            if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()))
                forward ? definition->redo() : definition->undo();
        });
        addDefinition(id, layout::defineControl(row(id), button, dataFolder));
        return button;
    };
    auto undoButton = historyButton("vorelAudioProcessorEditor_UndoButton", false);
    auto redoButton = historyButton("vorelAudioProcessorEditor_RedoButton", true);
    // Without a parameter service the manager is null and both buttons stay disabled.
    historyButtons = std::make_shared<HistoryButtons>(
        services != nullptr && services->paramsService != nullptr ? services->paramsService->getUndoManager() : nullptr,
        undoButton, redoButton);

    // A/B: the buttons repaint when the slots change, whoever changed them (a click, undo, the host).
    auto levelMatch = std::make_shared<LevelMatchButton>();
    addDefinition("vorelAudioProcessorEditor_LevelMatchButton",
                  layout::defineControl(row("vorelAudioProcessorEditor_LevelMatchButton"), levelMatch, dataFolder));
    auto compareSlots = services != nullptr ? services->compare : nullptr;
    auto compare = std::make_shared<CompareButton>(compareSlots, false);
    auto compareCopy = std::make_shared<CompareButton>(compareSlots, true);
    addDefinition("vorelAudioProcessorEditor_CompareButton", layout::defineControl(row("vorelAudioProcessorEditor_CompareButton"), compare, dataFolder));
    addDefinition("vorelAudioProcessorEditor_CompareCopyButton",
                  layout::defineControl(row("vorelAudioProcessorEditor_CompareCopyButton"), compareCopy, dataFolder));
    // The callback holds safe pointers, so it is harmless if a button is deleted; it repaints both
    // buttons on any change to the slots.
    if (compareSlots != nullptr)
        compareSlots->onChange = [safeCompare = juce::Component::SafePointer<juce::Component>(compare.get()),
                                  safeCopy = juce::Component::SafePointer<juce::Component>(compareCopy.get())] {
            for (auto* button : { safeCompare.getComponent(), safeCopy.getComponent() })
                if (button != nullptr)
                    button->repaint();
        };

    auto label = std::make_shared<juce::Label>("vorelAudioProcessorEditor_InformationLabel", "");
    label->setJustificationType(juce::Justification::centredRight);
    // Clicks and hovering pass through the label to whatever lies under it.
    label->setInterceptsMouseClicks(false, false);
    addDefinition("vorelAudioProcessorEditor_InformationLabel", layout::defineControl(row("vorelAudioProcessorEditor_InformationLabel"), label, dataFolder));

    // The information label names the control under the mouse and its value.
    informationListener = std::make_shared<InformationLabelListener>(label);
    // The names shown in the information label: all fifteen sliders with a value of their own, the
    // same set as valueControls.
    const std::pair<juce::Slider*, const char*> readable[] = {
        { inputGain.get(), "INPUT" },       { outputGain.get(), "OUTPUT" },    { nyc.get(), "NYC" },
        { presence.get(), "PRESENCE" },     { air.get(), "AIR" },              { mix.get(), "MIX" },
        { threshold.get(), "THRESHOLD" },   { singleAttack.first.get(), "ATTACK" }, { singleTail.first.get(), "TAIL" },
        { bandAttack[0].first.get(), "LOW ATTACK" }, { bandTail[0].first.get(), "LOW TAIL" },
        { bandAttack[1].first.get(), "MID ATTACK" }, { bandTail[1].first.get(), "MID TAIL" },
        { bandAttack[2].first.get(), "HIGH ATTACK" }, { bandTail[2].first.get(), "HIGH TAIL" } };
    // Each pointer here was just created above, so watch always receives a valid slider.
    for (auto [slider, name] : readable)
        informationListener->watch(*slider, name);

    // GUI states.
    const auto& thresholdHalf = layout::thresholdHalfHeight;
    const auto& waveformHalf = layout::waveformHalfHeight;
    const char* const bandStates[] = { keys::multiBand0, keys::multiBand1, keys::multiBand2 };
    // One list of image variants, reused for every visibility rule below.
    std::vector<ImageVariant> variants = layout::blackVariants();

    // In the single-band state the threshold and the waveform show at full height; in the options
    // state they, and the multi-band panel, give way to the options panel.
    thresholdDefinition->forState(keys::singleBand)->addVisibility(variants, true);
    thresholdDefinition->forState(keys::options)->addVisibility(variants, false);
    waveformDefinition->forState(keys::singleBand)->addVisibility(variants, true);
    waveformDefinition->forState(keys::options)->addVisibility(variants, false);
    multiBandDefinition->forState(keys::singleBand)->addVisibility(variants, false);
    multiBandDefinition->forState(keys::options)->addVisibility(variants, false);
    optionsDefinition->forState(keys::singleBand)->addVisibility(variants, false);
    optionsDefinition->forState(keys::options)->addVisibility(variants, true);
    // Actions are registered per size, so each of the three sizes gets its own action objects for
    // the waveform and settings button.
    for (const char* size : sizes)
    {
        waveformDefinition->forState(keys::singleBand)->addAction(size, std::make_shared<SetWaveformChangeStateAction<WaveformGraph>>(keys::singleBand));
        settingsDefinition->forState(keys::singleBand)->addAction(size, std::make_shared<SetBackStateSettingsComponentAction<SettingsButton>>(keys::singleBand));
        settingsDefinition->forState(keys::options)->addAction(size, std::make_shared<SetChangeStateSettingsAction<SettingsButton>>());
    }
    // In the single-band state only the single pair of shaper sliders shows, and all six band
    // sliders are hidden.
    for (auto* definition : { singleAttack.second.get(), singleTail.second.get() })
        definition->forState(keys::singleBand)->addVisibility(variants, true);
    for (int band = 0; band < 3; ++band)
    {
        bandAttack[band].second->forState(keys::singleBand)->addVisibility(variants, false);
        bandTail[band].second->forState(keys::singleBand)->addVisibility(variants, false);
    }

    // For the three multi-band states the threshold and waveform take their half-height
    // placements, the multi-band panel shows, the options panel and single shaper sliders hide,
    // and only the band matching the state shows: state 1 (multiBand1) shows
    // transientShaper2_Attack and transientShaper2_Tail.
    for (int state = 0; state < 3; ++state)
    {
        const char* name = bandStates[state];
        auto thresholdState = thresholdDefinition->forState(name);
        auto waveformState = waveformDefinition->forState(name);
        layout::addPlacements(thresholdState, thresholdHalf);
        layout::addPlacements(waveformState, waveformHalf);
        thresholdState->addVisibility(variants, true);
        waveformState->addVisibility(variants, true);
        for (const char* size : sizes)
        {
            waveformState->addAction(size, std::make_shared<SetWaveformChangeStateAction<WaveformGraph>>(name));
            settingsDefinition->forState(name)->addAction(size, std::make_shared<SetBackStateSettingsComponentAction<SettingsButton>>(name));
        }
        multiBandDefinition->forState(name)->addVisibility(variants, true);
        optionsDefinition->forState(name)->addVisibility(variants, false);
        singleAttack.second->forState(name)->addVisibility(variants, false);
        singleTail.second->forState(name)->addVisibility(variants, false);
        for (int band = 0; band < 3; ++band)
        {
            bandAttack[band].second->forState(name)->addVisibility(variants, band == state);
            bandTail[band].second->forState(name)->addVisibility(variants, band == state);
        }
    }

    // Presets: attaching rescans and fills the combo box, which then marks changes to the settings.
    if (presets != nullptr)
        presets->setComponent(comboBox);
    // Without a parameter service the combo box has no tree to watch and never marks changed
    // settings.
    if (services != nullptr && services->paramsService != nullptr)
        comboBox->watchState(services->paramsService->getValueTreeState());

    // Child screens.
    auto multiBandScreen = multiBand->getGuiDefinition();
    // Each child screen is initialised with its own panel before it is added as a child of this
    // definition.
    multiBandScreen->initialise(multiBand);
    auto optionsScreen = options->getGuiDefinition();
    optionsScreen->initialise(options);
    addChild(multiBandScreen);
    addChild(optionsScreen);

    // The spectrum graph is defined by the multi-band child screen, so this lookup depends on the
    // addChild calls just above.
    auto spectrum = getComponent<SpectrumGraph>("vorelChain_Spectrum");
    multiBandMouseListener = std::make_shared<listeners::MultiBandMouseListener>(spectrum, multiBand);

    // Later children lie above earlier ones.
    for (juce::Component* component : std::initializer_list<juce::Component*> {
             waveform.get(), inputGain.get(), outputGain.get(), nyc.get(), presence.get(), air.get(), limiterSwitch.get(),
             bandSwitch.get(), mix.get(), inputMeter.get(), outputMeter.get(), threshold.get(), singleAttack.first.get(),
             singleTail.first.get(), comboBox.get(), bypass.get(), settings.get(), info.get(), save.get(), next.get(),
             previous.get(), undoButton.get(), redoButton.get(), label.get(), inputPeak.get(), outputPeak.get(), reduction.get(),
             compare.get(), compareCopy.get(), levelMatch.get() })
        editor->addAndMakeVisible(*component);
    // These start hidden: addChildComponent does not make them visible, and the state visibility
    // rules above show them when their state is active.
    for (juce::Component* component : std::initializer_list<juce::Component*> {
             options.get(), multiBand.get(), bandAttack[0].first.get(), bandTail[0].first.get(), bandAttack[1].first.get(),
             bandTail[1].first.get(), bandAttack[2].first.get(), bandTail[2].first.get() })
        editor->addChildComponent(*component);

    // Runs last, as the options ids in the table belong to the options child screen, which must be
    // added first.
    for (const auto& tip : controlTooltips())
        if (auto control = getComponent<juce::SettableTooltipClient>(tip.id))
            control->setTooltip(tip.text);
}

// Called by the editor on mouse release, double click and wheel, and before every undo or redo.
// The copy itself is discarded; only its flushing of pending parameter values matters.
void VorelGuiDefinition::settleHistory()
{
    // Parameter values reach the tree, and with it the undo history, on a timer. Copying the
    // state brings the pending ones in at once.
    if (auto* params = services != nullptr ? services->paramsService.get() : nullptr)
        if (auto state = params->getValueTreeState())
            state->copyState();
    // The flushed values may have added an undo step, so the buttons are brought up to date.
    if (historyButtons != nullptr)
        historyButtons->refresh();
}

// The editor installs onEditorSizeChosen to record the user's choice and apply its host scale;
// with none installed, or after the destructor cleared it, the base class handles the choice.
void VorelGuiDefinition::chooseEditorSize(const std::string& size)
{
    if (onEditorSizeChosen)
        onEditorSizeChosen(size);
    else
        GUIDefinitionBase::chooseEditorSize(size);
}

// Settling first closes the current gesture's step, so undo takes back that gesture instead of the
// step before it while its pending values land afterwards.
void VorelGuiDefinition::undo()
{
    settleHistory();
    if (auto undoManager = services != nullptr && services->paramsService != nullptr ? services->paramsService->getUndoManager() : nullptr)
        undoManager->undo();
    // The undo manager's change messages arrive asynchronously, so this direct refresh updates the
    // buttons at once.
    if (historyButtons != nullptr)
        historyButtons->refresh();
}

// Same order as undo: settle, redo, then refresh the buttons directly.
void VorelGuiDefinition::redo()
{
    settleHistory();
    if (auto undoManager = services != nullptr && services->paramsService != nullptr ? services->paramsService->getUndoManager() : nullptr)
        undoManager->redo();
    if (historyButtons != nullptr)
        historyButtons->refresh();
}

namespace
{
/** The ids of the knobs and sliders that have a value of their own. */
const char* const valueControls[] = { "gainInput_Gain", "gainOutput_Gain", "dryWetNYCompression_DryWetValue", "air_Presence",
                                      "air_air", "dryWetGlobal_DryWetValue", "vorelChain_Threshold",
                                      "transientShaperSingle_Attack", "transientShaperSingle_Tail", "transientShaper1_Attack",
                                      "transientShaper1_Tail", "transientShaper2_Attack", "transientShaper2_Tail",
                                      "transientShaper3_Attack", "transientShaper3_Tail" };
} // namespace

// Stores the editor as a plain pointer; typeValue and controlMenu rely on it for as long as this
// screen is used.
void VorelGuiDefinition::controlsBound(juce::AudioProcessorEditor& editor)
{
    processorEditor = &editor;
    const std::weak_ptr<GUIDefinitionBase> self = weak_from_this();
    for (const char* id : valueControls)
    {
        // An id whose control is missing or is not a ControlSlider is skipped.
        auto slider = getComponent<ControlSlider>(id);
        if (slider == nullptr)
            continue;
        slider->setValueText(valueTextFor(id));
        // The value in its unit beside the control while the mouse is over it or drags it; the
        // threshold line carries its own.
        if (dynamic_cast<ThresholdSlider*>(slider.get()) == nullptr)
            slider->setPopupDisplayEnabled(true, true, &editor, 1500);
        // The menu callback holds only the weak pointer, so a right-click after the screen is gone
        // shows nothing.
        slider->onContextMenu = [self](ControlSlider& control, const juce::MouseEvent&) {
            if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()))
                definition->controlMenu(control).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&control));
        };
    }
    // The crossovers: the menu of the thumb the right-click was nearer.
    if (auto crossovers = getComponent<FrequencySlider>("vorelChain_Frequency"))
    {
        crossovers->setValueText(valueTextFor("vorelChain_Frequency"));
        crossovers->onContextMenu = [self](ControlSlider& control, const juce::MouseEvent&) {
            if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()))
                definition->controlMenu(control).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&control));
        };
    }
    // sliderValueChanged rewrites the label only for the slider currently shown, so this fills in
    // the bound value when the mouse already rests on a slider and is otherwise a no-op.
    if (informationListener != nullptr)
        for (const char* id : valueControls)
            if (auto slider = getComponent<juce::Slider>(id))
                informationListener->sliderValueChanged(slider.get());
}

// The items hold a safe pointer to the slider and a weak pointer to the screen, so a menu still
// open after either is gone does nothing when chosen.
juce::PopupMenu VorelGuiDefinition::controlMenu(ControlSlider& slider)
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<ControlSlider> safe(&slider);
    const std::weak_ptr<GUIDefinitionBase> self = weak_from_this();
    menu.addItem(juce::String::fromUTF8("Type a value\u2026"), [safe, self] {
        if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()); definition != nullptr && safe != nullptr)
            definition->typeValue(*safe);
    });
    // Reset is greyed out unless the slider has a double-click return value; it then sets the
    // slider's menu default.
    menu.addItem("Reset", slider.isDoubleClickReturnEnabled(), false, [safe] {
        if (safe != nullptr)
            safe->setValueAsGesture(safe->getMenuDefault());
    });

    // The host's own items for the parameter (VST3 hosts offer automation and MIDI learn here).
    juce::String hostPart = "the host offers no menu";
    // Any missing link (no editor from controlsBound, no parameter, no host context, no host menu)
    // leaves hostPart at its default text and the menu with only its own items.
    if (processorEditor != nullptr && slider.parameter != nullptr)
        if (auto* host = processorEditor->getHostContext())
            if (auto hostMenu = host->getContextMenuForParameter(slider.parameter))
            {
                // The host's items are copied after a separator, and only when there is at least
                // one, so an empty host menu adds no stray separator.
                auto items = hostMenu->getEquivalentPopupMenu();
                hostPart = "the host's menu for it: " + juce::String(items.getNumItems()) + " items";
                if (items.getNumItems() > 0)
                {
                    menu.addSeparator();
                    for (juce::PopupMenu::MenuItemIterator it(items); it.next();)
                        menu.addItem(it.getItem());
                }
            }

    // Which items the host added, for a user who misses them (hosts differ: VST3 hosts offer a
    // menu, LV2 hosts and the standalone app none).
    juce::StringArray own;
    // The iterator stops at the first separator, so only this menu's own items are listed: for a
    // threshold slider with a five-item host menu the log reads "Menu for <name>: Type a value…,
    // Reset; the host's menu for it: 5 items".
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next() && ! it.getItem().isSeparator;)
        own.add(it.getItem().text);
    // Parameter names are cut to 64 characters; a slider without a parameter is named by its
    // component name.
    const auto name = slider.parameter != nullptr ? slider.parameter->getName(64) : slider.getName();
    logInfo("Menu for " + name + ": " + own.joinIntoString(", ") + "; " + hostPart, "editor");
    return menu;
}

// Needs the editor stored by controlsBound. One text field is created on first use and reused for
// every slider; entrySlider tells Return which slider to write to.
void VorelGuiDefinition::typeValue(ControlSlider& slider)
{
    auto* editor = processorEditor;
    if (editor == nullptr)
        return;
    if (valueEntry == nullptr)
    {
        valueEntry = std::make_shared<juce::TextEditor>("valueEntry");
        valueEntry->setJustification(juce::Justification::centred);
        valueEntry->setSelectAllWhenFocused(true);
        valueEntry->setColour(juce::TextEditor::backgroundColourId, juce::Colour(look_and_feel::BaseLookAndFeel::Colours::body));
        valueEntry->setColour(juce::TextEditor::textColourId, juce::Colour(look_and_feel::BaseLookAndFeel::Colours::labelText));
        valueEntry->setColour(juce::TextEditor::highlightColourId, juce::Colour(look_and_feel::BaseLookAndFeel::Colours::highlight));
        editor->addChildComponent(*valueEntry);
        const std::weak_ptr<GUIDefinitionBase> self = weak_from_this();
        // Hides the field, stops it taking focus and forgets the slider; it runs on Escape, on
        // focus loss and after a valid Return.
        const auto close = [self] {
            if (auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock()); definition != nullptr && definition->valueEntry)
            {
                auto& entry = *definition->valueEntry;
                entry.setVisible(false);
                entry.setWantsKeyboardFocus(false);
                definition->entrySlider = nullptr;
            }
        };
        valueEntry->onEscapeKey = close;
        valueEntry->onFocusLost = close;
        // The slider parses the text itself and returns nothing for text it cannot read; a deleted
        // slider makes Return just close the field.
        valueEntry->onReturnKey = [self, close] {
            auto definition = std::dynamic_pointer_cast<VorelGuiDefinition>(self.lock());
            if (definition == nullptr || definition->valueEntry == nullptr)
                return;
            auto& entry = *definition->valueEntry;
            auto* target = definition->entrySlider.getComponent();
            const auto value = target != nullptr ? target->valueForTypedText(entry.getText()) : std::nullopt;
            if (target != nullptr && ! value)
            {
                // Not a value: the field stays open with the text selected, outlined in red.
                entry.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xffe0453a));
                entry.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xffe0453a));
                entry.setTooltip("Not a value: type a number, with or without its unit");
                entry.selectAll();
                return;
            }
            // The value is clamped to the slider's range: on a range of 0 to 100, a typed 150 sets
            // 100.
            if (target != nullptr)
                target->setValueAsGesture(juce::jlimit(target->getMinimum(), target->getMaximum(), *value));
            close();
        };
    }

    // Each opening resets the outline colours and tooltip, so a red outline left by earlier
    // unreadable text does not carry over.
    entrySlider = &slider;
    auto& entry = *valueEntry;
    entry.setColour(juce::TextEditor::outlineColourId, juce::Colour(look_and_feel::BaseLookAndFeel::Colours::text));
    entry.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(look_and_feel::BaseLookAndFeel::Colours::labelText));
    entry.setTooltip("Type a value and press Return; Escape cancels");
    // The field starts with the slider's own text for its menu value, fully selected below so
    // typing replaces it.
    entry.setText(slider.getTextFromValue(slider.getMenuValue()), false);
    if (auto* lookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&editor->getLookAndFeel()))
        entry.applyFontToAllText(lookAndFeel->getFont());
    const auto area = editor->getLocalArea(&slider, slider.getLocalBounds());
    // The field is 1.8 font heights tall and at least five heights wide: a 14 px font gives 25 px
    // by at least 125 px, or the slider's width if wider.
    const int height = juce::roundToInt(entry.getFont().getHeight() * 1.8f);
    const int width = juce::jmax(area.getWidth(), height * 5);
    // Centred over the slider, then moved as needed to stay inside the editor, so a field for a
    // control at the window's edge does not spill out.
    entry.setBounds(juce::Rectangle<int>(width, height).withCentre(area.getCentre()).constrainedWithin(editor->getLocalBounds()));
    // close turned focus off, so it is turned back on before the field grabs the keyboard.
    entry.setWantsKeyboardFocus(true);
    entry.setVisible(true);
    // Brought above every control without taking focus there; the focus is taken on the next line.
    entry.toFront(false);
    entry.grabKeyboardFocus();
    entry.selectAll();
}

// Tells the editor, when it is a GuiDefinitionMasterComponent, that the layout is complete.
void VorelGuiDefinition::layoutBuilt(std::shared_ptr<juce::Component> editor)
{
    if (auto* master = dynamic_cast<GuiDefinitionMasterComponent*>(editor.get()))
        master->guiDefinitionBuilt();
}
} // namespace gui::definitions
