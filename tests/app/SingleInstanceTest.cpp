// Starts the real program to see that one copy runs per user, and that a
// killed copy never locks the next one out.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t Start(const std::string &runtimeDir, const std::string &configDir)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(QUARVEL_EXE, QUARVEL_EXE, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The exit code, or -1 while it still runs after the wait.
int WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string TempFolder()
{
    char pattern[] = "/tmp/quarvel-instance-XXXXXX";
    const char *made = ::mkdtemp(pattern);
    return made ? made : "";
}

TEST(SingleInstance, SecondCopyEndsAtOnceAndAKilledCopyLocksNobodyOut)
{
    const std::string runtime = TempFolder();
    const std::string config = TempFolder();
    const pid_t first = Start(runtime, config);
    ASSERT_EQ(WaitFor(first, std::chrono::milliseconds(1500)), -1) << "the first copy should keep running";

    const pid_t second = Start(runtime, config);
    EXPECT_EQ(WaitFor(second, std::chrono::seconds(5)), 0);

    ::kill(first, SIGKILL);
    WaitFor(first, std::chrono::seconds(5));
    const pid_t third = Start(runtime, config);
    EXPECT_EQ(WaitFor(third, std::chrono::milliseconds(1500)), -1) << "a copy after a killed one must run";
    ::kill(third, SIGKILL);
    WaitFor(third, std::chrono::seconds(5));
}

} // namespace
