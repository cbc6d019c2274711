#include "gui/options/Options.h"
#include "core/DataFolders.h"
#include "core/PluginInfo.h"
#include "gui/controls/BaseButton.h"
#include "gui/framework/ComponentActions.h"
#include "gui/layout/LayoutActions.h"
#include "gui/presets/PresetControls.h"

namespace gui::definitions
{
using namespace zel::components;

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
            button->clickCallbacks.clear();
            button->stateCallbacks.clear();
        }
    services.reset();
}

void OptionsGuiDefinition::buildLayout(std::shared_ptr<juce::Component> owner)
{
    namespace layout = ::gui::layout;
    const auto dataFolder = getSharedDataFolder();
    const auto row = [](const char* id) -> const layout::Control& { return *layout::find(id); };

    struct LabelRow { const char* id; const char* name; juce::String text; };
    const LabelRow labels[] = {
        { "vorelOptions_ChangeSizeLabel", "changeSizeLabel", "INTERFACE SIZE" },
        { "vorelOptions_PresetFolderLabel", "presetFolderLabel", "SHOW PRESET FOLDER" },
        { "vorelOptions_RescanLabel", "rescanLabel", "RESCAN PRESET FOLDER" },
        // Nothing checks for updates, so this row makes no claim about them: it stays empty and
        // hidden, and the version shows alone below it.
        { "vorelOptions_DownloadLabel", "downloadLabel", "" },
        { "vorelOptions_VersionLabel", "versionLabel", "VOREL VERSION" },
        { "vorelOptions_VersionNoLabel", "versionNoLabel", juce::String("v ") + vorel::info::versionString },
    };

    std::vector<std::shared_ptr<juce::Component>> added;
    juce::Font font;
    bool first = true;
    for (auto& label : labels)
    {
        auto component = std::make_shared<juce::Label>(label.name, label.text);
        if (first)
        {
            font = component->getFont();
            font.setBold(true);
            first = false;
        }
        component->setFont(font);
        component->setColour(juce::Label::textColourId, juce::Colour(0xffcfcfcf));
        component->setJustificationType(juce::String(label.name) == "versionNoLabel" ? juce::Justification::centredRight
                                                                                    : juce::Justification::centredLeft);
        addDefinition(label.id, layout::defineControl(row(label.id), component, dataFolder));
        added.push_back(component);
    }

    auto link = std::make_shared<UrlButton>(::components::aboutPageUrl().toString(true), "");
    link->threeFrames = false;
    auto close = std::make_shared<ChangeStateButton>(keys::singleBand);
    close->threeFrames = false;
    auto x1 = std::make_shared<ChangeSizeBool>(keys::x1, editorSize);
    auto x2 = std::make_shared<ChangeSizeBool>(keys::x2, editorSize);
    auto x4 = std::make_shared<ChangeSizeBool>(keys::x4, editorSize);
    for (auto& button : { x1, x2, x4 })
        button->canTurnOff = false;
    std::shared_ptr<zel::services::FilesBrowserService> presets = services != nullptr ? services->presets : nullptr;
    auto showFolder = std::make_shared<ShowDirectoryButton>(presets);
    auto rescan = std::make_shared<RescanButton>(std::vector<std::shared_ptr<zel::services::FilesBrowserService>> { presets });

    addDefinition("vorelOptions_ChangeSizeButtonX1", layout::defineControl(row("vorelOptions_ChangeSizeButtonX1"), x1, dataFolder));
    addDefinition("vorelOptions_ChangeSizeButtonX2", layout::defineControl(row("vorelOptions_ChangeSizeButtonX2"), x2, dataFolder));
    addDefinition("vorelOptions_ChangeSizeButtonX4", layout::defineControl(row("vorelOptions_ChangeSizeButtonX4"), x4, dataFolder));
    addDefinition("vorelOptions_PresetFolderButton", layout::defineControl(row("vorelOptions_PresetFolderButton"), showFolder, dataFolder));
    addDefinition("vorelOptions_RescanButton", layout::defineControl(row("vorelOptions_RescanButton"), rescan, dataFolder));
    addDefinition("vorelOptions_QuelmarURLButton", layout::defineControl(row("vorelOptions_QuelmarURLButton"), link, dataFolder));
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
    for (juce::Component* component : std::initializer_list<juce::Component*> { link.get(), close.get(), x1.get(), x2.get(), x4.get(),
                                                                              showFolder.get(), rescan.get() })
        owner->addAndMakeVisible(*component);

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
            button->setToggleState(button->sizeKey == current, juce::dontSendNotification);
            button->refresh();
            const bool fitsScreen = ! fits || fits(button->sizeKey);
            button->setAlpha(fitsScreen ? 1.0f : 0.45f);
            auto tip = button->getTooltip().upToFirstOccurrenceOf(" (", false, false);
            button->setTooltip(fitsScreen ? tip : tip + " (larger than this screen)");
        }
}

void OptionsGuiDefinition::layoutBuilt(std::shared_ptr<juce::Component> owner)
{
    if (auto* panel = dynamic_cast<GUIDefinitionBaseComponent<OptionsGuiDefinition>*>(owner.get()))
        panel->guiDefinitionBuilt();
}
} // namespace gui::definitions

namespace components
{
juce::URL aboutPageUrl()
{
    const juce::URL page(getSharedDataFolder().getChildFile("Manual").getChildFile("index.html"));
    return juce::URL(page.toString(false) + "#about");
}

Options::Options(std::shared_ptr<containers::ServiceContainer> services)
    : definition(std::make_shared<gui::definitions::OptionsGuiDefinition>(std::move(services)))
{
}

void Options::paint(juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}
} // namespace components
