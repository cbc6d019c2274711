/*
 * Tests the screen-definition framework. Single component actions set bounds, size, visibility,
 * image, look and feel or state names, and a ComponentDefinition runs them per colour mode and
 * size, then per state, and caches decoded images. A screen (tg::Screen) applies its definitions
 * in id order, then its child screens, finds components by id and type, and reads and writes its
 * mode and size settings with a fallback to Black and x1. The layout table builds definitions
 * straight from stored bounds. RecordingComponent, Settings and writePng supply call logs, a
 * settings service in a temporary folder, and image files.
 */
#include "gui/GuiTestSupport.h"

#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/framework/GUIDefinitionBase.h"
#include "gui/layout/LayoutActions.h"
#include "presets/AppPropertiesService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel::components;
using vorel::test::TemporaryFolder;
namespace tg = vorel::test::gui;

namespace
{
/** Records the order in which a component was moved and resized. */
struct RecordingComponent : juce::Component, CustomImage
{
    // Each entry holds the bounds at the moment of the callback, so the log shows the position and
    // size that each step saw.
    void moved() override { calls.push_back("moved " + getBounds().toString().toStdString()); }
    void resized() override { calls.push_back("resized " + getBounds().toString().toStdString()); }
    // Counts the CustomImage notifications, one per image change.
    void imageChanged() override { ++imageChanges; }

    std::vector<std::string> calls;
    int imageChanges = 0;
};

struct Settings
{
    // The folder is declared before the service, so it exists when the service is built inside it.
    // Each Settings starts with empty settings.
    Settings() : service(std::make_shared<zel::services::AppPropertiesService>("Vorel", folder.folder.getFullPathName())) {}

    // JUCE returns an empty string for a key that was never set.
    juce::String value(const char* key) { return service->getUserSettings()->getValue(key); }

    TemporaryFolder folder;
    std::shared_ptr<zel::services::AppPropertiesService> service;
};

void writePng(const juce::File& file, juce::Colour colour, int width, int height)
{
    // The image is created cleared, then filled with one colour.
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics(image).fillAll(colour);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old file is removed first to get a
    // single PNG.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}
} // namespace

TEST(ComponentActions, PlacementMovesBeforeItResizes)
{
    auto component = std::make_shared<RecordingComponent>();
    component->setBounds(0, 0, 10, 10);
    // Clears the calls made by setBounds above, so only the action's own callbacks are compared.
    component->calls.clear();

    ComponentPlacementAction<RecordingComponent>(5, 6, 30, 40).apply(component);

    // From (0, 0, 10, 10): the move first reports (5, 6) at the old 10×10 size, then the resize
    // reports 30×40.
    EXPECT_EQ(component->calls, (std::vector<std::string> { "moved 5 6 10 10", "resized 5 6 30 40" }));
}

TEST(ComponentActions, EachKindChangesItsOwnProperty)
{
    auto component = std::make_shared<RecordingComponent>();
    component->setBounds(7, 8, 10, 10);

    // A size action keeps the position (7, 8) and changes only the width and height.
    ComponentSizeAction<RecordingComponent>(20, 30).apply(component);
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(7, 8, 20, 30));

    ComponentVisibilityAction<RecordingComponent>(true).apply(component);
    EXPECT_TRUE(component->isVisible());

    juce::Image image(juce::Image::ARGB, 2, 2, true);
    // Sets the image and fires imageChanged once.
    ComponentImageAction<RecordingComponent>(image).apply(component);
    EXPECT_EQ(component->image, image);
    EXPECT_EQ(component->imageChanges, 1);

    // A plain component is checked at run time: a CustomImage takes the image, others are left alone.
    std::shared_ptr<juce::Component> plain = std::make_shared<juce::Component>();
    std::shared_ptr<juce::Component> custom = component;
    // With juce::Component as the type, the action checks for CustomImage at run time. plain is
    // untouched, while custom gets the null image in place of the 2×2 one, and its counter rises
    // to 2.
    ComponentImageAction<juce::Component>(juce::Image()).apply(plain);
    ComponentImageAction<juce::Component>(juce::Image()).apply(custom);
    EXPECT_TRUE(component->image.isNull());
    EXPECT_EQ(component->imageChanges, 2);

    auto lookAndFeel = std::make_shared<juce::LookAndFeel_V4>();
    ComponentLookAndFeelAction<juce::Component>(lookAndFeel).apply(plain);
    EXPECT_EQ(&plain->getLookAndFeel(), lookAndFeel.get());
    // lookAndFeel is declared after plain, so it is destroyed first; detaching it here means it is
    // no longer in use when it goes.
    plain->setLookAndFeel(nullptr);
}

TEST(ComponentActions, SettingsButtonStatesFollowTheBandState)
{
    auto button = std::make_shared<components::SettingsButton>("options", "singleBand");

    // Sets only the back state; the target stays "options".
    components::SetBackStateSettingsComponentAction<components::SettingsButton>("multiBand_2").apply(button);
    EXPECT_EQ(button->targetState, "options");
    EXPECT_EQ(button->backState, "multiBand_2");

    // Copies the back state into the target, so the button now leads to "multiBand_2".
    components::SetChangeStateSettingsAction<components::SettingsButton>().apply(button);
    EXPECT_EQ(button->targetState, "multiBand_2");

    // A ChangeStateButton's target is simply replaced by the action's state.
    auto close = std::make_shared<ChangeStateButton>("singleBand");
    components::SetChangeStateAction<ChangeStateButton>("multiBand_0").apply(close);
    EXPECT_EQ(close->targetState, "multiBand_0");
}

TEST(ComponentDefinition, StateActionsRunAfterTheGeneralOnes)
{
    auto slider = std::make_shared<juce::Component>();
    auto definition = std::make_shared<ComponentDefinition<juce::Component>>(slider);
    // addPlacement returns the definition, so placements for several sizes chain.
    definition->addPlacement("x1", 170, 103, 615, 342)->addPlacement("x2", 252, 153, 925, 515);
    definition->forState("multiBand_0")->addPlacement("x1", 170, 103, 615, 171);
    // In "options" the control is hidden, but only for x1 in Black.
    definition->forState("options")->addVisibility({ { "x1", "Black" } }, false);

    struct Case
    {
        const char* size;
        const char* state;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    // x1 with no state uses the general placement. "multiBand_0" overrides the height to 171,
    // while "singleBand" has no state actions and keeps it. "options" keeps the bounds but hides
    // the control. x2 in "multiBand_0" keeps the general x2 bounds, since that state placement is
    // only for x1.
    for (auto c : { Case { "x1", "", { 170, 103, 615, 342 }, true }, Case { "x1", "multiBand_0", { 170, 103, 615, 171 }, true },
                    Case { "x1", "singleBand", { 170, 103, 615, 342 }, true },
                    Case { "x1", "options", { 170, 103, 615, 342 }, false },
                    Case { "x2", "multiBand_0", { 252, 153, 925, 515 }, true } })
    {
        // Only "options" sets visibility, so each case starts visible again.
        slider->setVisible(true);
        definition->apply("Black", c.size, c.state);
        EXPECT_EQ(slider->getBounds(), c.bounds) << c.size << " " << c.state;
        EXPECT_EQ(slider->isVisible(), c.visible) << c.size << " " << c.state;
    }

    // forState returns the same object for the same name, so repeated calls add to one state.
    EXPECT_EQ(definition->forState("multiBand_0"), definition->forState("multiBand_0"));
}

TEST(ComponentDefinition, ImagesAreDecodedOnceAndSwappedPerSize)
{
    TemporaryFolder data;
    const auto gui = data.folder.getChildFile("GUI/Black");
    // The widths differ (4 against 6), so the width tells which size's image was applied.
    writePng(gui.getChildFile("x1/knob.png"), juce::Colours::red, 4, 8);
    writePng(gui.getChildFile("x2/knob.png"), juce::Colours::green, 6, 12);
    // No x4 file: that size shows the control without artwork.

    auto knob = std::make_shared<BaseSlider>(false);
    auto definition = std::make_shared<ComponentDefinition<BaseSlider>>(data.folder, "GUI/", "knob", knob);
    // x4 is listed though it has no file.
    definition->addImages({ { "x4", "Black" }, { "x2", "Black" }, { "x1", "Black" } });

    // Once loaded, the files are no longer needed: switching sizes only swaps decoded images.
    gui.deleteRecursively();

    definition->apply("Black", "x2", "");
    EXPECT_EQ(knob->image.getWidth(), 6);
    definition->apply("Black", "x1", "");
    EXPECT_EQ(knob->image.getWidth(), 4);
    definition->apply("Black", "x4", "");
    // A size without a file clears the image rather than keeping the previous one.
    EXPECT_TRUE(knob->image.isNull());

    // A second screen for the same files gets the same decoded image from the cache.
    auto other = std::make_shared<BaseSlider>(false);
    // A second definition for the same folder, name and size decodes nothing new.
    std::make_shared<ComponentDefinition<BaseSlider>>(data.folder, "GUI/", "knob", other)
        ->addImages({ { "x1", "Black" } })
        ->apply("Black", "x1", "");
    definition->apply("Black", "x1", "");
    ASSERT_TRUE(knob->image.isValid());
    ASSERT_TRUE(other->image.isValid());
    juce::Image::BitmapData a(knob->image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData b(other->image, juce::Image::BitmapData::readOnly);
    // Equal pixel pointers mean both sliders share one image, not merely two copies with equal
    // pixels.
    EXPECT_EQ(a.data, b.data);
}

// Each probe logs its id when resized, so the log gives the order of application. Ids are applied
// sorted as plain strings, so upper case comes first: "Z", "a", "b". The child screen's "A"
// follows after all of the parent's ids.
TEST(GUIDefinitionBase, AppliesDefinitionsInIdOrderThenChildren)
{
    std::vector<std::string> order;
    struct Probe : juce::Component
    {
        Probe(std::vector<std::string>& orderToUse, std::string nameToUse) : log(orderToUse), name(std::move(nameToUse)) {}
        void resized() override { log.push_back(name); }
        std::vector<std::string>& log;
        std::string name;
    };

    auto addProbe = [&](tg::Screen& screen, const std::string& id, int width) {
        auto probe = std::make_shared<Probe>(order, id);
        screen.addDefinition(id, std::make_shared<ComponentDefinition<Probe>>(probe)->addPlacement("x1", 0, 0, width, 1));
    };

    auto parent = std::make_shared<tg::Screen>(nullptr);
    auto child = std::make_shared<tg::Screen>(nullptr);
    addProbe(*parent, "b", 1);
    addProbe(*parent, "Z", 2);
    addProbe(*parent, "a", 3);
    addProbe(*child, "A", 4);
    parent->addChild(child);
    // The screen lists itself as a child; it still must not apply anything twice.
    parent->addChild(parent); // a screen that lists itself is not applied twice

    // The keys reach the child screen too, as the two checks below show.
    parent->setKeys("Black", "x1", "multiBand_1");

    EXPECT_EQ(order, (std::vector<std::string> { "Z", "a", "b", "A" }));
    EXPECT_EQ(child->guiState, "multiBand_1");
    EXPECT_EQ(child->editorSize, "x1");
    // The screen held a shared_ptr to itself; clearing the children breaks that cycle.
    parent->children.clear(); // the self-reference would keep the screen alive
}

// Lookup searches the screen, then its children, and returns null unless the component is of the
// asked type. Asking for a base class such as juce::Slider also returns the component.
TEST(GUIDefinitionBase, GetComponentLooksThroughChildrenAndChecksTheType)
{
    auto parent = std::make_shared<tg::Screen>(nullptr);
    auto child = std::make_shared<tg::Screen>(nullptr);
    auto knob = std::make_shared<BaseSlider>(false);
    auto spectrum = std::make_shared<juce::Component>();
    parent->addDefinition("gainInput_Gain", std::make_shared<ComponentDefinition<BaseSlider>>(knob));
    child->addDefinition("vorelChain_Spectrum", std::make_shared<ComponentDefinition<juce::Component>>(spectrum));
    parent->addChild(child);

    EXPECT_EQ(parent->getComponent<BaseSlider>("gainInput_Gain"), knob);
    EXPECT_EQ(parent->getComponent<juce::Slider>("gainInput_Gain"), knob);
    EXPECT_EQ(parent->getComponent<juce::Component>("vorelChain_Spectrum"), spectrum);
    EXPECT_EQ(parent->getComponent<BaseBool>("gainInput_Gain"), nullptr);
    EXPECT_EQ(parent->getComponent<BaseSlider>("vorelChain_Spectrum"), nullptr);
    EXPECT_EQ(parent->getComponent<BaseSlider>("noSuchId"), nullptr);
    // The search goes down to child screens, never up to the parent.
    EXPECT_EQ(child->getComponent<BaseSlider>("gainInput_Gain"), nullptr);

    // The first registration of an id wins.
    parent->addDefinition("gainInput_Gain", std::make_shared<ComponentDefinition<BaseSlider>>(std::make_shared<BaseSlider>(false)));
    EXPECT_EQ(parent->getComponent<BaseSlider>("gainInput_Gain"), knob);
}

TEST(GUIDefinitionBase, SettingsWithoutALayoutFallBackToBlackX1)
{
    struct Case
    {
        const char* storedMode;
        const char* storedSize;
        const char* mode;
        const char* size;
    };
    // Traced cases: nothing stored gives Black and x1, and Black with x4 is kept. Pink falls back
    // to Black while x2 is kept, and x3 falls back to x1. An empty mode with "X2" gives Black and
    // x1, so the size match is case-sensitive.
    for (auto c : { Case { nullptr, nullptr, "Black", "x1" }, Case { "Black", "x4", "Black", "x4" },
                    Case { "Pink", "x2", "Black", "x2" }, Case { "Black", "x3", "Black", "x1" },
                    Case { "", "X2", "Black", "x1" } })
    {
        // A fresh Settings for each case, so no value carries over from the previous one.
        Settings settings;
        if (c.storedMode != nullptr)
            settings.service->getUserSettings()->setValue("defaultColorMode", c.storedMode);
        if (c.storedSize != nullptr)
            settings.service->getUserSettings()->setValue("defaultEditorSize", c.storedSize);

        tg::Screen screen(settings.service);
        screen.loadSettings();
        EXPECT_EQ(screen.colorMode, c.mode) << (c.storedMode ? c.storedMode : "(none)");
        EXPECT_EQ(screen.editorSize, c.size) << (c.storedSize ? c.storedSize : "(none)");
    }
}

TEST(GUIDefinitionBase, UnregisteredKeysApplyTheFallbackLayout)
{
    auto component = std::make_shared<juce::Component>();
    auto screen = std::make_shared<tg::Screen>(nullptr);
    screen->addDefinition("c", std::make_shared<ComponentDefinition<juce::Component>>(component)
                                   ->addPlacement("x1", 1, 2, 3, 4)
                                   ->addPlacement("x2", 5, 6, 7, 8));

    // x3 has no placement, so the x1 bounds are applied and x1 is stored as the size.
    screen->setKeys("Black", "x3", "");
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(1, 2, 3, 4));
    EXPECT_EQ(screen->editorSize, "x1");

    // Pink is not registered, so the mode falls back to Black while the registered x2 is kept.
    screen->setKeys("Pink", "x2", "");
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(5, 6, 7, 8));
    EXPECT_EQ(screen->colorMode, "Black");
}

TEST(GUIDefinitionBase, InitialiseBuildsAndSaveKeysAppliesAndWrites)
{
    Settings settings;
    settings.service->getUserSettings()->setValue("defaultEditorSize", "x2");
    auto component = std::make_shared<juce::Component>();
    // The build callback registers the definition; builtCalls counts how often it runs.
    auto screen = std::make_shared<tg::Screen>(settings.service, [&](tg::Screen& self, std::shared_ptr<juce::Component>) {
        self.addDefinition("c", std::make_shared<ComponentDefinition<juce::Component>>(component)
                                    ->addPlacement("x1", 0, 0, 10, 10)
                                    ->addPlacement("x2", 0, 0, 15, 15));
    });
    juce::Component owner;

    screen->initialise(tg::notOwned(owner));
    EXPECT_EQ(screen->builtCalls, 1);
    EXPECT_EQ(screen->editorSize, "x2");
    // initialise only builds and reads the stored size; it applies no placement.
    EXPECT_TRUE(component->getBounds().isEmpty()); // nothing is applied before the owner asks

    // saveKeys applies the current keys (width 15 for x2) and writes both the mode and the size.
    screen->saveKeys();
    EXPECT_EQ(component->getWidth(), 15);
    EXPECT_EQ(settings.value("defaultColorMode"), "Black");
    EXPECT_EQ(settings.value("defaultEditorSize"), "x2");

    // An empty size is written as x1.
    screen->editorSize.clear();
    screen->saveEditorSize();
    EXPECT_EQ(settings.value("defaultEditorSize"), "x1");
}

// findGuiDefinition climbs from the component's parent until it reaches a window that holds a
// definition.
TEST(GUIDefinitionBase, ControlsFindTheWindowDefinitionThroughTheirParents)
{
    tg::MasterWindow window;
    juce::Component panel;
    juce::Component control;
    window.addChildComponent(panel);
    panel.addChildComponent(control);
    window.definition = std::make_shared<tg::Screen>(nullptr);

    EXPECT_EQ(findGuiDefinition(&control), window.definition);
    // The search starts at the parent, so the window itself finds nothing, and a component with no
    // parent gets null.
    EXPECT_EQ(findGuiDefinition(&window), nullptr); // the search starts at the parent
    juce::Component loose;
    EXPECT_EQ(findGuiDefinition(&loose), nullptr);
}

TEST(LayoutTable, DefinitionsFromTheTablePlaceEveryControlForEverySize)
{
    const auto* mix = gui::layout::find("dryWetGlobal_DryWetValue");
    ASSERT_NE(mix, nullptr);
    auto knob = std::make_shared<BaseSlider>(false);
    // The table entry's bounds become a placement for each size. The empty File means no folder is
    // given to load images from.
    auto definition = gui::layout::defineControl(*mix, knob, juce::File());

    for (const char* size : { "x1", "x2", "x4" })
    {
        definition->apply("Black", size, "");
        // at() needs every listed size in the entry's bounds, so a table entry lacking one of
        // these sizes fails here.
        const auto& r = mix->bounds.at(size);
        EXPECT_EQ(knob->getBounds(), juce::Rectangle<int>(r.x, r.y, r.width, r.height)) << size;
    }
    // An unknown id gives null rather than an entry.
    EXPECT_EQ(gui::layout::find("noSuchControl"), nullptr);
}
