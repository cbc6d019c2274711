/*
 * Runs the library's log file and a crash handler that writes a stack trace into it. A single
 * FileLogger is made on first use, with the old file deleted when it is older than
 * renewalAgeSeconds. It is JUCE's current logger while at least one processor is alive:
 * processorStarted and processorEnded count instances, and the last one to end detaches it. Crash
 * signals get a handler that logs the backtrace and then passes the signal on to whatever handler
 * was installed before. A static object puts those earlier handlers back when the library is
 * unloaded.
 */
#include "core/Log.h"

#include "core/DataFolders.h"
#include "core/PluginInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <csignal>

namespace
{
void writeLine(const juce::String& level, const juce::String& message, const juce::String& tag)
{
    juce::Logger::writeToLog(vorel::log::formatLine(juce::Time::getCurrentTime(), level, tag, message));
}

const juce::String logStartedPrefix { "Log started: " };

/** Parses what juce::Time::toString (true, true) writes, e.g. "7 Jun 2021 9:05:02am". */
std::optional<juce::Time> parseJuceTime(juce::String text)
{
    text = text.trim();
    auto parts = juce::StringArray::fromTokens(text, " ", "");
    parts.removeEmptyStrings();
    // Day, month name, year and clock are expected; any other count of tokens is rejected.
    if (parts.size() != 4)
        return std::nullopt;

    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    int month = -1;
    // The index is used as is because juce::Time counts months from 0. An unknown name leaves -1,
    // and the text is rejected below.
    for (int i = 0; i < 12; ++i)
        if (parts[1].equalsIgnoreCase(months[i]))
            month = i;

    const int day = parts[0].getIntValue();
    const int year = parts[2].getIntValue();
    auto clock = parts[3].toLowerCase();
    const bool pm = clock.endsWith("pm");
    const bool am = clock.endsWith("am");
    if (pm || am)
        clock = clock.dropLastCharacters(2);

    auto hms = juce::StringArray::fromTokens(clock, ":", "");
    if (month < 0 || day < 1 || day > 31 || year < 1970 || hms.size() < 2)
        return std::nullopt;

    int hours = hms[0].getIntValue();
    const int minutes = hms[1].getIntValue();
    const int seconds = hms.size() > 2 ? hms[2].getIntValue() : 0;
    // Converts a 12-hour clock to 24 hours: 9:05pm gives 21, 12:30pm stays 12 and 12:30am gives 0.
    // A clock without am or pm is read as 24-hour.
    if (pm && hours < 12)
        hours += 12;
    if (am && hours == 12)
        hours = 0;

    // The last argument makes the fields local time, as toString writes them.
    return juce::Time(year, month, day, hours, minutes, seconds, 0, true);
}

// Processor instances alive in this library.
std::atomic<int> liveProcessors { 0 };

// The crash handler chain: what was installed before ours, per signal.
const int crashSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
// Indexed like crashSignals, one saved action per signal.
struct sigaction previousActions[std::size(crashSignals)];
std::atomic<bool> crashHandlerInstalled { false };

void crashSignalHandler(int signalNumber, siginfo_t* info, void* context);

// When the library is unloaded while the host lives on, our handler must not stay behind.
struct CrashHandlerRemover
{
    // Only signals whose handler is still ours are restored; a handler something else installed
    // since is left in place.
    ~CrashHandlerRemover()
    {
        if (! crashHandlerInstalled.load())
            return;

        for (size_t i = 0; i < std::size(crashSignals); ++i)
        {
            struct sigaction current {};
            if (sigaction(crashSignals[i], nullptr, &current) == 0
                && (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == crashSignalHandler)
                sigaction(crashSignals[i], &previousActions[i], nullptr);
        }
    }
} crashHandlerRemover;

void crashSignalHandler(int signalNumber, siginfo_t* info, void* context)
{
    // The trace is written first, since the previous handler or the default action may end the
    // process.
    logError(juce::SystemStats::getStackBacktrace());

    for (size_t i = 0; i < std::size(crashSignals); ++i)
    {
        if (crashSignals[i] != signalNumber)
            continue;

        const auto& previous = previousActions[i];
        // A three-argument handler gets the original info and context, and a plain handler gets
        // only the number. Ignored or default previous actions fall through to the code below.
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
        {
            previous.sa_sigaction(signalNumber, info, context);
            return;
        }
        if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr)
        {
            previous.sa_handler(signalNumber);
            return;
        }
        // Nothing before us: restore the default action and raise again, so the process ends
        // (and dumps core) as it would have without us.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
}
} // namespace

void logInfo(const juce::String& message, const juce::String& tag)
{
    writeLine("INFO", message, tag);
}

void logError(const juce::String& message, const juce::String& tag)
{
    writeLine("ERROR", message, tag);
}

namespace vorel::log
{
juce::String formatLine(juce::Time time, const juce::String& level, const juce::String& tag,
                        const juce::String& message)
{
    // Date, time with seconds and a 12-hour clock, the shape parseJuceTime reads back.
    juce::String line = time.toString(true, true, true, false);
    // An empty tag gives "[INFO] - message"; the tag "ui" gives "[INFO][ui] - message".
    if (tag.isEmpty())
        line << " [" << level << "] - ";
    else
        line << " [" << level << "][" << tag << "] - ";
    return line + message;
}

juce::Time logStartTime(const juce::File& logFile)
{
    juce::FileInputStream in(logFile);
    if (in.openedOk())
    {
        // The opening block sits near the start; a trimmed file starts mid-way, so look at the
        // first few lines only.
        for (int lineIndex = 0; lineIndex < 64 && ! in.isExhausted(); ++lineIndex)
        {
            const auto line = in.readNextLine();
            if (line.startsWith(logStartedPrefix))
                if (auto parsed = parseJuceTime(line.fromFirstOccurrenceOf(logStartedPrefix, false, false)))
                    return *parsed;
        }
    }
    // Without a readable start line in the first 64 lines, the file system's creation time is used
    // instead.
    return logFile.getCreationTime();
}

std::unique_ptr<juce::FileLogger> createLogger(const juce::File& logFile, juce::Time now)
{
    const juce::String welcome = juce::String("Vorel v") + info::versionString;

    if (logFile.getFullPathName().isNotEmpty() && logFile.existsAsFile())
    {
        const auto started = logStartTime(logFile).toMilliseconds();
        // Age in seconds. Past renewalAgeSeconds the file is deleted, so the logger starts a new
        // one.
        if ((double) (now.toMilliseconds() - started) * 0.001 > renewalAgeSeconds)
            logFile.deleteFile();
    }

    // The last argument is the size juce::FileLogger crops an existing, larger file to when it
    // opens it. Cropping keeps the end of the file, which is why the start line may be gone.
    return std::make_unique<juce::FileLogger>(logFile, welcome, 128 * 1024);
}

juce::FileLogger* libraryLogger()
{
    // Function-local static: created the first time a processor starts, deleted at unload.
    static std::unique_ptr<juce::FileLogger> logger =
        createLogger(getUserDataFolder().getChildFile("log.txt"), juce::Time::getCurrentTime());
    return logger.get();
}

void processorStarted(const juce::String& wrapperDescription)
{
    auto* logger = libraryLogger();
    liveProcessors.fetch_add(1);
    juce::Logger::setCurrentLogger(logger);

    juce::Logger::writeToLog("System: " + juce::SystemStats::getOperatingSystemName());
    juce::Logger::writeToLog("Wrapper: " + wrapperDescription);
    juce::Logger::writeToLog("DAW: " + juce::String(juce::PluginHostType().getHostDescription()));
    juce::Logger::writeToLog("===============");

    // Called on every start, so the handler is put back on any signal where something has replaced
    // it.
    installCrashHandler();
}

void processorEnded()
{
    // fetch_sub returns the count from before the decrement. Only the last processor (previous
    // value 1), or an unmatched call that found 0, detaches the logger, and storing 0 undoes any
    // drop below zero.
    if (liveProcessors.fetch_sub(1) <= 1)
    {
        liveProcessors.store(0);
        // The logger is only detached: the object lives on in libraryLogger's static for the next
        // processor.
        juce::Logger::setCurrentLogger(nullptr);
    }
}

void installCrashHandler()
{
    // Per signal: if our handler is not the one in place (first processor, or something replaced
    // it since), remember what is there now and put ours in front of it.
    for (size_t i = 0; i < std::size(crashSignals); ++i)
    {
        struct sigaction current {};
        if (sigaction(crashSignals[i], nullptr, &current) != 0)
            continue;
        // Skipping our own handler keeps it out of previousActions, where chaining to it would
        // call it again and again.
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == crashSignalHandler)
            continue;

        struct sigaction action {};
        action.sa_sigaction = crashSignalHandler;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK runs the handler on an alternate signal stack when the thread has one set up.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // The previous action is saved before ours is installed, so the chain is complete before
        // our handler can run.
        previousActions[i] = current;
        sigaction(crashSignals[i], &action, nullptr);
    }
    // Tells the unload-time remover there may be handlers to restore.
    crashHandlerInstalled.store(true);
}
} // namespace vorel::log
