// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowWriter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read by the workers: lock-free, so the
// handler may store it and every thread sees the store.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void AskToStop(int signal) { stopSignal.store(signal, std::memory_order_relaxed); }

[[noreturn]] void EndAsBrokenPipe()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

// A row that could be written only in part (a full disk, a file-size limit)
// is taken back out of a regular file, so that no reader takes its first
// half for a whole row.
// Returns what the message should add when the part stays in the file.
std::string TakeBackPartOfRow(size_t written)
{
    struct stat info {};
    if (written == 0 || ::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const off_t end = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (end < static_cast<off_t>(written) || ::ftruncate(STDOUT_FILENO, end - static_cast<off_t>(written)) != 0)
        return "; the last row is cut";
    return {};
}

} // namespace

void WriteRow(std::string_view row)
{
    size_t done = 0;
    while (done < row.size()) {
        const ssize_t written = ::write(STDOUT_FILENO, row.data() + done, row.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE)
            EndAsBrokenPipe();
        if (written <= 0) {
            const std::string cause = written < 0 ? std::strerror(errno) : "nothing was written";
            const std::string cut = TakeBackPartOfRow(done);
            throw tWriteError("cannot write to standard output: " + cause + cut);
        }
        done += static_cast<size_t>(written);
    }
}

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    // A second signal finds the default action back and ends the process.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A hang-up ignored by whoever started the run (nohup) stays ignored.
        struct sigaction previous {};
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int StopSignal() { return stopSignal.load(std::memory_order_relaxed); }

long long OutputOffset()
{
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
}

void CloseCutJsonArray(long long start, const std::vector<long long> &rowEnds)
{
    if (start < 0)
        return;
    const auto closeAt = [](long long end, std::string_view closing) {
        if (::ftruncate(STDOUT_FILENO, end) != 0 || ::lseek(STDOUT_FILENO, end, SEEK_SET) != end)
            return false;
        size_t done = 0;
        while (done < closing.size()) {
            const ssize_t written = ::write(STDOUT_FILENO, closing.data() + done, closing.size() - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += static_cast<size_t>(written);
        }
        return true;
    };
    for (size_t i = rowEnds.size(); i-- > 0;)
        if (rowEnds[i] >= 0 && closeAt(rowEnds[i], i == 0 ? "]\n" : "\n]\n"))
            return;
    // Not even "[]" fits: nothing of the array stays.
    if (::ftruncate(STDOUT_FILENO, start) == 0)
        ::lseek(STDOUT_FILENO, start, SEEK_SET);
}
