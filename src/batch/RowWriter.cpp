// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowWriter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void AskToStop(int signal) { stopSignal = signal; }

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

int StopSignal() { return stopSignal; }
