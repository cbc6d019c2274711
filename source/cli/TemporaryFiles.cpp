/*
 * Creates temporary files with mkstemp and deletes them when their TemporaryPath owner goes away,
 * or from a signal handler when SIGINT, SIGTERM or SIGHUP ends the program. Each TemporaryPath
 * puts a heap copy of its path into a fixed table of atomic slots. The handler walks that table,
 * unlinks every path it finds and exits. release and a successful renameTo take the path back out
 * of the table, so a file moved to its final place is left alone. installSignalCleanup also reads
 * the umask, which currentUmask caches on its first call.
 */
#include "cli/AudioFileBytes.h"
#include "cli/AudioFiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vorel::cli::audio
{
using detail::systemError;

namespace
{
//==============================================================================
// Paths removed when a signal ends the program. A fixed table, so that the handler only reads
// memory and calls unlink(), which is safe in a signal handler.
constexpr size_t maxTemporaryPaths = 1024;
std::array<std::atomic<char*>, maxTemporaryPaths> temporaryPaths {};

// Claims the first empty slot with a compare-and-swap, so two threads never take the same slot.
// Returns the stored copy, which the owner later hands to unregisterPath. Returns null when strdup
// fails or all 1024 slots are taken.
char* registerPath(const juce::File& file)
{
    char* copy = ::strdup(file.getFullPathName().toRawUTF8());
    if (copy == nullptr)
        return nullptr;
    for (auto& slot : temporaryPaths)
    {
        char* expected = nullptr;
        if (slot.compare_exchange_strong(expected, copy))
            return copy;
    }
    std::free(copy); // the table is full: this file is only removed by its owner
    return nullptr;
}

// The slot is emptied before the copy is freed, so the handler never reads a freed string.
void unregisterPath(char* path)
{
    if (path == nullptr)
        return;
    for (auto& slot : temporaryPaths)
    {
        char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr))
            break;
    }
    std::free(path);
}

// The exit status follows the shell convention: SIGINT (2) gives 130.
extern "C" void removeTemporaryFilesAndExit(int signalNumber)
{
    for (auto& slot : temporaryPaths)
        if (const char* path = slot.load())
            ::unlink(path);
    ::_exit(128 + signalNumber);
}
} // namespace

namespace detail
{
mode_t currentUmask()
{
    // Read once, before any worker thread runs: umask() can only be read by setting it.
    static const mode_t mask = []
    {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}
} // namespace detail

//==============================================================================
TemporaryPath::TemporaryPath(const juce::File& f) : file(f), registered(registerPath(f)) {}

std::optional<TemporaryPath> TemporaryPath::create(const juce::File& folder, const juce::String& prefix, juce::String& error)
{
    auto pattern = folder.getChildFile(prefix + ".XXXXXX").getFullPathName().toStdString();
    // mkstemp fills in the six X's of the pattern in place and creates the file, so the prefix
    // "take" becomes take. followed by six unique characters. The descriptor is closed at once and
    // only the path is kept.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
    {
        error = systemError(errno);
        return std::nullopt;
    }
    ::close(fd);
    return TemporaryPath(juce::File(juce::String::fromUTF8(pattern.c_str())));
}

TemporaryPath::~TemporaryPath()
{
    if (file != juce::File())
        ::unlink(file.getFullPathName().toRawUTF8());
    release();
}

TemporaryPath::TemporaryPath(TemporaryPath&& other) noexcept : file(other.file), registered(other.registered)
{
    other.file = juce::File();
    other.registered = nullptr;
}

TemporaryPath& TemporaryPath::operator=(TemporaryPath&& other) noexcept
{
    if (this != &other)
    {
        // The file this object held is deleted before it takes over the other's.
        if (file != juce::File())
            ::unlink(file.getFullPathName().toRawUTF8());
        release();
        file = other.file;
        registered = other.registered;
        other.file = juce::File();
        other.registered = nullptr;
    }
    return *this;
}

void TemporaryPath::release()
{
    unregisterPath(registered);
    registered = nullptr;
    file = juce::File();
}

// On success the path is dropped from the table and from this object, so neither the signal
// handler nor the destructor touches the file now at target. On failure the temporary file stays
// owned here and is deleted with this object.
bool TemporaryPath::renameTo(const juce::File& target, juce::String& error)
{
    if (::rename(file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        error = systemError(errno);
        return false;
    }
    release();
    return true;
}

void installSignalCleanup()
{
    detail::currentUmask();
    struct sigaction action {};
    action.sa_handler = removeTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        ::sigaction(signalNumber, &action, nullptr);
    // Ignored so that writing to a closed pipe comes back as an error, instead of ending the
    // program with the temporary files left behind.
    std::signal(SIGPIPE, SIG_IGN);
}
} // namespace vorel::cli::audio
