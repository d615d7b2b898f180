// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Error.h"
#include "ui/LogFile.h"
#include "ui/RunLog.h"

#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

namespace {

// Reads in binary mode so that CRLF pairs reach the comparison untranslated; a file that cannot be
// opened yields an empty string.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunLog, SavedFileHoldsEachLineWithCrLf)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("log.txt")).toStdString();
    {
        // The file is filled first so the next check proves that WriteLogFile replaces the old
        // contents rather than appending to them.
        std::ofstream(path) << "old contents that must go";
    }
    WriteLogFile(path, {"a", "", "b"});
    EXPECT_EQ(ReadAll(path), std::string("a\r\n\r\nb\r\n"));
    // An empty line list leaves a zero-byte file, with no lone CRLF.
    WriteLogFile(path, {});
    EXPECT_EQ(ReadAll(path), std::string());
}

TEST(RunLog, UnwritableFileGivesTheCreateError)
{
    try {
        WriteLogFile("/nonexistent-folder/x.txt", {"a"});
        FAIL();
    } catch (const tError &e) {
        EXPECT_STREQ(e.what(), "Cannot create file \"/nonexistent-folder/x.txt\". No such file or directory");
    }
    try {
        // /dev/full opens without error but every write fails, so the error comes from writing,
        // not creating; only the prefix is checked because the system's text after it may vary.
        WriteLogFile("/dev/full", {"a"});
        FAIL();
    } catch (const tError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Stream write error: ", 0), 0u) << e.what();
    }
}

// A write that fails half-way (here at a file-size limit, as on a full disk)
// names the cause and leaves the file that was there whole.
TEST(RunLog, AFailedSaveLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("log.txt")).toStdString();
    std::ofstream(path) << "the earlier log";
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with a "File too large" error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Each line is 41 characters plus CRLF, so 100 lines are 4300 bytes, well past this 1000-byte
    // limit.
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    try {
        WriteLogFile(path, std::vector<std::string_view>(100, "a line of the run log that is long enough"));
    } catch (const tError &e) {
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, "Stream write error: File too large");
    EXPECT_EQ(ReadAll(path), "the earlier log");
}

TEST(RunLog, LinesAppendClearAndCap)
{
    QListView view;
    tRunLog log(&view, nullptr);
    log.AddToLog("one");
    log.AddToLog("");
    log.AddToLog("three");
    EXPECT_EQ(log.model().LineCount(), 3u);
    // LineCount already sees the three lines, and rowCount is read only after Flush.
    log.model().Flush();
    EXPECT_EQ(log.model().rowCount(), 3);
    EXPECT_EQ(view.currentIndex().row(), 2) << "the new line becomes the current line";
    EXPECT_EQ(log.model().data(log.model().index(1), Qt::DisplayRole).toString(), QString());
    log.btnClearLogClick();
    EXPECT_EQ(log.model().rowCount(), 0);
    log.AddToLog("again");
    EXPECT_EQ(log.model().Line(0), "again");

    // "again" is already stored, so "two" fills the cap of 2 and "three" must throw and leave the
    // count at 2.
    log.model().SetLineCap(2);
    log.AddToLog("two");
    try {
        log.AddToLog("three");
        FAIL();
    } catch (const tError &e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    EXPECT_EQ(log.model().LineCount(), 2u);
}

TEST(RunLog, AMillionLinesStayCheap)
{
    QListView view;
    view.resize(400, 300);
    tRunLog log(&view, nullptr);
    for (int i = 0; i < 1'000'000; ++i)
        log.AddToLog("   1         8             0     0.000     1.125");
    log.model().Flush();
    EXPECT_EQ(log.model().rowCount(), 1'000'000);
}

} // namespace
