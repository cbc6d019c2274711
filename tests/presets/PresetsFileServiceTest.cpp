/*
 * Drives PresetsFileService against two preset roots in a temporary folder, a user root first and
 * a shared root second. A fake browser records the lists and selections the service pushes to it.
 * Attaching the browser with setComponent starts a scan; before that no lists exist and loads do
 * nothing. Item ids 1 and 2 are the built-in No Preset and Init, and file ids follow scan order.
 * The tests cover scanning, loading and its callbacks, saving with the replace question, the
 * preset name kept in the state, detaching, and the names the browser shows.
 */
#include "presets/PresetFileFormat.h"
#include "presets/PresetTestSupport.h"
#include "presets/PresetsFileService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vorel::test::getParameter;
using vorel::test::setParameter;
using zel::services::ItemsList;

namespace
{
/** A browser control that records what the service hands it. */
struct RecordingBrowser : zel::services::FilesBrowserComponent
{
    // Keeps the latest lists and counts the calls, so a test can see whether a rescan reached the
    // control.
    void updateItems(const std::vector<std::shared_ptr<ItemsList>>& newLists) override
    {
        lists = newLists;
        ++updates;
    }
    void selectItemByText(const juce::String&, juce::NotificationType) override {}
    void selectItemById(int id, juce::NotificationType) override { selectedIds.push_back(id); }
    // The last id the service selected, or 0 before any.
    int getSelectedId() override { return selectedIds.empty() ? 0 : selectedIds.back(); }
    int getNumItems() override { return 0; }
    void onSelectionChanged() override {}

    std::vector<std::shared_ptr<ItemsList>> lists;
    std::vector<int> selectedIds;
    int updates = 0;
};

struct PresetsService : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    juce::File root0 = temp.folder.getChildFile("user/Presets");
    juce::File root1 = temp.folder.getChildFile("shared/Presets");
    VorelAudioProcessor processor;
    std::shared_ptr<zel::services::PresetsFileService> service;
    std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
    int callbackRuns = 0;

    void SetUp() override
    {
        // Each root is passed with a trailing slash; the blocked-root test passes its roots
        // without one.
        makeService({ root0.getFullPathName() + "/", root1.getFullPathName() + "/" });
    }

    void makeService(std::vector<juce::String> roots)
    {
        service = std::make_shared<zel::services::PresetsFileService>(processor.getServices()->paramsService, std::move(roots),
                                                                       ".qn", "Factory", "User");
        // The state at construction becomes what Init restores.
        service->initialState = processor.getValueTreeState().copyState();
        // Registered under key 1; the counter lets tests tell which loads ran callbacks.
        service->addLoadCallback(1, std::make_shared<std::function<void()>>([this] { ++callbackRuns; }));
    }

    // A preset file setting Mix (so each file is recognisable by its value).
    juce::File preset(const juce::File& root, const juce::String& relativePath, double mix = 0.5)
    {
        const auto file = root.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(vorel::presets::writeStateFile(file, vorel::test::stateTree("VorelChain", { { "Mix", mix } })));
        return file;
    }

    // "Section: id name, id name; Section: ..." with the file names relative to the roots.
    juce::String describe() const
    {
        juce::StringArray sections;
        for (const auto& list : service->getLists())
        {
            juce::StringArray items;
            for (const auto& [id, text] : list->items)
            {
                auto shown = text;
                // Text of a file under a root becomes "0:" or "1:" plus its path relative to that
                // root; built-in text such as No Preset stays as it is.
                for (const auto& root : { root0, root1 })
                    if (juce::File::isAbsolutePath(text) && juce::File(text).isAChildOf(root))
                        shown = (root == root0 ? "0:" : "1:") + juce::File(text).getRelativePathFrom(root);
                items.add(juce::String(id) + " " + shown);
            }
            sections.add(list->name + ": " + items.joinIntoString(", "));
        }
        return sections.joinIntoString("; ");
    }

    // Looks up the id listed for a file by its full path, where 0 means not listed.
    int idOf(const juce::File& file) const { return service->findItemId(file.getFullPathName()); }
};
} // namespace

TEST_F(PresetsService, WithNoFilesOnlyTheBuiltInItemsAndOnlyTheUserRootIsCreated)
{
    const auto logBefore = vorel::test::readLog();
    service->setComponent(browser);

    // With no files only the Factory section exists, holding the two built-in items.
    EXPECT_EQ(describe(), "Factory: 1 No Preset, 2 Init");
    EXPECT_TRUE(root0.isDirectory());
    EXPECT_FALSE(root1.exists()) << "the shared data folder is only read, never made";
    EXPECT_TRUE(vorel::test::logSince(logBefore).contains("[INFO] - " + root0.getFullPathName()
                                                          + " Directory does not exist, creating new one"));
    // Attaching scans once and pushes a single update with one list.
    EXPECT_EQ(browser->updates, 1);
    EXPECT_EQ(browser->lists.size(), 1u);
}

TEST_F(PresetsService, ScanOrdersSectionsAndNumbersItemsAcrossBothRoots)
{
    preset(root1, "Factory/b shared.qn");
    preset(root1, "Factory/A shared.qn");
    preset(root0, "Factory/z user.qn");
    preset(root0, "factory/lower.qn");            // another letter case: a section of its own
    preset(root0, "User/Drums/nested.qn");        // nested below a section belongs to it
    preset(root0, "User/top.qn");
    preset(root0, "loose.qn");                     // directly in a root: no section
    root0.getChildFile("Empty").createDirectory(); // no presets: no section
    root0.getChildFile("Notes").getChildFile("readme.txt").create();
    preset(root1, "Bass/sub.qn");

    // Ids follow scan order: root 0's subfolders Factory (3), factory (4) and User (5, 6), then
    // root 1's Bass (7) and Factory (8, 9). Sections are matched by exact name, so root 1's
    // Factory items join the Factory section after id 3, while factory stays separate; loose.qn,
    // Empty and Notes get no ids.
    service->setComponent(browser);

    // Subfolders sorted case-insensitively per root; "Factory" fed by root 0 first, then root 1.
    EXPECT_EQ(describe(), "Factory: 1 No Preset, 2 Init, 3 0:Factory/z user.qn, 8 1:Factory/A shared.qn, "
                          "9 1:Factory/b shared.qn; "
                          "factory: 4 0:factory/lower.qn; "
                          "User: 5 0:User/Drums/nested.qn, 6 0:User/top.qn; "
                          "Bass: 7 1:Bass/sub.qn");
}

TEST_F(PresetsService, UserRootThatCannotBeCreatedIsLoggedAndTheOthersAreStillScanned)
{
    // The user root lies below a file, so it can't be created; the shared roots after it are
    // still read, and a missing one is left missing.
    const auto blocker = temp.folder.getChildFile("blocker");
    // A file where a folder is needed, so creating blocker/Presets must fail.
    blocker.create();
    const auto missing = temp.folder.getChildFile("missing/Presets");
    preset(root1, "Factory/shared.qn");
    // The roots are the blocked user root, a missing shared root, and then the real shared root.
    makeService({ blocker.getChildFile("Presets").getFullPathName(), missing.getFullPathName(), root1.getFullPathName() });

    const auto logBefore = vorel::test::readLog();
    service->setComponent(browser);

    // Only the real shared root contributes, and its file takes id 3, right after the built-ins.
    EXPECT_EQ(describe(), "Factory: 1 No Preset, 2 Init, 3 1:Factory/shared.qn");
    EXPECT_EQ(browser->updates, 1);
    const auto logged = vorel::test::logSince(logBefore);
    EXPECT_TRUE(logged.contains("[ERROR] - ") && logged.contains(blocker.getChildFile("Presets").getFullPathName())) << logged;
    EXPECT_FALSE(temp.folder.getChildFile("missing").exists());
}

TEST_F(PresetsService, BuiltInItemsAndFilesLoadAsTheBrowserExpects)
{
    const auto soft = preset(root0, "User/soft.qn", 0.25);
    const auto initialCopy = service->initialState.createCopy();
    service->setComponent(browser);
    const int softId = idOf(soft);
    // The only file, so it takes the first id after the two built-ins.
    ASSERT_EQ(softId, 3);

    // "No Preset" never changes parameters and runs no callback.
    setParameter(processor, "Mix", 0.8f);
    service->load(service->getNoPresetItemId());
    EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 0.8f);
    EXPECT_EQ(service->getCurrentPath(), "No Preset");
    EXPECT_EQ(callbackRuns, 0);

    // A file loads once; choosing it again while current does nothing.
    service->load(softId);
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.25f, 1.0e-4f);
    EXPECT_EQ(service->getCurrentPath(), soft.getFullPathName());
    setParameter(processor, "Mix", 0.9f);
    // The same id as the current path loads nothing, so Mix keeps 0.9 and the callback count stays
    // 1.
    service->load(softId);
    EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 0.9f);
    EXPECT_EQ(callbackRuns, 1);

    // "Init" restores the initial state every time it is chosen.
    for (int round = 0; round < 2; ++round)
    {
        setParameter(processor, "Mix", 0.3f);
        setParameter(processor, "Threshold", -9.0f);
        service->load(service->getInitItemId());
        // 1 and 0 are the values held in the initial state copied at construction.
        EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 1.0f) << round;
        EXPECT_FLOAT_EQ(getParameter(processor, "Threshold"), 0.0f) << round;
        EXPECT_EQ(service->getCurrentPath(), "No Preset");
    }
    // One run for the soft load, then one for each Init load: 1 + 2 = 3.
    EXPECT_EQ(callbackRuns, 3);
    EXPECT_TRUE(service->initialState.isEquivalentTo(initialCopy)) << "restoring leaves the stored initial state as it was";

    // An id no section holds empties the current path, changes nothing, still runs callbacks.
    service->load(softId);
    setParameter(processor, "Mix", 0.7f);
    service->load(999);
    EXPECT_EQ(service->getCurrentPath(), "");
    EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 0.7f);
    EXPECT_EQ(callbackRuns, 5);
}

TEST_F(PresetsService, BeforeAnyScanNothingLoads)
{
    setParameter(processor, "Mix", 0.4f);
    // setComponent was never called, so no lists exist and every id is ignored, the built-in ones
    // included.
    for (int id : { -1, 0, 1, 2, 3 })
        service->load(id);
    EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), 0.4f);
    EXPECT_EQ(callbackRuns, 0);
}

TEST_F(PresetsService, SavingWritesRescansAndSelectsTheNewPreset)
{
    service->setComponent(browser);
    // The user folder is the User section under the first root.
    const auto user = service->getUserFolder();
    EXPECT_EQ(user, root0.getChildFile("User"));
    user.createDirectory(); // save() makes sure of it before the dialog opens

    struct Case
    {
        const char* chosen;  // relative to the user folder; empty: the dialog was cancelled
        const char* written; // the file that must exist afterwards, or empty
    };
    // The written file follows from the choice: a missing extension is added, anything after the
    // first .qn is cut off, and an empty choice writes nothing.
    const Case cases[] = {
        { "Bright Mix.qn", "Bright Mix.qn" },
        { "My Mix", "My Mix.qn" },             // Linux dialogs don't add the filter's extension
        { "double.qn.qn", "double.qn" },       // cut right after the first ".qn"
        { "backup.qn.old", "backup.qn" },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        setParameter(processor, "Mix", 0.33f);
        // A default File with no path is how a cancel reaches saveToChosenFile.
        const auto chosen = juce::String(c.chosen).isEmpty() ? juce::File() : user.getChildFile(c.chosen);
        const int updatesBefore = browser->updates;
        service->saveToChosenFile(chosen);

        // Every save, a cancelled one included, rescans once.
        EXPECT_EQ(browser->updates, updatesBefore + 1) << c.chosen;
        if (juce::String(c.written).isNotEmpty())
        {
            const auto written = user.getChildFile(c.written);
            ASSERT_TRUE(written.existsAsFile()) << c.chosen;
            const auto tree = vorel::presets::readStateFile(written).tree;
            ASSERT_TRUE(tree.has_value()) << c.chosen;
            EXPECT_EQ(tree->getType().toString(), "VorelChain");
            EXPECT_NE(idOf(written), 0) << c.chosen << " is listed";
            // The browser's last selection must be the id of the written file.
            EXPECT_EQ(browser->selectedIds.back(), idOf(written)) << c.chosen;
        }
        else
        {
            // A cancel selects 0.
            EXPECT_EQ(browser->selectedIds.back(), 0);
        }
    }
    // Neither the double-extension name nor the bare name was ever created as a file.
    EXPECT_FALSE(user.getChildFile("double.qn.qn").exists());
    EXPECT_FALSE(user.getChildFile("My Mix").exists());
}

TEST_F(PresetsService, TheDialogProposesTheLoadedPresetsNameOrANewOne)
{
    const auto kick = preset(root0, "User/Kick Room.qn");
    service->setComponent(browser);
    // Before any load, the proposal is the default name.
    EXPECT_EQ(service->proposedName(), "New preset");
    service->load(idOf(kick));
    // After a file is loaded, the proposal is its name without the extension.
    EXPECT_EQ(service->proposedName(), "Kick Room");
    service->load(service->getInitItemId());
    EXPECT_EQ(service->proposedName(), "New preset");
}

TEST_F(PresetsService, ReplacingAFileAsksAndOnlyAYesWritesIt)
{
    const auto existing = preset(root0, "User/Keep.qn", 0.25);
    service->setComponent(browser);
    std::vector<juce::File> asked;
    std::function<void(bool)> pendingAnswer;
    // Records the question and keeps the answer callback, so the test decides when to answer and
    // how.
    service->askToReplace = [&](const juce::File& file, std::function<void(bool)> answer) {
        asked.push_back(file);
        pendingAnswer = std::move(answer);
    };
    const auto mixIn = [](const juce::File& file) {
        VorelAudioProcessor other;
        other.getServices()->paramsService->loadStateFromFile(file.getFullPathName());
        return getParameter(other, "Mix");
    };

    // Chosen without the extension: the question is about the file that would be replaced.
    setParameter(processor, "Mix", 0.75f);
    // Keep has no extension and resolves to Keep.qn, which exists, so the question is asked.
    service->saveToChosenFile(existing.getParentDirectory().getChildFile("Keep"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.back(), existing);
    EXPECT_NEAR(mixIn(existing), 0.25f, 1.0e-4f) << "nothing is written before the answer";
    // After a no, the file keeps 0.25 and nothing is selected.
    pendingAnswer(false);
    EXPECT_NEAR(mixIn(existing), 0.25f, 1.0e-4f);
    EXPECT_TRUE(browser->selectedIds.empty());

    service->saveToChosenFile(existing);
    ASSERT_EQ(asked.size(), 2u);
    // After a yes, the file is written with the live 0.75 and then selected.
    pendingAnswer(true);
    EXPECT_NEAR(mixIn(existing), 0.75f, 1.0e-4f);
    EXPECT_EQ(browser->selectedIds.back(), idOf(existing));

    // A new name asks nothing.
    service->saveToChosenFile(existing.getParentDirectory().getChildFile("Fresh"));
    // Fresh.qn did not exist, so there is no question and the file is written at once.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(existing.getParentDirectory().getChildFile("Fresh.qn").existsAsFile());
}

TEST_F(PresetsService, PresetsWhoseNamesDifferOnlyInCaseAreTwoPresets)
{
    const auto upper = preset(root0, "User/Kick.qn", 0.2);
    const auto lower = preset(root0, "User/kick.qn", 0.8);
    const auto snare = preset(root0, "User/Snare.qn", 0.4);
    service->setComponent(browser);
    ASSERT_NE(idOf(upper), idOf(lower));

    // Each id loads its own file, also straight after the other.
    service->load(idOf(upper));
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.2f, 1.0e-4f);
    service->load(idOf(lower));
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.8f, 1.0e-4f);
    EXPECT_EQ(service->getCurrentPath(), lower.getFullPathName());

    // Saving "snare" beside "Snare.qn" writes and selects the new file, not the other.
    setParameter(processor, "Mix", 0.6f);
    // snare resolves to snare.qn, a new file, not to the existing Snare.qn.
    service->saveToChosenFile(snare.getParentDirectory().getChildFile("snare"));
    const auto saved = snare.getParentDirectory().getChildFile("snare.qn");
    ASSERT_TRUE(saved.existsAsFile());
    EXPECT_NE(idOf(saved), idOf(snare));
    EXPECT_EQ(browser->selectedIds.back(), idOf(saved));
    // Snare.qn's id still maps to its own path.
    EXPECT_EQ(service->findItemText(idOf(snare)), snare.getFullPathName());
}

TEST_F(PresetsService, PresetNameLivesInTheStateAndTravelsWithPresetsAndBlobs)
{
    EXPECT_EQ(service->getPresetName(), "");
    // Set twice; the second call must replace the first rather than add another child.
    service->setPresetName("PUNCHY DRUMS");
    service->setPresetName("BRIGHT MIX");
    const auto state = processor.getValueTreeState().copyState();
    EXPECT_EQ(state.getChild(state.getNumChildren() - 1).getType().toString(), "Preset") << "appended as the last child";
    // Exactly one Preset child remains after the two sets.
    int presetChildren = 0;
    for (const auto& child : state)
        presetChildren += child.hasType("Preset") ? 1 : 0;
    EXPECT_EQ(presetChildren, 1);

    juce::MemoryBlock blob;
    // The blob from getStateInformation carries the name to another instance, where it replaces
    // OLD.
    processor.getStateInformation(blob);
    VorelAudioProcessor other;
    other.getServices()->presets->setPresetName("OLD");
    other.setStateInformation(blob.getData(), (int) blob.getSize());
    EXPECT_EQ(other.getServices()->presets->getPresetName(), "BRIGHT MIX");
}

TEST_F(PresetsService, DetachingForgetsTheSections)
{
    preset(root0, "User/one.qn");
    service->setComponent(browser);
    // Factory with the built-ins, plus User holding one.qn.
    ASSERT_EQ(service->getLists().size(), 2u);
    service->detachComponent();
    // Detaching clears the lists.
    EXPECT_TRUE(service->getLists().empty());
    const int updates = browser->updates;
    service->rescan();
    EXPECT_EQ(browser->updates, updates) << "a detached control hears nothing";
}

TEST(PresetDisplayNames, AsTheBrowserShowsThem)
{
    // A file path, in either separator style, shows as its file name without the final .qn,
    // upper-cased; other text such as No Preset is simply upper-cased.
    const std::pair<const char*, const char*> cases[] = {
        { "/p/Presets/User/Bright Mix.qn", "BRIGHT MIX" },
        { "/p/a.qn.qn", "A.QN" },
        { "No Preset", "NO PRESET" },
        { "C:\\Presets\\Factory\\Old.qn", "OLD" },
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(zel::services::itemDisplayName(text, ".qn"), shown) << text;
}
