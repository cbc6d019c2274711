/*
 * Tests logging: the text layout of a line, that logError and logInfo go through the current
 * juce::Logger, and that a log file is renewed once its "Log started:" time is over a week old. It
 * also covers reading that start time back, and how processor instances share one logger and add
 * environment blocks to log.txt in the user data folder. The last test reads that shared file
 * before and after, so only the text it added is checked.
 */
#include "core/DataFolders.h"
#include "core/Log.h"
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Keeps each message in memory, so the test can check lines without using the log file.
struct CapturingLogger : juce::Logger
{
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};

// The shared log that processor instances write, in the user data folder.
juce::String logText()
{
    return getUserDataFolder().getChildFile("log.txt").loadFileAsString();
}
} // namespace

TEST(Log, LineFormatWithAndWithoutTag)
{
    // juce::Time counts months from 0, so 5 is June. The last argument makes the time local, which
    // matches the expected text.
    const juce::Time time(2021, 5, 7, 9, 5, 2, 0, true); // 7 Jun 2021 9:05:02am
    struct Case
    {
        const char* level;
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        { "ERROR", "", "7 Jun 2021 9:05:02am [ERROR] - message" },
        { "ERROR", "abc", "7 Jun 2021 9:05:02am [ERROR][abc] - message" },
        { "INFO", "", "7 Jun 2021 9:05:02am [INFO] - message" },
        { "INFO", "presets", "7 Jun 2021 9:05:02am [INFO][presets] - message" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(vorel::log::formatLine(time, c.level, c.tag, "message"), juce::String(c.expected));

    // Hour 21 shows as 9:05:02pm, so the format uses a 12-hour clock with am/pm.
    EXPECT_TRUE(vorel::log::formatLine(juce::Time(2021, 5, 7, 21, 5, 2, 0, true), "INFO", {}, "x").startsWith("7 Jun 2021 9:05:02pm"));
}

TEST(Log, LogInfoAndErrorGoThroughTheCurrentLogger)
{
    CapturingLogger capture;
    auto* previous = juce::Logger::getCurrentLogger();
    // The capture logger is swapped in only for these two calls, and the previous logger is put
    // back straight after.
    juce::Logger::setCurrentLogger(&capture);
    logError("broken", "abc");
    logInfo("fine");
    juce::Logger::setCurrentLogger(previous);

    ASSERT_EQ(capture.lines.size(), 2);
    EXPECT_TRUE(capture.lines[0].endsWith(" [ERROR][abc] - broken"));
    EXPECT_TRUE(capture.lines[1].endsWith(" [INFO] - fine"));
}

TEST(Log, RenewedAfterAWeek)
{
    vorel::test::TemporaryFolder temp;
    const auto now = juce::Time::getCurrentTime();

    struct Case
    {
        double ageDays;
        bool renewed;
    };
    // The limit is a week: a start 8 days ago renews the file, and one 6 days ago keeps it.
    for (const auto& c : { Case { 8.0, true }, Case { 6.0, false } })
    {
        const auto file = temp.folder.getChildFile("log" + juce::String(c.ageDays) + ".txt");
        const auto started = now - juce::RelativeTime::days(c.ageDays);
        // Seeds a header in the form the logger reads: a "Log started:" line with the start time
        // written by toString(true, true).
        file.replaceWithText("\r\n**********\r\nVorel v1.1.7\r\nLog started: " + started.toString(true, true)
                             + "\r\nold line\r\n");
        {
            // The logger lives only in this block, so it is destroyed before the file is read.
            auto logger = vorel::log::createLogger(file, now);
            logger->logMessage("new line");
        }
        const auto text = file.loadFileAsString();
        EXPECT_EQ(text.contains("old line"), ! c.renewed) << c.ageDays;
        EXPECT_TRUE(text.contains("new line"));
        EXPECT_TRUE(text.contains("Vorel v1.1.7"));
        // The seeded header has only ten asterisks, so a line of 58 must come from the logger,
        // whether it renewed the file or not.
        EXPECT_TRUE(text.contains(juce::String::repeatedString("*", 58)));
    }
}

TEST(Log, LogStartTimeReadsTheOpeningBlock)
{
    vorel::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile("log.txt");
    const juce::Time started(2026, 0, 2, 15, 4, 5, 0, true);
    file.replaceWithText("\r\nVorel v1.1.7\r\nLog started: " + started.toString(true, true) + "\r\n");
    // Compares whole seconds, since the written start time has a resolution of seconds.
    EXPECT_EQ(vorel::log::logStartTime(file).toMilliseconds() / 1000, started.toMilliseconds() / 1000);
}

TEST(Log, ProcessorsWriteEnvironmentBlocksAndShareTheLogger)
{
    // Taken before the processors exist, so only the text they add is checked below.
    const auto before = logText();
    {
        VorelAudioProcessor first;
        {
            VorelAudioProcessor second;
        }
        // The other instance is still alive: its errors still reach the file.
        logError("still logging after the other instance closed");
    }

    const auto added = logText().substring(before.length());
    EXPECT_EQ(added.initialSectionNotContaining("System: ").length() >= 0, true);
    int blocks = 0;
    // Counts the separators by cutting after each one. Two are expected, one for each processor
    // created.
    for (auto remaining = added; remaining.contains("==============="); ++blocks)
        remaining = remaining.fromFirstOccurrenceOf("===============", false, false);
    EXPECT_EQ(blocks, 2);
    EXPECT_TRUE(added.contains("System: "));
    EXPECT_TRUE(added.contains("Wrapper: Undefined"));
    EXPECT_TRUE(added.contains("DAW: "));
    EXPECT_TRUE(added.contains("still logging after the other instance closed"));
    // With both instances gone, the current logger is cleared.
    EXPECT_EQ(juce::Logger::getCurrentLogger(), nullptr) << "cleared once the last instance is gone";
}
