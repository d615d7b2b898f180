// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program to see that one copy runs per user, and that a
// killed copy never locks the next one out.

#include "app/SingleInstance.h"
#include "model/ParameterValues.h"
#include "settings/SettingsSets.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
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

namespace {

// Runs the lock in a child, so that each case starts without a lock held.
tInstanceCheck CheckInChild(const std::string &runtime, const std::string &config = {})
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return tInstanceCheck::Unknown;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (!config.empty())
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const char result = static_cast<char>(TakeSingleInstanceLock("20130301 1432"));
        if (::write(pipeFds[1], &result, 1) != 1)
            ::_exit(1);
        ::_exit(0);
    }
    char result = 0;
    const ssize_t got = ::read(pipeFds[0], &result, 1);
    ::waitpid(pid, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return got == 1 ? static_cast<tInstanceCheck>(result) : tInstanceCheck::Unknown;
}

TEST(SingleInstance, TheLockLivesOnlyInAPrivateFolder)
{
    const std::string runtime = TempFolder();
    EXPECT_EQ(CheckInChild(runtime), tInstanceCheck::First);

    // A runtime folder others can write: the lock moves to the user's own
    // settings folder, never to a shared name another user could take first.
    ::chmod(runtime.c_str(), 0777);
    const std::string config = TempFolder();
    EXPECT_EQ(CheckInChild(runtime, config), tInstanceCheck::First);
    struct stat info {};
    EXPECT_EQ(::lstat((config + "/Orwen/20130301 1432").c_str(), &info), 0) << "the lock beside the settings";
    // That folder taken over by others: no lock rather than a shared one.
    ::chmod((config + "/Orwen").c_str(), 0777);
    EXPECT_EQ(CheckInChild(runtime, config), tInstanceCheck::Unknown);

    // A lock file planted as a link is never followed.
    ::chmod(runtime.c_str(), 0700);
    const std::string lock = runtime + "/20130301 1432";
    ::unlink(lock.c_str());
    ASSERT_EQ(::symlink("/tmp/somewhere-else", lock.c_str()), 0);
    EXPECT_EQ(CheckInChild(runtime), tInstanceCheck::Unknown);
}

} // namespace

namespace {

// A logout, a closed terminal or Ctrl+C ends the program as a close does:
// the session is stored and the exit status is 0.
TEST(SingleInstance, SignalsStoreTheSessionAndEndCleanly)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const std::string runtime = TempFolder();
        const std::string config = TempFolder();
        const pid_t pid = Start(runtime, config);
        // The start stores its first sets once the signals are taken in hand;
        // take them away, so that only the signal's store can bring the last
        // session back.
        const std::string store = config + "/Orwen/Tavelin.reg";
        struct stat started {};
        for (int i = 0; i < 200 && ::stat(store.c_str(), &started) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(WaitFor(pid, std::chrono::milliseconds(300)), -1);
        ::unlink(store.c_str());
        ::unlink((store + ".bak").c_str());
        ::kill(pid, signalNumber);
        EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10)), 0);
        struct stat info {};
        EXPECT_EQ(::stat(store.c_str(), &info), 0) << "the last session was stored";
    }
}

} // namespace

namespace {

// The exit code and standard output (or error) of the program run with
// `argument` and the environment changes given.
std::pair<int, std::string> RunWith(const std::string &runtime, const char *argument,
                                    const std::vector<std::pair<const char *, const char *>> &environment = {},
                                    bool readError = false)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {-1, {}};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], readError ? 2 : 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const auto &[name, value] : environment) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        ::execl(QUARVEL_EXE, QUARVEL_EXE, argument, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    return {WaitFor(pid, std::chrono::seconds(10)), out};
}

// --help and --version answer even while a copy runs: they take no lock.
TEST(SingleInstance, HelpAndVersionNeedNoWindowAndNoLock)
{
    const std::string runtime = TempFolder();
    const std::string config = TempFolder();
    const pid_t first = Start(runtime, config);
    ASSERT_EQ(WaitFor(first, std::chrono::milliseconds(1500)), -1);
    const auto [versionCode, version] = RunWith(runtime, "--version");
    EXPECT_EQ(versionCode, 0);
    EXPECT_EQ(version.rfind("quarvel ", 0), 0u) << version;
    const auto [helpCode, help] = RunWith(runtime, "--help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("usage: quarvel"), std::string::npos);
    // An unknown option is refused before the lock: also while a copy runs.
    EXPECT_EQ(RunWith(runtime, "--frobnicate").first, 2);
    ::kill(first, SIGKILL);
    WaitFor(first, std::chrono::seconds(5));

    EXPECT_EQ(RunWith(runtime, "--frobnicate").first, 2);
}

// Without a display the program says so in its own words and ends with 1.
TEST(SingleInstance, NoDisplayIsAnErrorOfTheProgram)
{
    const std::string runtime = TempFolder();
    const std::pair<const char *, const char *> noDisplay[] = {
        {"QT_QPA_PLATFORM", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
    const auto [code, error] = RunWith(runtime, "-reverse", {std::begin(noDisplay), std::end(noDisplay)}, true);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(error.rfind("quarvel: cannot open the display", 0), 0u) << error;
    const auto [xcbCode, xcbError] =
        RunWith(runtime, "-reverse", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":97"}}, true);
    EXPECT_EQ(xcbCode, 1);
    EXPECT_NE(xcbError.find("quarvel: cannot open the display"), std::string::npos) << xcbError;
}

} // namespace

namespace {

// The store of a copy started with `config` as its configuration folder.
std::string StoreIn(const std::string &config) { return config + "/Orwen/Tavelin.reg"; }

std::string Bytes(const std::string &path)
{
    std::string bytes;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

int32_t StoredOldDrugArm(const std::string &path)
{
    tSettingsStore store(path);
    tParameterValues values;
    settings::RestoreSettingsSet(store, settings::kLastSession, values);
    return values.WholeValue(tParam::RandomizedOD);
}

// A signal while a start-up box is open ends the program at once with exit
// 0, and the stored session stays as it was: the window never showed the
// inputs it holds then.
TEST(SessionEnding, ASignalDuringAStartUpBoxLeavesTheStoredSessionAsItWas)
{
    for (const bool brokenSet : {false, true}) {
        SCOPED_TRACE(brokenSet ? "a set that fails to restore" : "the store missing, its backup readable");
        const std::string runtime = TempFolder();
        const std::string config = TempFolder();
        const std::string store = StoreIn(config);
        {
            tSettingsStore writer(store);
            tParameterValues values;
            values.SetWhole(tParam::RandomizedOD, 555);
            settings::StoreSettingsSet(writer, settings::kLastSession, values);
            settings::StoreSettingsSet(writer, settings::kDemo, values);
            if (brokenSet) {
                tRegistryTree tree = writer.Read();
                tree.Find(std::string(settings::kBaseKey) + "\\(from last session)")->DeleteValue("RelativeRisk");
                writer.Write(tree);
            }
        }
        if (!brokenSet)
            ::rename(store.c_str(), (store + ".bak").c_str());
        ::unlink((store + (brokenSet ? ".bak" : "")).c_str());
        const std::string before = Bytes(brokenSet ? store : store + ".bak");
        const pid_t pid = Start(runtime, config);
        // Give the start time to reach its box.
        ASSERT_EQ(WaitFor(pid, std::chrono::milliseconds(1500)), -1);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitFor(pid, std::chrono::seconds(10)), 0);
        if (brokenSet) {
            EXPECT_EQ(Bytes(store), before) << "the stored sets are untouched";
        } else {
            EXPECT_EQ(StoredOldDrugArm(store), 555);
            EXPECT_EQ(Bytes(store + ".bak"), before);
        }
    }
}

} // namespace

namespace {

// quarvel --report writes the design report without a window, a display or
// the lock: from a stored set and a value given, as HTML with the scenario's
// values and the sample size found, and as a PDF.
TEST(HeadlessReport, FromAStoredSet)
{
    const std::string folder = TempFolder();
    const std::string store = folder + "/sets.reg";
    {
        tSettingsStore writer(store);
        tParameterValues values;
        values.SetWhole(tParam::RandomizedOD, 123);
        values.SetWhole(tParam::RandomizedND, 123);
        values.SetWhole(tParam::RecruitmentPeriod, 90);
        values.SetWhole(tParam::MaximumTrialLength, 400);
        values.SetWhole(tParam::CensorAfter, 100000);
        values.SetReal(tParam::RelativeRisk, 0.6);
        values.SetReal(tParam::HazardFinalMagnitude, 0.8);
        settings::StoreSettingsSet(writer, "planned", values);
    }
    for (const char *name : {"report.html", "report.pdf"}) {
        const std::string path = folder + "/" + name;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::unsetenv("DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            ::execl(QUARVEL_EXE, QUARVEL_EXE, "--report", path.c_str(), "--store", store.c_str(), "--set", "planned",
                    "RelativeRisk=0.65", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ASSERT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << name;
        const std::string text = Bytes(path);
        if (std::string(name) == "report.pdf") {
            EXPECT_EQ(text.substr(0, 4), "%PDF");
            continue;
        }
        for (const char *expected : {"randomized to old drug", ">123<", ">400<", ">0.65<", "Sample size", "subjects (old drug + new drug) give power",
                                     "For the protocol", "hazard ratio of the new drug to the old is 0.65", "<svg", "Design report: planned", "The answer"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

} // namespace
