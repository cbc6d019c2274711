/*
 * Draws PNG pictures of the plugin's interface in one of two ways. Without a state, a Gallery
 * assembles the main window, the options panel and a contact sheet of every artwork strip from
 * layout tables and image files alone, with no processor. With a state, renderEditor builds the
 * real editor on a prepared processor, loads the preset and values, plays a signal through it
 * block by block while calling the displays' timer callbacks itself, and can rest the mouse on one
 * control. runScreenshot checks the command line, fills an EditorPicture, picks one of the two
 * paths and writes the image as PNG.
 */
#include "cli/Screenshot.h"
#include "cli/AudioFiles.h"
#include "cli/DemoLoop.h"
#include "cli/Render.h"
#include "cli/WindowAtoms.h"
#include "core/VorelAudioProcessor.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/MeterReadouts.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/framework/GUIDefinitionBase.h"

#include "core/DataFolders.h"
#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/framework/ComponentDefinition.h"
#include "gui/layout/Layout.h"
#include "gui/multiband/MultiBand.h"
#include "gui/presets/PresetControls.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace juce
{
// JUCE's one-message step of its dispatch loop (this build has no modal loops).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace vorel::cli
{
namespace
{
using gui::layout::Control;
using gui::layout::Rect;

/** One cell of a strip at its own size, for artwork whose controls have no class of their own
    yet (meters, threshold line, crossover thumbs, band buttons). */
class FrameView : public juce::Component
{
public:
    // Sizes itself to the source cell, so callers only set the top-left position.
    FrameView(juce::Image imageToUse, juce::Rectangle<int> sourceToUse) : image(std::move(imageToUse)), source(sourceToUse)
    {
        setSize(source.getWidth(), source.getHeight());
    }

    void paint(juce::Graphics& g) override
    {
        // Copies the source rectangle at 1:1 into the component's origin, so each view shows
        // exactly one frame of a strip.
        g.drawImage(image, 0, 0, source.getWidth(), source.getHeight(), source.getX(), source.getY(), source.getWidth(),
                    source.getHeight());
    }

private:
    juce::Image image;
    juce::Rectangle<int> source;
};

/** A caption in the gallery's own small print. */
class Caption : public juce::Component
{
public:
    // The font height arrives already multiplied by the gallery's scale, so captions grow with x2
    // and x4.
    Caption(juce::String textToUse, float heightToUse) : text(std::move(textToUse)), height(heightToUse) {}

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colour(0xff8f8f8f));
        g.setFont(juce::Font(height));
        g.drawText(text, getLocalBounds(), juce::Justification::centredLeft, true);
    }

private:
    juce::String text;
    float height;
};

// Stacks three parts vertically, each a margin below the last: the main window over its
// background, the options panel, then the contact sheet. The widths of all three derive from the
// window's width.
class Gallery : public juce::Component
{
public:
    // `s` is the size's scale factor; margins, gaps and caption heights are all multiplied by it.
    Gallery(const std::string& sizeToUse, juce::File dataFolderToUse)
        : size(sizeToUse), dataFolder(std::move(dataFolderToUse)), s(gui::layout::scale.at(size))
    {
        // Any size other than x4 or x2 falls through to the x1 look-and-feel.
        if (size == "x4")
            lookAndFeel = std::make_unique<look_and_feel::LookAndFeel_x4>();
        else if (size == "x2")
            lookAndFeel = std::make_unique<look_and_feel::LookAndFeel_x2>();
        else
            lookAndFeel = std::make_unique<look_and_feel::LookAndFeel_x1>();
        // Set on the gallery before any child is added, so children that have no look-and-feel of
        // their own draw with this one.
        setLookAndFeel(lookAndFeel.get());

        // Loaded first: a missing background marks the whole artwork folder as absent, and
        // renderGallery then returns an empty image.
        background = artwork("bg");
        const auto window = bounds("VorelAudioProcessorEditor");
        buildWindow();
        // With s = 1 the margin is 24, so a window 400 high puts the options panel at y = 424.
        const int optionsY = window.height + margin();
        const int optionsHeight = buildOptions(optionsY);
        const int sheetY = optionsY + optionsHeight + margin();
        // The sheet wraps its cells within the window's width, and its returned height decides the
        // gallery's final size.
        const int sheetHeight = buildContactSheet(sheetY, window.width);
        setSize(window.width, sheetY + sheetHeight + margin());
    }

    // Detached here because `lookAndFeel` is destroyed after this body runs, and the component
    // must not keep pointing at it.
    ~Gallery() override { setLookAndFeel(nullptr); }

    bool hasArtwork() const { return background.isValid(); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff080808));
        g.drawImageAt(background, 0, 0);
    }

private:
    // 24 pixels at x1; with a scale of 2 it becomes 48.
    int margin() const { return juce::roundToInt(24.0f * s); }

    // Every picture comes from the Black theme's GUI folder at this gallery's size.
    juce::Image artwork(std::string_view name) const
    {
        return zel::components::loadArtwork(dataFolder, "GUI/", "Black", size, std::string(name));
    }

    // The id must exist in the layout tables; it is checked only by a debug assertion.
    Rect bounds(std::string_view id) const
    {
        const auto* control = gui::layout::find(id);
        jassert(control != nullptr);
        return control->bounds.at(size);
    }

    // Positions a control at its layout bounds plus an offset (the options panel passes its own
    // origin), gives image controls their artwork, and keeps the component alive in `owned`, since
    // addAndMakeVisible does not take ownership.
    template <typename T>
    T& place(std::shared_ptr<T> component, std::string_view id, int dx = 0, int dy = 0)
    {
        const auto r = bounds(id);
        component->setBounds(r.x + dx, r.y + dy, r.width, r.height);
        if (auto* image = dynamic_cast<zel::components::CustomImage*>(component.get()))
            image->image = artwork(gui::layout::find(id)->image);
        addAndMakeVisible(*component);
        owned.push_back(component);
        return *component;
    }

    // Knobs take a normalised 0 to 1 value; nothing listens, so no notification is sent.
    void knob(std::string_view id, double value)
    {
        auto& slider = place(std::make_shared<zel::components::BaseSlider>(true), id);
        slider.setRange(0.0, 1.0);
        slider.setValue(value, juce::dontSendNotification);
    }

    // Linear sliders are bipolar here, so 0 sits in the middle and -0.3 falls a little left of it.
    void linear(std::string_view id, double value)
    {
        auto& slider = place(std::make_shared<zel::components::LinearSlider>(1, true), id);
        slider.setRange(-1.0, 1.0);
        slider.setValue(value, juce::dontSendNotification);
    }

    // `threeFrames` chooses the button's strip layout; dx and dy shift layout bounds that are
    // relative to a panel.
    void toggle(std::string_view id, bool on, bool threeFrames, int dx = 0, int dy = 0)
    {
        auto& button = place(std::make_shared<zel::components::BaseBool>(), id, dx, dy);
        button.threeFrames = threeFrames;
        button.setToggleState(on, juce::dontSendNotification);
    }

    // Push buttons use two-frame strips.
    void push(std::string_view id)
    {
        place(std::make_shared<zel::components::BaseButton>(), id).threeFrames = false;
    }

    // Draws a single cell cut from a strip, for artwork that has no control class of its own in
    // the gallery.
    FrameView& frame(std::string_view name, juce::Rectangle<int> source, int x, int y)
    {
        auto view = std::make_shared<FrameView>(artwork(name), source);
        view->setTopLeftPosition(x, y);
        addAndMakeVisible(*view);
        owned.push_back(view);
        return *view;
    }

    // The caption box is 14 × s high, which gives room for the 10 × s font.
    void caption(const juce::String& text, int x, int y, int width)
    {
        auto label = std::make_shared<Caption>(text, 10.0f * s);
        label->setBounds(x, y, width, juce::roundToInt(14.0f * s));
        addAndMakeVisible(*label);
        owned.push_back(label);
    }

    /** The main window in the multi-band view, with every control at its placement. */
    void buildWindow()
    {
        // Fixed sample settings, chosen so the knobs and switches show a mix of positions rather
        // than all at rest.
        knob("gainInput_Gain", 0.62);
        knob("gainOutput_Gain", 0.45);
        knob("dryWetNYCompression_DryWetValue", 0.35);
        knob("air_Presence", 0.6);
        knob("air_air", 0.22);
        knob("dryWetGlobal_DryWetValue", 0.8);
        toggle("vorelChain_SplitOrSingleBand", false, false);
        toggle("vorelChain_LimiterOrSoftClipper", true, false);
        linear("transientShaper2_Attack", 0.45);
        linear("transientShaper2_Tail", -0.3);
        toggle("vorelChain_Bypass", true, false);
        place(std::make_shared<components::SettingsButton>("options", "singleBand"), "vorelAudioProcessorEditor_SettingsButton");
        place(std::make_shared<zel::components::UrlButton>("file:///", ""), "vorelAudioProcessorEditor_InfoButton")
            .threeFrames = false;

        // One heading and one selected item, so the box shows a preset name the way the editor
        // would.
        auto combo = std::make_shared<juce::ComboBox>();
        combo->addSectionHeading("Factory");
        combo->addItem("Punchy Drums", 1);
        combo->setSelectedId(1, juce::dontSendNotification);
        place(combo, "vorelAudioProcessorEditor_PresetsComboBox");
        push("vorelAudioProcessorEditor_PresetSaveButton");
        push("vorelAudioProcessorEditor_PresetLeftButton");
        push("vorelAudioProcessorEditor_PresetRightButton");

        // Meters: the input near 0 dB, the output over it (clip lamp).
        const auto meter = [&](std::string_view id, int frameIndex) {
            const auto r = bounds(id);
            frame(gui::layout::find(id)->image, { frameIndex * r.width, 0, r.width, r.height }, r.x, r.y);
        };
        meter("gainInput_LeftVolume", 24);
        // The output meter uses the second-to-last frame of the strip.
        meter("gainOutput_RightVolume", gui::layout::meterFrames - 2);

        // Multi-band view: threshold over the upper half, crossovers and band buttons below.
        const auto threshold = gui::layout::thresholdHalfHeight.at(size);
        const int lineHeight = gui::layout::thresholdLineHeight.at(size);
        frame("threshold_slider", { 0, 0, threshold.width, lineHeight }, threshold.x,
              threshold.y + juce::roundToInt(0.1f * (float) threshold.height + 0.4f * (float) threshold.height * 0.5f));

        const auto panel = bounds("vorelChain_MultiBand");
        const int thumbWidth = gui::layout::frequencyThumbWidth.at(size);
        // Maps a frequency on a log scale across the panel, from 20000/1024 Hz (ten octaves below
        // 20 kHz) up to 20 kHz. 800 Hz is log2(40.96)/10 ≈ 0.536 of the width, and 8 kHz is ≈
        // 0.868.
        const auto xFor = [&](double hz) {
            const double f0 = 20000.0 / 1024.0;
            const double p = (std::log10(hz) - std::log10(f0)) / (std::log10(20000.0) - std::log10(f0));
            return panel.x + juce::roundToInt(p * panel.width);
        };
        const int low = xFor(800.0), high = xFor(8000.0);
        // Each thumb is centred on its crossover's x, then moved one pixel right.
        for (int x : { low, high })
            frame("frequency_slider", { 0, 0, thumbWidth, panel.height }, x - thumbWidth / 2 + 1, panel.y);

        // Button cells are square, as wide as the Solo1 button; the gap d grows with the size: 4,
        // 8 or 12.
        const int button = bounds("vorelChain_Solo1").width;
        const int d = size == "x4" ? 12 : size == "x2" ? 8 : 4;
        // The three bands run from the panel's left edge to the low crossover, from there to the
        // high one, and from there to the right edge.
        const int edges[] = { panel.x, low, high, panel.x + panel.width };
        for (int band = 0; band < 3; ++band)
        {
            // The on/off button goes left of each band's middle and the solo button right of it,
            // both shifted 8 pixels right. Bands 1 and 2 each take column 2 of one of the strips
            // and column 0 of the other, so the buttons differ between bands.
            const int mid = (edges[band] + edges[band + 1]) / 2;
            const int y = panel.y + d;
            frame("onoff", { (band == 2 ? 2 : 0) * button, 0, button, button }, mid - button - d / 2 + 8, y);
            frame("solo_button", { (band == 1 ? 2 : 0) * button, 0, button, button }, mid + d / 2 + 8, y);
        }
    }

    /** The options panel with its buttons and labels. Returns its height. */
    int buildOptions(int top)
    {
        // The panel's background is drawn at the left margin, and every control below is placed
        // relative to the same origin.
        const auto panel = bounds("vorelAudioProcessorEditor_Options");
        const int left = margin();
        frame("settings_screen", { 0, 0, panel.width, panel.height }, left, top);

        for (auto& control : gui::layout::optionsPanel)
        {
            const auto r = control.bounds.at(size);
            // Entries with no image become labels; an entry with an empty caption shows the
            // version text right-aligned, any other shows its caption left-aligned.
            if (control.image.empty())
            {
                auto label = std::make_shared<juce::Label>(juce::String(std::string(control.id)),
                                                           control.caption.empty() ? juce::String("v 1.1.7")
                                                                                   : juce::String(std::string(control.caption)));
                label->setJustificationType(control.caption.empty() ? juce::Justification::centredRight
                                                                    : juce::Justification::centredLeft);
                label->setBounds(left + r.x, top + r.y, r.width, r.height);
                addAndMakeVisible(*label);
                owned.push_back(label);
            }
            else
            {
                // Only the size button whose image is "change_size_" plus this size starts on, so
                // an x2 gallery lights the x2 button.
                const bool sizeButton = control.id.find("ChangeSize") != std::string_view::npos;
                const bool on = sizeButton && control.image == "change_size_" + size;
                toggle(control.id, on, control.strip == gui::layout::Strip::threeFrames, left, top);
            }
        }
        return panel.height;
    }

    /** Every strip, frame by frame: knobs at five positions, sliders at three, buttons whole. */
    int buildContactSheet(int top, int width)
    {
        // A flow layout: cells go left to right and start a new row when the next one would cross
        // the right margin.
        int x = margin(), y = top, rowHeight = 0;
        const int gap = juce::roundToInt(12.0f * s);
        // Returns where the cell goes and moves on. With width 800 and margin 24, a 100-wide cell
        // at x = 700 would reach 800 > 776, so it starts a new row at x = 24, below the tallest
        // cell of the current row. A cell wider than a row is still placed and runs over.
        const auto next = [&](int w, int h) {
            if (x + w > width - margin())
            {
                x = margin();
                y += rowHeight + gap;
                rowHeight = 0;
            }
            const juce::Point<int> at(x, y);
            x += w + gap;
            rowHeight = juce::jmax(rowHeight, h);
            return at;
        };

        for (auto screen : gui::layout::allScreens)
        {
            // Reset for each screen, so an image shared by several controls shows once per screen
            // but can show again on another screen.
            std::vector<std::string_view> done;
            for (auto& control : screen)
            {
                // Skipped: entries without artwork, whole pictures, and images already shown on
                // this screen.
                if (control.image.empty() || control.strip == gui::layout::Strip::picture
                    || std::find(done.begin(), done.end(), control.image) != done.end())
                    continue;
                done.push_back(control.image);
                const auto image = artwork(control.image);
                // Missing image files are skipped without a message.
                if (image.isNull())
                    continue;
                const auto sizeOf = gui::layout::imageSizeFor(control, size);
                const auto r = control.bounds.at(size);

                switch (control.strip)
                {
                    case gui::layout::Strip::knob:
                        for (int i = 0; i < 5; ++i)
                        {
                            // Knob strips stack square frames vertically. Five frames spread
                            // evenly over the strip; with 65 frames they are 0, 16, 32, 48 and 64.
                            const int f = (sizeOf.frames - 1) * i / 4;
                            const auto at = next(r.width, r.width);
                            frame(control.image, { 0, f * r.width, r.width, r.width }, at.x, at.y);
                        }
                        break;
                    case gui::layout::Strip::linearSlider:
                    case gui::layout::Strip::meter:
                        for (int i = 0; i < 3; ++i)
                        {
                            // Meters show frame 9, the top frame and the last frame. Sliders show
                            // the first, middle and last; with 31 frames that is 0, 15 and 30.
                            // Both kinds of strip run horizontally.
                            const int f = control.strip == gui::layout::Strip::meter
                                              ? (i == 0 ? 9 : i == 1 ? gui::layout::meterTopFrame : sizeOf.frames - 1)
                                              : (sizeOf.frames - 1) * i / 2;
                            const auto at = next(r.width, r.height);
                            frame(control.image, { f * r.width, 0, r.width, r.height }, at.x, at.y);
                        }
                        break;
                    case gui::layout::Strip::line:
                    {
                        // Line artwork is cut to at most half the sheet's width, so a long line
                        // does not fill a row by itself.
                        const auto at = next(juce::jmin(image.getWidth(), width / 2), image.getHeight());
                        frame(control.image, { 0, 0, juce::jmin(image.getWidth(), width / 2), image.getHeight() }, at.x, at.y);
                        break;
                    }
                    default:
                    {
                        // Any other strip kind appears whole, as one cell.
                        const auto at = next(image.getWidth(), image.getHeight());
                        frame(control.image, image.getBounds(), at.x, at.y);
                        break;
                    }
                }
            }
        }
        // The caption goes one gap below the last row.
        caption("Vorel " + juce::String(size) + juce::String(juce::CharPointer_UTF8(" \xe2\x80\x94 every control from its artwork")), margin(), y + rowHeight + gap, width);
        // The height from `top` through the caption, which is the part the constructor adds to the
        // gallery's size.
        return y + rowHeight + gap + juce::roundToInt(14.0f * s) - top;
    }

    std::string size;
    juce::File dataFolder;
    // The scale factor of `size`.
    float s;
    std::unique_ptr<look_and_feel::BaseLookAndFeel> lookAndFeel;
    juce::Image background;
    // Owns every child the gallery adds, keeping each alive for as long as the gallery lives.
    std::vector<std::shared_ptr<juce::Component>> owned;
};
} // namespace

// Builds the gallery and snapshots it at scale 1 with all its children. An empty image means the
// background artwork was missing, and runScreenshot reports that.
juce::Image renderGallery(const std::string& size, const juce::File& sharedDataFolder)
{
    Gallery gallery(size, sharedDataFolder);
    if (! gallery.hasArtwork())
        return {};
    return gallery.createComponentSnapshot(gallery.getLocalBounds(), true, 1.0f);
}

namespace
{
/** Every knob and slider of the editor bound to a parameter, depth first. */
void collectSliders(juce::Component& parent, std::vector<zel::components::ControlSlider*>& found)
{
    // Goes into every child, including the children of sliders, and collects only sliders bound to
    // a parameter.
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<zel::components::ControlSlider*>(child); slider != nullptr && slider->parameter != nullptr)
            found.push_back(slider);
        collectSliders(*child, found);
    }
}

/** Where the mouse rests on a control to hover it: the threshold on its line, the rest in the middle. */
juce::Point<float> hoverPoint(juce::Slider& slider)
{
    // The threshold slider is hovered on its drawn line at its current value; any other control is
    // hovered at its centre.
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    if (auto* threshold = dynamic_cast<::components::ThresholdSlider*>(&slider))
        return { centre.x, threshold->yForDecibels(threshold->getValue()) };
    return centre;
}

void deliverPendingMessages()
{
    // Stops when the queue is empty or after 1000 messages, so messages that keep posting new ones
    // cannot hold it forever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

/** Runs the message loop for a while, so that timers fire too (the parameters reach the state
    tree on one, and with them the undo history and the preset's modified mark). */
void runMessagesFor(int milliseconds)
{
    // Sleeping 5 ms between passes lets the waiting timers come due; a last pass after the
    // deadline delivers whatever they posted.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        deliverPendingMessages();
        juce::Thread::sleep(5);
    }
    deliverPendingMessages();
}
} // namespace

// Prepares the processor, opens the editor, applies the preset and settings, and runs the message
// loop so they reach the state tree. It then plays the signal with manual timer ticks, paints
// twice so the band buttons catch up, and optionally hovers a control. Returns the editor's
// snapshot; it returns an empty image with no error when the editor is not a GUI-definition
// editor, and sets `error` when the hover target is not showing.
juce::Image renderEditor(VorelAudioProcessor& processor, const EditorPicture& picture, juce::String& error)
{
    const double sampleRate = picture.sampleRate;
    constexpr int blockSize = 512;
    // Stereo in and out, prepared before the editor is created so the displays start at the
    // picture's sample rate.
    processor.setPlayConfigDetails(2, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto* master = dynamic_cast<::gui::definitions::GuiDefinitionMasterComponent*>(editor.get());
    if (master == nullptr)
        return {};
    auto definition = master->getGuiDefinition();

    // The settings as a user makes them: the preset picked from the list, then the changes
    // (into B when asked), which mark the preset's name as modified.
    auto services = processor.getServices();
    // The preset is chosen through the editor's own list with synchronous notification, so it
    // loads as a user's pick would; an id of 0 means it is not in the list and nothing happens.
    if (picture.preset != juce::File() && services->presets != nullptr)
        if (const int id = services->presets->findItemId(picture.preset.getFullPathName()); id != 0)
            if (auto list = definition->getComponent<zel::components::PresetsComboBox>("vorelAudioProcessorEditor_PresetsComboBox"))
                list->selectItemById(id, juce::sendNotificationSync);
    // Switched before the values are applied, so the --set values land in slot B while A keeps the
    // preset.
    if (picture.slot == 'B' && services->compare != nullptr)
        services->compare->switchSlots();
    applyParameterValues(processor, picture.values);
    // A state beginning with "multiBand_" sets Single/Multi to 0 (multi-band); any other state
    // sets it to 1.
    const bool multiBand = picture.state.rfind("multiBand_", 0) == 0;
    if (auto* parameter = processor.getValueTreeState().getParameter("Single/Multi"))
        parameter->setValueNotifyingHost(multiBand ? 0.0f : 1.0f);
    processor.getLevelMatch().setEnabled(picture.levelMatch);
    // Gives the timers that copy parameters into the state tree time to run before the view keys
    // are set.
    runMessagesFor(250);
    definition->setKeys(definition->colorMode, picture.size, picture.state);
    // The size buttons show the size the window opened at; this picture is taken at another.
    for (const char* id : { "vorelOptions_ChangeSizeButtonX1", "vorelOptions_ChangeSizeButtonX2", "vorelOptions_ChangeSizeButtonX4" })
        if (auto button = definition->getComponent<zel::components::ChangeSizeBool>(id))
            button->setToggleState(button->sizeKey == picture.size, juce::dontSendNotification);

    // Any of these displays may be absent; each use below checks for null.
    auto waveform = definition->getComponent<::components::WaveformGraph>("waveformRenderer_waveform");
    auto spectrum = definition->getComponent<::components::SpectrumGraph>("vorelChain_Spectrum");
    auto inputMeter = definition->getComponent<zel::components::LevelMeter>("gainInput_LeftVolume");
    auto outputMeter = definition->getComponent<zel::components::LevelMeter>("gainOutput_RightVolume");
    std::vector<std::shared_ptr<zel::components::PeakReadout>> peaks;
    for (const char* id : { "gainInput_PeakReadout", "gainOutput_PeakReadout" })
        if (auto readout = definition->getComponent<zel::components::PeakReadout>(id))
            peaks.push_back(readout);
    auto reduction = definition->getComponent<zel::components::ReductionMeter>("vorelChain_ReductionMeter");

    // Play the signal block by block, from its start again whenever it ends, and run the
    // displays' timers as the message loop would: the graphs and meters after every block, the
    // numbers 15 times a second.
    juce::AudioBuffer<float> demo;
    if (picture.signal.getNumSamples() == 0)
        demo = makeDrumLoop(sampleRate);
    const auto& signal = picture.signal.getNumSamples() > 0 ? picture.signal : demo;
    const auto total = (juce::int64) (picture.seconds * sampleRate);
    // Readouts update about 15 times a second in blocks: at 48 kHz, 48000 / 15 / 512 ≈ 6.25 rounds
    // to 6 blocks; the minimum is 1.
    const int blocksPerReading = juce::jmax(1, juce::roundToInt(sampleRate / 15.0 / blockSize));
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    int position = 0, blocks = 0;
    // Only whole blocks are played. Three seconds at 48 kHz is 144000 samples, which gives 281
    // blocks, and the last 128 samples are dropped. Fewer than 512 samples plays nothing.
    for (juce::int64 done = 0; done + blockSize <= total; done += blockSize)
    {
        for (int filled = 0; filled < blockSize;)
        {
            // Fills the block from the current position and wraps to the start when the signal
            // ends. A mono signal feeds both channels through the jmin on the channel index.
            const int count = juce::jmin(blockSize - filled, signal.getNumSamples() - position);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom(channel, filled, signal, juce::jmin(channel, signal.getNumChannels() - 1), position, count);
            filled += count;
            position = (position + count) % signal.getNumSamples();
        }
        processor.processBlock(block, midi);
        // The display timers are called directly after every block, standing in for the message
        // loop.
        for (juce::Timer* timer : std::initializer_list<juce::Timer*> { waveform.get(), spectrum.get(), inputMeter.get(), outputMeter.get() })
            if (timer != nullptr)
                timer->timerCallback();
        if (++blocks % blocksPerReading == 0)
        {
            for (auto& readout : peaks)
                readout->update();
            if (reduction != nullptr)
                reduction->update();
        }
    }
    // A last advance and readout after the loop, so the picture shows the final state rather than
    // the last 15 Hz reading.
    if (waveform != nullptr)
        waveform->advance();
    for (auto& readout : peaks)
        readout->update();
    if (reduction != nullptr)
        reduction->update();

    // The band buttons follow the crossover thumbs (values whose listeners are told
    // asynchronously) at their next paint: paint, deliver the messages, paint again.
    for (int pass = 0; pass < 2; ++pass)
    {
        editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        deliverPendingMessages();
    }

    // The hover path puts the editor on the desktop, finds the control by parameter id and moves
    // the mouse onto it.
    if (picture.hover.isNotEmpty())
    {
        // Hovering needs the editor in a window of its own.
        editor->addToDesktop(0);
        editor->setVisible(true);
        deliverPendingMessages();
        std::vector<zel::components::ControlSlider*> sliders;
        collectSliders(*editor, sliders);
        juce::Slider* hovered = nullptr;
        // Sliders hidden in this state are skipped; when several match, the last one found wins.
        for (auto* slider : sliders)
            if (slider->parameter->getParameterID() == picture.hover && slider->isShowing())
                hovered = slider;
        if (hovered == nullptr)
        {
            error = "--hover: no knob or slider of \"" + picture.hover + "\" shows in state " + juce::String(picture.state);
            // The editor is destroyed before the processor releases its resources, the same order
            // as on success.
            editor.reset();
            processor.releaseResources();
            return {};
        }
        // The mouse comes to rest on the control as the window system reports it: the pointer really there (JUCE asks the server before it shows a bubble),
        // the move through the window's peer.
        const auto at = hoverPoint(*hovered);
        // The real pointer is moved first, then a move event goes through the peer at the same
        // point in the peer's coordinates.
        juce::Desktop::setMousePosition(hovered->localPointToGlobal(at).roundToInt());
        if (auto* peer = editor->getPeer())
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                   peer->globalToLocal(hovered->localPointToGlobal(at)), {},
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   juce::Time::currentTimeMillis());
        deliverPendingMessages();
    }

    // The final picture, taken after any hover so the control's value bubble is included.
    auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    editor.reset();
    processor.releaseResources();
    return image;
}

const CommandSyntax& screenshotCommand()
{
    // Built once on first use and shared by the parser, usage errors and help.
    static const CommandSyntax syntax {
        "screenshot",
        "usage: vorel screenshot --size x1|x2|x4 [--state STATE] [options] OUT.png\n"
        "\n"
        "Writes a PNG of the editor in STATE (singleBand, multiBand_0, multiBand_1, multiBand_2,\n"
        "options) after a signal went through it, or without --state every control drawn from its\n"
        "artwork. Needs an X display (xvfb-run -a on a machine without one).\n"
        "\n"
        "options (with --state):\n"
        "  --preset PRESET   a preset file (.qn), or the name of a factory or user preset\n"
        "  --set ID=VALUE    a parameter in its own units (see `vorel params`), after the preset;\n"
        "                    may be given many times\n"
        "  --slot A|B        B: the --set values go into slot B, A keeps the preset (default A)\n"
        "  --input FILE      the audio file (WAV, FLAC, AIFF, Ogg Vorbis) played, from its start,\n"
        "                    again and again (default: the demo drum loop)\n"
        "  --seconds S       how long the signal plays before the picture, 0 to 60 (default 3)\n"
        "  --match           level-matched listening (MATCH) on while it plays\n"
        "  --hover ID        the knob or slider of parameter ID under the mouse: its value beside\n"
        "                    it and in the information line\n",
        { { "--size", "x1, x2 or x4" },
          { "--state", "a state" },
          { "--preset", "a preset file or name" },
          { "--set", "ID=VALUE" },
          { "--slot", "A or B" },
          { "--input", "an audio file" },
          { "--seconds", "a number of seconds from 0 to 60" },
          { "--match", {} },
          { "--hover", "a parameter id or name" } }
    };
    return syntax;
}

namespace
{
/** The first `seconds` of an audio file (all of it when shorter), in two channels. */
std::optional<juce::String> readSignal(const juce::String& name, double seconds, juce::AudioBuffer<float>& signal,
                                       double& sampleRate)
{
    // Any error from opening the input is passed up unchanged.
    audio::AudioInput input;
    if (auto problem = audio::openInput(name, input))
        return problem;
    // The file's sample rate replaces the picture's, so the processor is prepared at the input's
    // rate.
    sampleRate = input.reader->sampleRate;
    // At least 0.1 s is read even when --seconds is 0, and never more than the file holds; 3 s at
    // 44.1 kHz asks for 132300 samples.
    const auto wanted = juce::jmin(input.length, (juce::int64) std::ceil(juce::jmax(seconds, 0.1) * sampleRate));
    if (wanted <= 0)
        return input.name + " holds no samples";
    signal.setSize(2, (int) wanted);
    // The right channel is read only from multichannel files; a mono file's left channel is then
    // copied into the right one.
    input.reader->read(&signal, 0, (int) wanted, 0, true, input.reader->numChannels > 1);
    if (input.reader->numChannels == 1)
        signal.copyFrom(1, 0, signal, 0, 0, (int) wanted);
    return std::nullopt;
}
} // namespace

int runScreenshot(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const auto& syntax = screenshotCommand();
    int code = exitOk;
    const auto parsed = parseArguments(syntax, arguments, out, err, code);
    if (! parsed)
        return code;

    // x1 when --size is not given.
    const auto size = parsed->has("--size") ? parsed->last("--size") : juce::String("x1");
    const auto state = parsed->last("--state");
    const juce::StringArray states { "singleBand", "multiBand_0", "multiBand_1", "multiBand_2", "options" };
    if (parsed->positional.size() != 1)
        return usageError(syntax, "needs one output file (OUT.png)", err);
    if (! (size == "x1" || size == "x2" || size == "x4"))
        return usageError(syntax, "--size is x1, x2 or x4, not \"" + size + "\"", err);
    // An empty state is allowed and selects the gallery.
    if (state.isNotEmpty() && ! states.contains(state))
        return usageError(syntax, "--state is one of " + states.joinIntoString(", ") + ", not \"" + state + "\"", err);
    const auto output = parsed->positional[0];

    if (state.isEmpty())
    {
        // Options that only shape a played signal are refused for the gallery instead of being
        // ignored.
        for (const char* option : { "--preset", "--set", "--slot", "--input", "--seconds", "--match", "--hover" })
            if (parsed->has(option))
                return usageError(syntax, juce::String(option) + " needs --state (the gallery plays nothing)", err);
    }

    // Before JUCE's windowing connects: hovering opens a window, also on a bare virtual server.
    createWindowManagerAtoms();

    std::unique_ptr<VorelAudioProcessor> processor;
    EditorPicture picture;
    if (state.isNotEmpty())
    {
        // A processor exists only on the --state path; the gallery never needs one.
        processor = std::make_unique<VorelAudioProcessor>();
        picture.size = size.toStdString();
        picture.state = state.toStdString();
        if (auto failed = readPresetAndValues(*processor, syntax, *parsed, picture.preset, picture.values, err))
            return *failed;

        if (parsed->has("--slot"))
        {
            const auto slot = parsed->last("--slot");
            if (slot != "A" && slot != "B")
                return usageError(syntax, "--slot is A or B, not \"" + slot + "\"", err);
            picture.slot = slot[0] == 'B' ? 'B' : 'A';
        }
        if (parsed->has("--seconds"))
        {
            const auto text = parsed->last("--seconds").trim();
            const double seconds = text.getDoubleValue();
            // The character set rejects signs and exponents, so "-1" and "1e1" fail; the range
            // check then keeps 0 to 60.
            if (text.isEmpty() || ! text.containsOnly("0123456789.") || ! (seconds >= 0.0 && seconds <= 60.0))
                return usageError(syntax, "--seconds needs a number of seconds from 0 to 60, not \"" + text + "\"", err);
            picture.seconds = seconds;
        }
        picture.levelMatch = parsed->has("--match");
        if (parsed->has("--hover"))
        {
            auto* parameter = findParameter(*processor, parsed->last("--hover"));
            if (parameter == nullptr)
                return usageError(syntax, "--hover: unknown parameter \"" + parsed->last("--hover") + "\" (see `vorel params`)", err);
            // The id is stored even when a name was given, because renderEditor matches hovered
            // sliders by parameter id.
            picture.hover = parameter->getParameterID();
        }
        // Read after --seconds, so the parsed length limits how much of the file is loaded.
        if (parsed->has("--input"))
            if (auto problem = readSignal(parsed->last("--input"), picture.seconds, picture.signal, picture.sampleRate))
            {
                err << "vorel screenshot: " << *problem << "\n";
                return exitFailure;
            }
    }

    const auto folder = getSharedDataFolder();
    juce::String error;
    // `processor` is set exactly when the state is not empty, which is the only case where
    // renderEditor runs.
    const auto image = state.isEmpty() ? renderGallery(size.toStdString(), folder) : renderEditor(*processor, picture, error);
    // Only renderEditor sets `error`, when the hovered control does not show in the state.
    if (error.isNotEmpty())
        return usageError(syntax, error, err);
    // An empty image without an error is reported as missing artwork.
    if (image.isNull())
    {
        err << "vorel screenshot: no artwork in " << folder.getChildFile("GUI/Black").getFullPathName()
            << " (build the vorel_artwork_files target)\n";
        return 1;
    }

    // A relative name is taken from the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(output);
    // Deleted first because FileOutputStream appends to an existing file rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream(image, stream))
    {
        err << "vorel screenshot: cannot write " << file.getFullPathName() << '\n';
        return 1;
    }
    // Prints the full path written and the picture's size in pixels.
    out << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
} // namespace vorel::cli
