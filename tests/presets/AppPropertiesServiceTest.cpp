/*
 * Tests AppPropertiesService, which keeps two editor defaults, size and colour mode, in a
 * Vorel.settings XML file. The static validators turn anything but a known value into the
 * fallback. The Settings fixture creates services on a temporary folder, reads the file back
 * independently through stored(), and can wait for the delayed save with waitForFile. The tests
 * cover a first run, validation on read and write, damaged files, changes merged into one save,
 * and saving when a service is destroyed.
 */
#include "presets/AppPropertiesService.h"
#include "presets/PresetTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using zel::services::AppPropertiesService;

namespace
{
// The bytes of a C string, without its terminator.
juce::MemoryBlock textBlock(const char* text)
{
    return juce::MemoryBlock(text, std::strlen(text));
}

struct Settings : ::testing::Test
{
    vorel::test::TemporaryFolder temp;
    // The path each test expects a service named Vorel to use in the temporary folder.
    juce::File file = temp.folder.getChildFile("Vorel.settings");

    std::unique_ptr<AppPropertiesService> makeService()
    {
        return std::make_unique<AppPropertiesService>("Vorel", temp.folder.getFullPathName());
    }

    // The values as a fresh reader of the file sees them.
    juce::StringPairArray stored() const
    {
        juce::StringPairArray values;
        // A missing or unparsable file yields an empty set, so lookups give empty strings.
        if (auto xml = juce::parseXML(file))
            for (auto* e : xml->getChildWithTagNameIterator("VALUE"))
                values.set(e->getStringAttribute("name"), e->getStringAttribute("val"));
        return values;
    }

    // Runs the message loop (where the settings' save timer fires) until the file exists, for at
    // most `limitMs`. Stopping the loop is final for this process, so one test uses it.
    bool waitForFile(int limitMs)
    {
        // Polls every 20 ms and ends the loop when the file appears or the deadline passes; the
        // caller then checks the file itself.
        struct Watcher : juce::Timer
        {
            juce::File watched;
            juce::uint32 deadline = 0;
            void timerCallback() override
            {
                if (watched.existsAsFile() || juce::Time::getMillisecondCounter() > deadline)
                {
                    stopTimer();
                    juce::MessageManager::getInstance()->stopDispatchLoop();
                }
            }
        } watcher;
        watcher.watched = file;
        watcher.deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        watcher.startTimer(20);
        // Blocks here until the watcher stops the loop.
        juce::MessageManager::getInstance()->runDispatchLoop();
        return file.existsAsFile();
    }
};
} // namespace

TEST(SettingsValues, UnknownValuesReadAsTheFallbacks)
{
    // Only the exact strings x1, x2 and x4 pass; another number, other case, leading space,
    // trailing newline or empty all give x1.
    const std::pair<const char*, const char*> sizes[] = { { "x1", "x1" }, { "x2", "x2" }, { "x4", "x4" }, { "x3", "x1" },
                                                          { "X2", "x1" }, { "", "x1" },   { " x2", "x1" }, { "garbage\n", "x1" } };
    for (const auto& [stored, used] : sizes)
        EXPECT_EQ(AppPropertiesService::validEditorSize(stored), used) << stored;

    const std::pair<const char*, const char*> modes[] = { { "Black", "Black" }, { "Blue", "Black" }, { "black", "Black" }, { "", "Black" } };
    for (const auto& [stored, used] : modes)
        EXPECT_EQ(AppPropertiesService::validColorMode(stored), used) << stored;
}

TEST_F(Settings, FirstRunGivesTheFallbacksAndWritesNothingUntilAsked)
{
    auto service = makeService();
    EXPECT_EQ(service->getSettingsFile(), file);
    EXPECT_EQ(service->readEditorSize(), "x1");
    EXPECT_EQ(service->readColorMode(), "Black");
    service.reset();
    EXPECT_FALSE(file.exists()) << "reading alone writes no file";
}

TEST_F(Settings, StoredValuesAreValidatedWhenReadAndWritten)
{
    // x3 and Blue are not valid values, so the reads below fall back.
    file.replaceWithText("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"defaultEditorSize\" val=\"x3\"/>"
                         "<VALUE name=\"defaultColorMode\" val=\"Blue\"/></PROPERTIES>");
    auto service = makeService();
    EXPECT_EQ(service->readEditorSize(), "x1");
    EXPECT_EQ(service->readColorMode(), "Black");

    service->writeEditorSize("x2");
    EXPECT_EQ(service->readEditorSize(), "x2");
    // Invalid writes are stored as the fallbacks, so the file ends with x1 and Black rather than
    // huge and an empty mode.
    service->writeEditorSize("huge");
    service->writeColorMode("");
    EXPECT_EQ(service->readEditorSize(), "x1");
    service.reset();
    EXPECT_EQ(stored()["defaultEditorSize"], "x1");
    EXPECT_EQ(stored()["defaultColorMode"], "Black");
}

TEST_F(Settings, GarbageGivesTheFallbacksAndIsReplacedByAGoodFileAtTheNextWrite)
{
    // A fixed seed gives the same noise on every run.
    juce::Random random(7);
    juce::MemoryBlock noise(4096);
    random.fillBitsRandomly(noise.getData(), noise.getSize());

    const std::pair<const char*, juce::MemoryBlock> garbage[] = {
        { "random bytes", noise },
        { "cut-off XML", textBlock("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"defaultEdi") },
        { "deep nesting", [] { auto s = juce::String::repeatedString("<a>", 100000); return juce::MemoryBlock(s.toRawUTF8(), s.getNumBytesAsUTF8()); }() },
        { "entity definitions", textBlock("<!DOCTYPE p [<!ENTITY e \"&e;&e;\">]><PROPERTIES><VALUE name=\"x\" val=\"&e;\"/></PROPERTIES>") },
    };
    for (const auto& [what, bytes] : garbage)
    {
        SCOPED_TRACE(what);
        // Removed each round, so the check after the loop reflects the last case only.
        file.getSiblingFile("Vorel.settings.damaged").deleteFile();
        vorel::test::writeBytes(file, bytes);
        {
            auto service = makeService();
            EXPECT_EQ(service->readEditorSize(), "x1");
            EXPECT_EQ(service->readColorMode(), "Black");
            service->writeColorMode("Black");
            service->writeEditorSize("x4");
            // True because the writes above left changes pending.
            EXPECT_TRUE(service->saveIfNeeded());
        }
        EXPECT_EQ(stored()["defaultEditorSize"], "x4");
        EXPECT_EQ(stored()["defaultColorMode"], "Black");
        // A fresh service reads the repaired file.
        EXPECT_EQ(makeService()->readEditorSize(), "x4");
    }
    EXPECT_TRUE(file.getSiblingFile("Vorel.settings.damaged").existsAsFile()) << "a file too hostile to read is kept aside";
}

TEST_F(Settings, SeveralChangesWithinTheDelayMakeOneWrite)
{
    auto service = makeService();
    service->writeEditorSize("x2");
    service->writeEditorSize("x4");
    // Both writes stay pending until the save timer fires.
    EXPECT_FALSE(file.exists()) << "nothing is written at once";

    // The first write to appear already holds the last value: the changes were written together.
    ASSERT_TRUE(waitForFile(10000));
    EXPECT_EQ(stored()["defaultEditorSize"], "x4");
    // After the timed save nothing remains pending.
    EXPECT_FALSE(service->getUserSettings()->needsToBeSaved());
}

TEST_F(Settings, PendingChangesAreWrittenWhenTheServiceGoes)
{
    {
        auto service = makeService();
        service->writeEditorSize("x2");
        service->writeColorMode("Black");
        EXPECT_FALSE(file.exists());
    }
    EXPECT_EQ(stored()["defaultEditorSize"], "x2");
    EXPECT_EQ(stored()["defaultColorMode"], "Black");

    // A later instance sees it; one created earlier keeps its own copy and writes it back.
    auto early = makeService();
    EXPECT_EQ(early->readEditorSize(), "x2");
    {
        auto other = makeService();
        other->writeEditorSize("x4");
    }
    EXPECT_EQ(makeService()->readEditorSize(), "x4");
    EXPECT_EQ(early->readEditorSize(), "x2");
}
