// SPDX-License-Identifier: GPL-3.0-or-later
// Kills a process that keeps writing the store, a few hundred times at random
// moments, and finds every time a file that parses and holds the sets.

#include "model/ParameterValues.h"
#include "settings/SettingsSets.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(StoreKill, AKilledWriterLeavesTheOldOrTheNewFile)
{
    char pattern[] = "/tmp/quarvel-kill-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string path = folder + "/Orwen/Tavelin.reg";
    tSettingsStore store(path);
    int notices = 0;
    store.SetNoticeHandler([&](const std::string &) { ++notices; });
    settings::StoreSettingsSet(store, "keep", tParameterValues());

    std::mt19937 rng(42);
    int32_t lastSeen = 0;
    for (int round = 0; round < 300; ++round) {
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::execl(STORE_WRITER, STORE_WRITER, path.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // Mostly early kills; every twentieth round late enough that a
        // writer slowed by a loaded machine or sanitizers has written sets.
        const int micros = round % 20 == 19 ? 300000 : std::uniform_int_distribution<int>(500, 15000)(rng);
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const auto names = settings::ListSettingsSets(store);
        ASSERT_EQ(notices, 0) << "round " << round << ": the file did not parse";
        ASSERT_NE(std::find(names.begin(), names.end(), "keep"), names.end()) << "round " << round;
        if (std::find(names.begin(), names.end(), "alpha") != names.end()) {
            tParameterValues values;
            settings::RestoreSettingsSet(store, "alpha", values); // throws on a torn set
            EXPECT_GE(values.WholeValue(tParam::RandomizedOD), 1);
            lastSeen = values.WholeValue(tParam::RandomizedOD);
        }
    }
    EXPECT_GT(lastSeen, 0) << "the writer never got a set written";
    std::filesystem::remove_all(folder);
}

} // namespace
