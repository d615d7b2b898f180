// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsStore.h"

#include "RegFormat.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Folder(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Name(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Quoted(const std::string &path) { return "\"" + path + "\""; }

[[noreturn]] void Fail(const std::string &what, int error = errno)
{
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// A descriptor closed when it goes out of scope.
class tFd {
public:
    explicit tFd(int fd = -1) : fd_(fd) {}
    ~tFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    tFd(const tFd &) = delete;
    tFd &operator=(const tFd &) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error a delayed write may show only here.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Creates the folder and any missing one above it, private to the user.
void MakeFolders(const std::string &folder)
{
    size_t start = 0;
    while (start <= folder.size()) {
        const size_t slash = folder.find('/', start);
        const std::string partial = folder.substr(0, slash == std::string::npos ? folder.size() : slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            Fail("cannot create the folder " + Quoted(partial));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}

enum class tReadResult { Read, Missing };

// Reads a regular file of at most kMaxFileBytes. A FIFO or a device is never
// opened for blocking reads, and a huge file is refused before it is read.
tReadResult ReadRegularFile(int folderFd, const std::string &name, const std::string &shown, std::string &bytes)
{
    tFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return tReadResult::Missing;
        Fail("cannot read " + Quoted(shown));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        Fail("cannot read " + Quoted(shown));
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("cannot read " + Quoted(shown) + ": not a regular file");
    if (info.st_size > tSettingsStore::kMaxFileBytes)
        throw std::runtime_error("cannot read " + Quoted(shown) + ": larger than 64 MiB");
    bytes.clear();
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot read " + Quoted(shown));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (static_cast<int64_t>(bytes.size()) > tSettingsStore::kMaxFileBytes)
            throw std::runtime_error("cannot read " + Quoted(shown) + ": larger than 64 MiB");
    }
    return tReadResult::Read;
}

tReadResult ReadRegularFile(const std::string &path, std::string &bytes)
{
    return ReadRegularFile(AT_FDCWD, path, path, bytes);
}

// True when the file reads back as a store; `problem` tells why a file that
// exists could not be read at all.
bool ReadsAsStore(int folderFd, const std::string &name, std::string *problem = nullptr)
{
    try {
        std::string bytes;
        if (ReadRegularFile(folderFd, name, name, bytes) == tReadResult::Missing)
            return false;
        ParseRegFile(bytes);
        return true;
    } catch (const tRegParseError &) {
        return false;
    } catch (const std::exception &error) {
        if (problem)
            *problem = error.what();
        return false;
    }
}

void WriteAll(int fd, const std::string &bytes, const std::string &shown)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot write " + Quoted(shown));
        }
        done += static_cast<size_t>(n);
    }
}

void SyncFolder(const std::string &folder)
{
    tFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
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

std::vector<std::string> FolderEntries(int folderFd)
{
    std::vector<std::string> names;
    const int copy = ::dup(folderFd);
    if (copy < 0)
        return names;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// Temporary files are named "<store>.tmp-<pid>-<n>"; those of writers that
// no longer run are leftovers of a kill.
void RemoveLeftovers(int folderFd, const std::string &name)
{
    for (const std::string &prefix : {name + ".tmp-", name + ".bak.tmp-"}) {
        for (const std::string &entry : FolderEntries(folderFd)) {
            if (entry.compare(0, prefix.size(), prefix) != 0)
                continue;
            const long pid = std::strtol(entry.c_str() + prefix.size(), nullptr, 10);
            if (pid <= 0 || pid == ::getpid())
                continue;
            if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
                ::unlinkat(folderFd, entry.c_str(), 0);
        }
    }
}

// The writer's process number first, so leftovers can be told from the files
// of a writer still at work; then a part nobody can guess.
std::string TemporaryName(const std::string &name)
{
    static std::mt19937_64 random{std::random_device{}()};
    char tail[17];
    std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(random()));
    return name + ".tmp-" + std::to_string(::getpid()) + "-" + tail;
}

// Whether the folder is the user's own and no other user can put, replace or
// rename files in it.
bool IsOwnFolder(const struct stat &info) { return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

std::string ForeignFolder(const std::string &folder)
{
    return "the folder " + Quoted(folder) + " belongs to another user or can be written by others";
}

// Fails unless the folder passes IsOwnFolder; nothing is created.
void CheckOwnFolder(const std::string &folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        Fail("cannot open the folder " + Quoted(folder));
    if (!IsOwnFolder(info))
        throw std::runtime_error(ForeignFolder(folder) + ", so nothing there is moved or followed");
}

// The folder a write goes into, open, after checking that no other user can
// put or replace files in it.
int OpenOwnFolder(const std::string &folder)
{
    MakeFolders(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open the folder " + Quoted(folder));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail("cannot open the folder " + Quoted(folder), error);
    }
    if (!IsOwnFolder(info)) {
        ::close(fd);
        throw std::runtime_error(ForeignFolder(folder) + ", so nothing is written there");
    }
    return fd;
}

struct tAside {
    std::string path;
    bool linked = false; // the unreadable file is still in place as well
};

// Keeps an unreadable file under a name that says so, never replacing an
// earlier one. A file kept aside by an earlier recovery keeps that name.
tAside KeepAside(const std::string &file)
{
    const std::string folder = Folder(file);
    const std::string name = Name(file);
    CheckOwnFolder(folder);
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        tFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::string prefix = name + ".unreadable-";
        for (const std::string &entry : folderFd.get() >= 0 ? FolderEntries(folderFd.get()) : std::vector<std::string>{}) {
            struct stat other {};
            if (entry.compare(0, prefix.size(), prefix) == 0 &&
                ::fstatat(folderFd.get(), entry.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
                other.st_dev == info.st_dev && other.st_ino == info.st_ino)
                return {folder + "/" + entry, true};
        }
    }
    const std::string stem = file + ".unreadable-" + TimeStamp();
    std::string aside = stem;
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = stem + "-" + std::to_string(n);
    if (::link(file.c_str(), aside.c_str()) == 0) {
        SyncFolder(folder);
        return {aside, true};
    }
    if (::rename(file.c_str(), aside.c_str()) != 0)
        Fail("cannot move the unreadable settings file " + Quoted(file));
    SyncFolder(folder);
    return {aside, false};
}

std::string HomeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return home;
    // Without HOME the password database says where the user's home is.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

} // namespace

tSettingsStore::tSettingsStore(std::string filePath) : path_(std::move(filePath)) {}

std::string tSettingsStore::DefaultPath()
{
    std::string base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const std::string home = HomeFolder(); !home.empty())
        base = home + "/.config";
    else
        // No home at all: a folder of the user's own that no path relative
        // to the working folder can stand in for.
        base = "/tmp/quarvel-" + std::to_string(::getuid()) + "-config";
    return base + "/Orwen/Tavelin.reg";
}

void tSettingsStore::Notice(const std::string &text)
{
    // However often the same state is met in a run, the user hears of it once.
    if (notice_ && noticed_.insert(text).second)
        notice_(text);
}

void tSettingsStore::Step(const char *name) const
{
    if (step_)
        step_(name);
}

std::string tSettingsStore::Resolved() const
{
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path_;
    // A store that is a link (to a file kept with the user's other settings,
    // say) is read and replaced where the link leads, but only when the link
    // stands in a folder of the user's own: one planted by another user is
    // never followed.
    struct stat folder {};
    if (::stat(Folder(path_).c_str(), &folder) != 0 || !IsOwnFolder(folder))
        throw std::runtime_error("cannot read " + Quoted(path_) + ": it is a link, and " + ForeignFolder(Folder(path_)) +
                                 ", so it is not followed");
    char *target = ::realpath(path_.c_str(), nullptr);
    if (!target)
        Fail("cannot follow the link " + Quoted(path_));
    std::string resolved(target);
    std::free(target);
    return resolved;
}

bool tSettingsStore::tFileIdentity::operator==(const tFileIdentity &other) const
{
    return file == other.file && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<tSettingsStore::tFileIdentity> tSettingsStore::IdentityOf(const std::string &file, int folderFd,
                                                                       const std::string &name)
{
    struct stat status {};
    const int result = folderFd >= 0 ? ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW)
                                     : ::stat(file.c_str(), &status);
    if (result != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return tFileIdentity{file, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

void tSettingsStore::Remember(const std::optional<tFileIdentity> &identity, const tRegistryTree &tree)
{
    known_ = identity;
    if (known_)
        knownTree_ = tree;
    else
        knownTree_ = {};
}

tRegistryTree tSettingsStore::Read()
{
    const std::string file = Resolved();
    Step("read");
    const std::optional<tFileIdentity> before = IdentityOf(file);
    if (before && known_ && *before == *known_)
        return knownTree_;
    std::string bytes;
    if (ReadRegularFile(file, bytes) == tReadResult::Missing)
        return readOnly_ ? ReadBackupOnly(file) : Recover(file, {});
    std::vector<std::string> skipped;
    tRegistryTree tree;
    try {
        tree = ParseRegFile(bytes, &skipped);
    } catch (const tRegParseError &error) {
        if (readOnly_)
            throw std::runtime_error("cannot read " + Quoted(file) + ": " + error.what());
        return Recover(file, error.what());
    }
    unmovable_.clear();
    if (!skipped.empty())
        KeepCopyForSkippedKeys(file, skipped);
    // Remembered only when the file read is the one stat saw before and
    // after, and nothing in it was passed over.
    const std::optional<tFileIdentity> after = IdentityOf(file);
    Remember(skipped.empty() && before && after && *before == *after ? after : std::nullopt, tree);
    return tree;
}

// Keys the file holds but no registry can are skipped; the next write would
// drop them, so the file as it is is kept aside first, once.
void tSettingsStore::KeepCopyForSkippedKeys(const std::string &file, const std::vector<std::string> &skipped)
{
    std::string what = "The settings file " + Quoted(file) + " holds keys that cannot be read (" + skipped.front();
    if (skipped.size() > 1)
        what += ", and " + std::to_string(skipped.size() - 1) + " more";
    what += "); they are skipped and every other set is read.";
    if (readOnly_) {
        Notice(what);
        return;
    }
    try {
        const tAside aside = KeepAside(file);
        Notice(what + " A copy of the file as it was is kept as " + Quoted(aside.path) + ".");
    } catch (const std::exception &error) {
        unmovable_ = "the file with keys that cannot be read could not be copied aside (" + std::string(error.what()) + ")";
        Notice(what + " No copy of it could be kept (" + error.what() + "), so nothing is written to it.");
    }
}

// A reader that may not write takes the backup of a missing store as it is.
tRegistryTree tSettingsStore::ReadBackupOnly(const std::string &file) const
{
    const std::string backup = file + ".bak";
    std::string bytes;
    if (ReadRegularFile(backup, bytes) == tReadResult::Missing)
        return {};
    try {
        return ParseRegFile(bytes);
    } catch (const tRegParseError &error) {
        throw std::runtime_error("cannot read " + Quoted(backup) + ": " + error.what());
    }
}

// The store is missing (reason empty) or cannot be parsed: the sets come from
// the backup when it reads, and are written back in one atomic step, so that
// at every moment either the unreadable file or the backup's sets are in
// place, and the backup itself is never touched.
tRegistryTree tSettingsStore::Recover(const std::string &file, const std::string &reason)
{
    const bool missing = reason.empty();
    const std::string backup = file + ".bak";
    tAside aside;
    if (!missing) {
        try {
            aside = KeepAside(file);
        } catch (const std::exception &error) {
            return ReadBackupInstead(file, reason, error.what());
        }
        Step("aside");
    }
    // Once the backup's sets replace it, a file kept aside has been moved;
    // until then it is still in place as well.
    const auto what = [&](bool stillInPlace) {
        return missing ? "The settings file " + Quoted(file) + " is missing."
                       : "The settings file " + Quoted(file) + " could not be read (" + reason + ") and was " +
                             (stillInPlace ? "copied" : "moved") + " to " + Quoted(aside.path) + ".";
    };

    tRegistryTree tree;
    std::string backupProblem;
    try {
        Step("read-backup");
        std::string bytes;
        if (ReadRegularFile(backup, bytes) == tReadResult::Missing) {
            backupProblem = "no backup exists";
        } else {
            tree = ParseRegFile(bytes);
        }
    } catch (const std::exception &error) {
        backupProblem = std::string("its backup ") + Quoted(backup) + " cannot be read either (" + error.what() + ")";
    }

    if (!backupProblem.empty()) {
        if (missing && backupProblem == "no backup exists")
            return {}; // a first start: nothing was ever stored
        // A backup that exists but cannot be read is no empty store: starting
        // one would rotate it away. Nothing is written until it can be read.
        if (missing)
            throw std::runtime_error("The settings file " + Quoted(file) + " is missing, and " + backupProblem +
                                     "; nothing is written to the store until it can be read");
        if (aside.linked && ::unlink(file.c_str()) == 0)
            SyncFolder(Folder(file));
        Step("unreadable-removed");
        Notice(what(false) + " As " + backupProblem + ", the store starts empty.");
        return {};
    }

    try {
        WriteTo(file, tree, false);
        Notice(what(false) + " The stored sets were restored from the backup " + Quoted(backup) + ".");
    } catch (const std::exception &error) {
        Notice(what(aside.linked) + " The stored sets were read from the backup " + Quoted(backup) +
               ", but writing them back failed (" + error.what() + "); the backup is kept as it is.");
    }
    return tree;
}

// The unreadable store could not be moved aside: the sets come from the
// backup, and the store is not written over while it stands.
tRegistryTree tSettingsStore::ReadBackupInstead(const std::string &file, const std::string &reason,
                                                const std::string &moveProblem)
{
    const std::string backup = file + ".bak";
    unmovable_ = "the unreadable settings file could not be moved aside (" + moveProblem + ")";
    const std::string what = "The settings file " + Quoted(file) + " could not be read (" + reason +
                             ") and cannot be moved aside (" + moveProblem + ").";
    std::string bytes;
    try {
        if (ReadRegularFile(backup, bytes) == tReadResult::Missing)
            throw std::runtime_error("no backup exists");
        tRegistryTree tree = ParseRegFile(bytes);
        Notice(what + " The stored sets were read from the backup " + Quoted(backup) +
               "; nothing can be written to the store until the file is moved or repaired.");
        return tree;
    } catch (const std::exception &error) {
        throw std::runtime_error(what + " Its backup " + Quoted(backup) + " cannot be read either (" + error.what() +
                                 "), so nothing is written.");
    }
}

void tSettingsStore::Write(const tRegistryTree &tree)
{
    const std::string file = Resolved();
    if (!unmovable_.empty())
        throw std::runtime_error("cannot write " + Quoted(file) + ": " + unmovable_);
    WriteTo(file, tree, true);
}

void tSettingsStore::WriteTo(const std::string &file, const tRegistryTree &tree, bool keepPrevious)
{
    if (readOnly_)
        throw std::runtime_error("cannot write " + Quoted(file) + ": the store is open for reading only");
    const std::string folder = Folder(file);
    const std::string name = Name(file);
    tFd folderFd(OpenOwnFolder(folder));

    struct stat previous {};
    const bool exists = ::fstatat(folderFd.get(), name.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(previous.st_mode))
        throw std::runtime_error("cannot write " + Quoted(file) + ": not a regular file");
    // A store the user made read-only stays as it is.
    if (exists && (previous.st_mode & S_IWUSR) == 0)
        Fail("cannot write " + Quoted(file), EACCES);
    const mode_t mode = exists ? (previous.st_mode & 0777) : 0600;

    const std::string bytes = WriteRegFile(tree);
    // Steps that fail without losing anything are told once the write is done.
    std::vector<std::string> problems;
    // Created afresh: a name that exists already, as a file or a link, is
    // never opened, only passed over.
    std::string temporary;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = TemporaryName(name);
        created = ::openat(folderFd.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0 && errno != EEXIST)
            break;
    }
    const std::string shownTemporary = folder + "/" + temporary;
    tFd fd(created);
    if (fd.get() < 0)
        Fail("cannot create " + Quoted(shownTemporary));
    try {
        Step("temporary-created");
        WriteAll(fd.get(), bytes, shownTemporary);
        Step("temporary-written");
        if (mode != 0600 && ::fchmod(fd.get(), mode) != 0)
            Fail("cannot set the mode of " + Quoted(shownTemporary));
        if (::fsync(fd.get()) != 0)
            Fail("cannot write " + Quoted(shownTemporary));
        if (fd.close() != 0)
            Fail("cannot write " + Quoted(shownTemporary));
        Step("temporary-synced");

        // Only a file that reads back as a store becomes the backup: the
        // one this store last read or wrote whole does.
        std::string readBack;
        const std::optional<tFileIdentity> previousIdentity = IdentityOf(file, folderFd.get(), name);
        const bool known = previousIdentity && known_ && *previousIdentity == *known_;
        if (exists && keepPrevious && (known || ReadsAsStore(folderFd.get(), name, &readBack))) {
            const std::string backupTemporary = name + ".bak.tmp-" + std::to_string(::getpid());
            ::unlinkat(folderFd.get(), backupTemporary.c_str(), 0);
            if (::linkat(folderFd.get(), name.c_str(), folderFd.get(), backupTemporary.c_str(), 0) == 0) {
                Step("backup-linked");
                if (::renameat(folderFd.get(), backupTemporary.c_str(), folderFd.get(), (name + ".bak").c_str()) != 0) {
                    problems.push_back("the backup was not refreshed (" + std::string(std::strerror(errno)) + ")");
                    ::unlinkat(folderFd.get(), backupTemporary.c_str(), 0);
                }
                Step("backup-renamed");
            } else {
                problems.push_back("the backup was not refreshed (" + std::string(std::strerror(errno)) + ")");
            }
        } else if (!readBack.empty()) {
            problems.push_back("the backup was not refreshed (" + readBack + ")");
        }
        if (::renameat(folderFd.get(), temporary.c_str(), folderFd.get(), name.c_str()) != 0)
            Fail("cannot replace " + Quoted(file));
    } catch (...) {
        ::unlinkat(folderFd.get(), temporary.c_str(), 0);
        throw;
    }
    Step("renamed");
    Remember(IdentityOf(file, folderFd.get(), name), tree);
    if (::fsync(folderFd.get()) != 0)
        problems.push_back("the folder could not be flushed, so the write may not be on disk yet (" +
                           std::string(std::strerror(errno)) + ")");
    RemoveLeftovers(folderFd.get(), name);
    if (!problems.empty()) {
        std::string text = "The sets were stored in " + Quoted(file) + ", but ";
        for (size_t i = 0; i < problems.size(); ++i)
            text += (i ? "; and " : "") + problems[i];
        Notice(text + ".");
    }
}
