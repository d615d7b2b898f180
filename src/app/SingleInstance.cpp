// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include "settings/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder reached without following a link, owned by the user and writable
// by nobody else, open; -1 otherwise. Another user could otherwise hold the
// lock to keep the program out, or replace it to let two copies run.
int OpenPrivateFolder(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int LockFolder()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        if (const int fd = OpenPrivateFolder(runtime); fd >= 0)
            return fd;
    // Without a usable runtime folder the lock lives beside the settings, in
    // a folder of the user's own: a shared name such as one in /tmp could be
    // taken first by another user, letting two copies run.
    const std::string store = tSettingsStore::DefaultPath();
    const std::string fallback = store.substr(0, store.rfind('/'));
    for (size_t slash = fallback.find('/', 1);; slash = fallback.find('/', slash + 1)) {
        ::mkdir(fallback.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    return OpenPrivateFolder(fallback);
}

} // namespace

tInstanceCheck TakeSingleInstanceLock(const std::string &name)
{
    const int folder = LockFolder();
    if (folder < 0)
        return tInstanceCheck::Unknown;
    // Deliberately never closed: the lock lives as long as the process.
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    if (fd < 0)
        return tInstanceCheck::Unknown;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return tInstanceCheck::Unknown;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return tInstanceCheck::First;
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? tInstanceCheck::AlreadyRunning : tInstanceCheck::Unknown;
}
