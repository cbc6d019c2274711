/*
 * Checks the crash handler that installCrashHandler sets up. Each test forks, installs a signal
 * disposition and then the handler in the child, and raises a signal there, so only the child
 * dies. The parent reads the child's exit status. One test expects the handler installed earlier
 * to run and exit with 42, and the other expects the default action to still end the child by
 * SIGABRT.
 */
#include "core/Log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Set inside a signal handler, so it has the type the language lets a handler write.
volatile sig_atomic_t previousHandlerRan = 0;
void hostHandler(int)
{
    previousHandlerRan = 1;
    // Exit code 42 is what the parent looks for as proof that this handler was reached.
    _exit(42);
}
} // namespace

TEST(CrashHandler, HandsTheSignalOnToThePreviousHandler)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The "host" installs its handler first, then a processor installs ours.
        std::signal(SIGSEGV, hostHandler);
        vorel::log::installCrashHandler();
        raise(SIGSEGV);
        // Reached only if raise returns, which gives a status the parent does not expect.
        _exit(1);
    }

    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

TEST(CrashHandler, DefaultActionStillEndsTheProcess)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The default disposition is set explicitly, so the handler chain ends in the default
        // action that terminates the process.
        std::signal(SIGABRT, SIG_DFL);
        vorel::log::installCrashHandler();
        raise(SIGABRT);
        _exit(1);
    }

    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
}
