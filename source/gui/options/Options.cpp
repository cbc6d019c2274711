/*
 * Builds the options panel and keeps its controls in step with the plug-in. buildLayout creates
 * the labels and buttons, registers each under a layout id with addDefinition and adds it to the
 * owner. bindProcessingOptions then looks the oversampling and true-peak buttons up again by id
 * and ties them to their parameters through ParameterAttachments. The three size buttons are
 * linked so that turning one on clears the other two, and showSizes later marks the current size
 * and the sizes the screen can't hold. The destructor undoes the links that keep those buttons
 * alive.
 */
#include "gui/options/Options.h"
#include "core/DataFolders.h"
#include "core/ParametersTreeStateService.h"
#include "core/PluginInfo.h"
#include "gui/controls/BaseButton.h"
#include "gui/framework/ComponentActions.h"
#include "gui/layout/LayoutActions.h"
#include "gui/presets/PresetControls.h"

namespace gui::definitions
{
using namespace zel::components;

// Without a service container the base gets a null app-properties service, and services stays
// null.
OptionsGuiDefinition::OptionsGuiDefinition(std::shared_ptr<containers::ServiceContainer> servicesToUse)
    : GUIDefinitionBase(servicesToUse != nullptr ? servicesToUse->appProperties : nullptr, keys::black, keys::x1),
      services(std::move(servicesToUse))
{
}

OptionsGuiDefinition::~OptionsGuiDefinition()
{
    // The size buttons hold each other through their callbacks.
    for (const char* id : { "vorelOptions_ChangeSizeButtonX1", "vorelOptions_ChangeSizeButtonX2", "vorelOptions_ChangeSizeButtonX4" })
        if (auto button = getComponent<ChangeSizeBool>(id))
        {
            // Clearing both callback lists drops the shared pointers that the radio lambdas from
            // buildLayout hold, so the three buttons no longer keep each other alive.
            button->clickCallbacks.clear();
            button->stateCallbacks.clear();
        }
    // The attachments are dropped before the container because each one listens to a parameter
    // reached through that container's state.
    oversamplingAttachment.reset();
    truePeakAttachment.reset();
    services.reset();
}

namespace
{
const char* const oversamplingButtons[] = { "vorelOptions_OversamplingOff", "vorelOptions_Oversampling2x", "vorelOptions_Oversampling4x",
                                            "vorelOptions_Oversampling8x" };
} // namespace

void OptionsGuiDefinition::bindProcessingOptions()
{
    // If any link in this chain is missing, no processing button gets an attachment or a click
    // callback.
    if (services == nullptr || services->paramsService == nullptr || services->paramsService->getValueTreeState() == nullptr)
        return;
    auto& state = *services->paramsService->getValueTreeState();
    // May be null; the attachments then record no undo steps.
    auto* undo = services->paramsService->getUndoManager().get();

    if (auto* oversampling = state.getParameter("Oversampling"))
    {
        // One button per choice, lit for the current one; a click chooses it as one gesture.
        std::vector<std::shared_ptr<BaseBool>> buttons;
        // getComponent may return null for an id, but the slot is still kept, so a button's index
        // k always equals its choice index.
        for (const char* id : oversamplingButtons)
            buttons.push_back(getComponent<BaseBool>(id));
        oversamplingAttachment = std::make_unique<juce::ParameterAttachment>(
            *oversampling,
            [buttons](float index)
            {
                // The parameter's value is a choice index: 2.0 rounds to 2, so only the third
                // button is lit and the rest go dark.
                for (size_t k = 0; k < buttons.size(); ++k)
                    if (buttons[k] != nullptr)
                    {
                        buttons[k]->setToggleState((int) std::lround(index) == (int) k, juce::dontSendNotification);
                        buttons[k]->refresh();
                    }
            },
            undo);
        // Clicking button k sets the parameter to k, and the attachment's callback then relights
        // the row, so the lit button follows the parameter rather than the click.
        for (size_t k = 0; k < buttons.size(); ++k)
            if (buttons[k] != nullptr)
                buttons[k]->clickCallbacks.push_back([this, k](bool) { oversamplingAttachment->setValueAsCompleteGesture((float) k); });
        // Lights the button for the parameter's current value before any click happens.
        oversamplingAttachment->sendInitialUpdate();
    }

    if (auto* truePeak = state.getParameter("True Peak"))
        if (auto button = getComponent<BaseBool>("vorelOptions_TruePeakButton"))
        {
            // The SafePointer lets the callback skip its update once the button has been deleted.
            juce::Component::SafePointer<BaseBool> safe(button.get());
            truePeakAttachment = std::make_unique<juce::ParameterAttachment>(
                *truePeak,
                [safe](float value)
                {
                    if (safe != nullptr)
                    {
                        // Any value of 0.5 or more counts as on, so 1.0 lights the switch and 0.0
                        // clears it.
                        safe->setToggleState(value >= 0.5f, juce::dontSendNotification);
                        safe->refresh();
                    }
                },
                undo);
            // The click's new state is written as 1 or 0 between the begin and end of one gesture,
            // so the host sees a single change.
            button->clickCallbacks.push_back([this](bool on) { truePeakAttachment->setValueAsCompleteGesture(on ? 1.0f : 0.0f); });
            truePeakAttachment->sendInitialUpdate();
        }
}

void OptionsGuiDefinition::buildLayout(std::shared_ptr<juce::Component> owner)
{
    namespace layout = ::gui::layout;
    const auto dataFolder = getSharedDataFolder();
    // Looks up a control's place in the layout table by id, so every id used below needs an entry
    // there.
    const auto row = [](const char* id) -> const layout::Control& { return *layout::find(id); };

    struct LabelRow { const char* id; const char* name; juce::String text; };
    const LabelRow labels[] = {
        { "vorelOptions_ChangeSizeLabel", "changeSizeLabel", "INTERFACE SIZE" },
        { "vorelOptions_PresetFolderLabel", "presetFolderLabel", "SHOW PRESET FOLDER" },
        { "vorelOptions_RescanLabel", "rescanLabel", "RESCAN PRESET FOLDER" },
        // Nothing checks for updates, so this row makes no claim about them: it stays empty and
        // hidden, and the version shows alone below it.
        { "vorelOptions_DownloadLabel", "downloadLabel", "" },
        { "vorelOptions_OversamplingLabel", "oversamplingLabel", "OVERSAMPLING" },
        { "vorelOptions_TruePeakLabel", "truePeakLabel", "TRUE PEAK LIMITING" },
        { "vorelOptions_VersionLabel", "versionLabel", "VOREL VERSION" },
        { "vorelOptions_VersionNoLabel", "versionNoLabel", juce::String("v ") + vorel::info::versionString },
    };

    std::vector<std::shared_ptr<juce::Component>> added;
    juce::Font font;
    bool first = true;
    for (auto& label : labels)
    {
        auto component = std::make_shared<juce::Label>(label.name, label.text);
        // The first label's default font, made bold, is copied to every label so all of them share
        // one typeface and size.
        if (first)
        {
            font = component->getFont();
            font.setBold(true);
            first = false;
        }
        component->setFont(font);
        component->setColour(juce::Label::textColourId, juce::Colour(0xffcfcfcf));
        // Only the version number is right-aligned; every other label reads from the left.
        component->setJustificationType(juce::String(label.name) == "versionNoLabel" ? juce::Justification::centredRight
                                                                                    : juce::Justification::centredLeft);
        // Each component is registered under its layout id, the same string later passed to
        // getComponent.
        addDefinition(label.id, layout::defineControl(row(label.id), component, dataFolder));
        added.push_back(component);
    }

    auto link = std::make_shared<UrlButton>(::components::aboutPageUrl().toString(true), "");
    link->threeFrames = false;
    // The words beside the link's icon take the click too; they are drawn on the panel.
    auto linkText = std::make_shared<UrlButton>(::components::aboutPageUrl().toString(true), "");
    // Only the text button sets a pointing-hand cursor, so the words beside the icon react to the
    // pointer as a link does.
    linkText->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    auto close = std::make_shared<ChangeStateButton>(keys::singleBand);
    close->threeFrames = false;
    auto x1 = std::make_shared<ChangeSizeBool>(keys::x1, editorSize);
    auto x2 = std::make_shared<ChangeSizeBool>(keys::x2, editorSize);
    auto x4 = std::make_shared<ChangeSizeBool>(keys::x4, editorSize);
    for (auto& button : { x1, x2, x4 })
        button->canTurnOff = false;
    // Without a container both preset buttons get a null service, and their click handlers check
    // for that before use.
    std::shared_ptr<zel::services::FilesBrowserService> presets = services != nullptr ? services->presets : nullptr;
    auto showFolder = std::make_shared<ShowDirectoryButton>(presets);
    auto rescan = std::make_shared<RescanButton>(std::vector<std::shared_ptr<zel::services::FilesBrowserService>> { presets });

    addDefinition("vorelOptions_ChangeSizeButtonX1", layout::defineControl(row("vorelOptions_ChangeSizeButtonX1"), x1, dataFolder));
    addDefinition("vorelOptions_ChangeSizeButtonX2", layout::defineControl(row("vorelOptions_ChangeSizeButtonX2"), x2, dataFolder));
    addDefinition("vorelOptions_ChangeSizeButtonX4", layout::defineControl(row("vorelOptions_ChangeSizeButtonX4"), x4, dataFolder));
    // Oversampling: four buttons, one lit; true peak: one switch.
    std::vector<std::shared_ptr<BaseBool>> processingButtons;
    // Tip k belongs to the button made in pass k: 0 to 3 are the oversampling choices in
    // oversamplingButtons order, and 4 is the true-peak switch.
    const char* const processingTips[] = { "No oversampling: the limiter and soft clipper run at the host's rate",
                                           "Soft clipper at 2x the host's rate, limiter detecting 2 values per sample",
                                           "Soft clipper at 4x the host's rate, limiter detecting 4 values per sample",
                                           "Soft clipper at 8x the host's rate, limiter detecting 8 values per sample",
                                           "True peak: the limiter also holds the peaks between samples at the threshold" };
    for (int k = 0; k < 5; ++k)
    {
        const char* id = k < 4 ? oversamplingButtons[k] : "vorelOptions_TruePeakButton";
        auto button = std::make_shared<BaseBool>();
        // canTurnOff is set only for the true-peak switch (k == 4); the four oversampling buttons
        // form a one-of-four choice whose lit button the attachment callback sets.
        button->canTurnOff = k == 4;
        button->setTooltip(processingTips[k]);
        addDefinition(id, layout::defineControl(row(id), button, dataFolder));
        processingButtons.push_back(button);
    }

    addDefinition("vorelOptions_PresetFolderButton", layout::defineControl(row("vorelOptions_PresetFolderButton"), showFolder, dataFolder));
    addDefinition("vorelOptions_RescanButton", layout::defineControl(row("vorelOptions_RescanButton"), rescan, dataFolder));
    addDefinition("vorelOptions_QuelmarURLButton", layout::defineControl(row("vorelOptions_QuelmarURLButton"), link, dataFolder));
    addDefinition("vorelOptions_AboutLinkText", layout::defineControl(row("vorelOptions_AboutLinkText"), linkText, dataFolder));
    // Four states times three sizes give twelve actions, each one pointing the button back at the
    // state it is shown in.
    auto closeDefinition = layout::defineControl(row("vorelOptions_CloseButton"), close, dataFolder);
    // The close button returns to the band state the user was in before opening the panel.
    for (const char* state : { keys::singleBand, keys::multiBand0, keys::multiBand1, keys::multiBand2 })
        for (const char* size : { "x4", "x2", "x1" })
            closeDefinition->forState(state)->addAction(size, std::make_shared<::components::SetChangeStateAction<ChangeStateButton>>(state));
    addDefinition("vorelOptions_CloseButton", closeDefinition);

    for (auto& component : added)
    {
        if (component->getName() == "downloadLabel")
            owner->addChildComponent(*component);
        else
            owner->addAndMakeVisible(*component);
    }
    for (juce::Component* component : std::initializer_list<juce::Component*> { linkText.get(), link.get(), close.get(), x1.get(), x2.get(), x4.get(),
                                                                              showFolder.get(), rescan.get() })
        owner->addAndMakeVisible(*component);
    for (auto& button : processingButtons)
        owner->addAndMakeVisible(*button);
    // Runs only after the buttons are registered, because it finds them again by id through
    // getComponent.
    bindProcessingOptions();

    // Gives one size button a callback that, when its click leaves it on, clears the other two
    // without notifications, so they raise no callbacks of their own. For example, a click that
    // turns x2 on turns x1 and x4 off, while a click that leaves a button off changes nothing
    // else.
    const auto radio = [](std::shared_ptr<ChangeSizeBool> self, std::shared_ptr<ChangeSizeBool> a, std::shared_ptr<ChangeSizeBool> b) {
        self->clickCallbacks.push_back([a, b](bool on) {
            if (! on)
                return;
            a->setToggleState(false, juce::dontSendNotification);
            b->setToggleState(false, juce::dontSendNotification);
        });
    };
    radio(x1, x2, x4);
    radio(x2, x1, x4);
    radio(x4, x1, x2);
}

void OptionsGuiDefinition::showSizes(const std::string& current, const std::function<bool(const std::string&)>& fits)
{
    for (const char* id : { "vorelOptions_ChangeSizeButtonX1", "vorelOptions_ChangeSizeButtonX2", "vorelOptions_ChangeSizeButtonX4" })
        if (auto button = getComponent<ChangeSizeBool>(id))
        {
            // Only the button whose size key equals current is lit; if current matches no key, all
            // three go dark.
            button->setToggleState(button->sizeKey == current, juce::dontSendNotification);
            button->refresh();
            // The smallest size is always there: nothing smaller could take its place.
            const bool fitsScreen = ! fits || fits(button->sizeKey) || button->sizeKey == keys::x1;
            // A size larger than the screen is dimmed and can't be chosen: its window would reach
            // past the screen's edges.
            button->setAlpha(fitsScreen ? 1.0f : 0.45f);
            button->setEnabled(fitsScreen);
            // The tooltip is cut back at its first " (" before the note is added, so repeated
            // calls never stack notes: a tip T that became "T (larger than this screen)" returns
            // to T once it fits.
            auto tip = button->getTooltip().upToFirstOccurrenceOf(" (", false, false);
            button->setTooltip(fitsScreen ? tip : tip + " (larger than this screen)");
        }
}

void OptionsGuiDefinition::layoutBuilt(std::shared_ptr<juce::Component> owner)
{
    // Owners of any other type are ignored, so only the options panel hears that its layout is
    // complete.
    if (auto* panel = dynamic_cast<GUIDefinitionBaseComponent<OptionsGuiDefinition>*>(owner.get()))
        panel->guiDefinitionBuilt();
}
} // namespace gui::definitions

namespace components
{
juce::URL aboutPageUrl()
{
    // The manual's index page in the shared data folder, as a file URL.
    const juce::URL page(getSharedDataFolder().getChildFile("Manual").getChildFile("index.html"));
    // Joined as text, the fragment follows the file path, so the result opens the index page at
    // its about anchor.
    return juce::URL(page.toString(false) + "#about");
}

Options::Options(std::shared_ptr<containers::ServiceContainer> services)
    : definition(std::make_shared<gui::definitions::OptionsGuiDefinition>(std::move(services)))
{
}

void Options::paint(juce::Graphics& g)
{
    // Stretches the panel's image over the whole component; with no valid image nothing is drawn.
    if (image.isValid())
        g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}
} // namespace components
