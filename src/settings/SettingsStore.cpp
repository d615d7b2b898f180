#include "SettingsStore.h"

#include "RegFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Folder(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

[[noreturn]] void Fail(const std::string &what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Creates the folder and any missing one above it, private to the user.
void MakeFolders(const std::string &folder)
{
    std::string partial;
    size_t start = 0;
    while (start <= folder.size()) {
        const size_t slash = folder.find('/', start);
        partial = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            Fail("cannot create " + partial);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}

enum class tReadResult { Read, Missing };

tReadResult ReadFile(const std::string &path, std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return tReadResult::Missing;
        Fail("cannot open " + path);
    }
    bytes.clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            errno = error;
            Fail("cannot read " + path);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return tReadResult::Read;
}

void WriteAll(int fd, const std::string &bytes, const std::string &path)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
}

void SyncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string TimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

tSettingsStore::tSettingsStore(std::string filePath) : path_(std::move(filePath)) {}

std::string tSettingsStore::DefaultPath()
{
    std::string base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".config";
    return base + "/Orwen/Tavelin.reg";
}

void tSettingsStore::Notice(const std::string &text) const
{
    if (notice_)
        notice_(text);
}

std::string tSettingsStore::MoveAside(const std::string &reason)
{
    // A name of its own, never replacing an earlier one.
    const std::string stem = path_ + ".unreadable-" + TimeStamp();
    std::string aside = stem;
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = stem + "-" + std::to_string(n);
    if (::link(path_.c_str(), aside.c_str()) != 0 || ::unlink(path_.c_str()) != 0) {
        if (::rename(path_.c_str(), aside.c_str()) != 0)
            Fail("cannot move the unreadable settings file " + path_ + " (" + reason + ")");
    }
    SyncFolder(Folder(path_));
    return aside;
}

tRegistryTree tSettingsStore::Read()
{
    std::string bytes;
    if (ReadFile(path_, bytes) == tReadResult::Missing)
        return {};
    try {
        return ParseRegFile(bytes);
    } catch (const tRegParseError &error) {
        const std::string aside = MoveAside(error.what());
        std::string backup;
        tRegistryTree tree;
        bool fromBackup = false;
        try {
            if (ReadFile(backupPath(), backup) == tReadResult::Read) {
                tree = ParseRegFile(backup);
                fromBackup = true;
            }
        } catch (const std::exception &) {
            fromBackup = false;
        }
        Notice("The settings file \"" + path_ + "\" could not be read (" + error.what() + ") and was moved to \"" +
               aside + "\". " +
               (fromBackup ? "The stored sets were taken from the backup of the previous write."
                           : "No readable backup exists, so the store starts empty."));
        if (fromBackup)
            Write(tree);
        return tree;
    }
}

void tSettingsStore::Write(const tRegistryTree &tree)
{
    const std::string folder = Folder(path_);
    MakeFolders(folder);
    const std::string bytes = WriteRegFile(tree);
    const std::string temporary = path_ + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot create " + temporary);
    try {
        WriteAll(fd, bytes, temporary);
        if (::fsync(fd) != 0)
            Fail("cannot flush " + temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        Fail("cannot close " + temporary);
    }
    // The previous file becomes the backup; the file itself stays in place
    // until the rename below replaces it in one step.
    if (::access(path_.c_str(), F_OK) == 0) {
        const std::string backupTemporary = backupPath() + ".tmp-" + std::to_string(::getpid());
        ::unlink(backupTemporary.c_str());
        if (::link(path_.c_str(), backupTemporary.c_str()) == 0) {
            if (::rename(backupTemporary.c_str(), backupPath().c_str()) != 0)
                ::unlink(backupTemporary.c_str());
        }
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        Fail("cannot replace " + path_);
    }
    SyncFolder(folder);
}
