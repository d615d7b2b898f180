#include "SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPrivateFolder(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

std::string LockFolder()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && IsPrivateFolder(runtime))
        return runtime;
    const std::string fallback = "/tmp/quarvel-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

} // namespace

tInstanceCheck TakeSingleInstanceLock(const std::string &name)
{
    const std::string folder = LockFolder();
    if (folder.empty())
        return tInstanceCheck::Unknown;
    const std::string path = folder + "/" + name;
    // Deliberately never closed: the lock lives as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return tInstanceCheck::Unknown;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return tInstanceCheck::First;
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? tInstanceCheck::AlreadyRunning : tInstanceCheck::Unknown;
}
