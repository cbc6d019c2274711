#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Writes "<time> [INFO] - message" (or " [INFO][tag] - ") through JUCE's current logger. */
void logInfo(const juce::String& message, const juce::String& tag = {});
/** Writes "<time> [ERROR] - message" (or " [ERROR][tag] - ") through JUCE's current logger. */
void logError(const juce::String& message, const juce::String& tag = {});

namespace vorel::log
{
/** The line logInfo/logError write for a given time, level ("INFO"/"ERROR"), tag and message. */
juce::String formatLine(juce::Time time, const juce::String& level, const juce::String& tag,
                        const juce::String& message);

/** Seconds after which log.txt is started afresh. */
inline constexpr double renewalAgeSeconds = 604800.0;

/** When the log in this file was started: the first "Log started: " line of the file's opening
    blocks, or the file's own time stamps when no such line can be read. */
juce::Time logStartTime(const juce::File& logFile);

/** Opens the log the way the library does at load: renews a file older than a week, trims a long
    one and appends the opening block. */
std::unique_ptr<juce::FileLogger> createLogger(const juce::File& logFile, juce::Time now);

/** The library's logger on log.txt of the user data folder, created on first use and deleted
    when the library is unloaded. */
juce::FileLogger* libraryLogger();

/** A processor starts: the library's logger becomes JUCE's current logger, the environment block
    is written and the crash handler installed. */
void processorStarted(const juce::String& wrapperDescription);

/** A processor ends. The current logger is cleared only when no other processor of this library
    is alive, so the others keep logging to the file. */
void processorEnded();

/** Installs the crash handler once per process. It logs the backtrace, then hands the signal on
    to whatever handler was installed before it. */
void installCrashHandler();
} // namespace vorel::log
