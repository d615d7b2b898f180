// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RegistryTree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <ctime>

// The per-user store: one registry export file, re-read by every operation and
// replaced atomically by every write, so that a crash, a kill or a full disk
// never leaves a torn or empty file, and sets written by other means show up
// at the next read.
//
// The previous file is kept as the backup, but only a file that reads back as
// a store ever becomes the backup, so the backup always holds the user's last
// good sets. A missing or unreadable store is read from the backup.
class tSettingsStore {
public:
    explicit tSettingsStore(std::string filePath);

    // $XDG_CONFIG_HOME/Orwen/Tavelin.reg; ~/.config when the variable is
    // unset, with the home folder from the password database when HOME is
    // unset too. Never a path relative to the working folder.
    static std::string DefaultPath();

    // Files larger than this are refused instead of read.
    static constexpr int64_t kMaxFileBytes = 64 * 1024 * 1024;

    const std::string &path() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }

    // The stored keys. A file that cannot be parsed is moved aside (never
    // overwritten), the user is told where it went, and the store goes on
    // from the backup of the previous write, or empty. Throws
    // std::runtime_error, with the system's reason, when the file cannot be
    // read at all (no permission, not a regular file, too large).
    tRegistryTree Read();

    // Replaces the file: a sibling temporary file created afresh (never
    // through a link), every write checked and flushed, the previous file
    // kept as the backup, a rename into place, the folder flushed. The folder
    // must be the user's own and not writable by others. Throws
    // std::runtime_error with the reason; the file in place is then untouched.
    void Write(const tRegistryTree &tree);

    // A store that only reads: nothing is ever renamed, moved aside or
    // written. A missing store is read from its backup; a file that cannot
    // be read or parsed is an error naming it.
    void SetReadOnly() { readOnly_ = true; }

    // How notices reach the user (the error box, or standard error).
    void SetNoticeHandler(std::function<void(const std::string &)> handler) { notice_ = std::move(handler); }

    // Called with the name of each step of a read, a write or a recovery as
    // it is reached, so that tests can fail ("read", "read-backup": as a
    // failed read does, by throwing std::runtime_error) or end the process
    // there.
    using tStepHook = std::function<void(const char *step)>;
    void SetStepHook(tStepHook hook) { step_ = std::move(hook); }

private:
    void Notice(const std::string &text);
    void Step(const char *name) const;
    // Where the store really lives: a store that is a link names its target.
    std::string Resolved() const;
    tRegistryTree Recover(const std::string &file, const std::string &reason);
    tRegistryTree ReadBackupOnly(const std::string &file) const;
    tRegistryTree ReadBackupInstead(const std::string &file, const std::string &reason, const std::string &moveProblem);
    void KeepCopyForSkippedKeys(const std::string &file, const std::vector<std::string> &skipped);
    void WriteTo(const std::string &file, const tRegistryTree &tree, bool keepPrevious);

    std::string path_;
    std::function<void(const std::string &)> notice_;
    tStepHook step_;
    bool readOnly_ = false;
    std::set<std::string> noticed_;
    // Why the store may not be written over just now, or empty.
    std::string unmovable_;

    // The file as this store last read or wrote it whole: while the file on
    // disk is still that one (the same inode, size and times), a read gives
    // the tree it held without parsing it again, and a write knows it reads
    // as a store. A large store is then read once a session, not at every
    // set stored; a file changed by other means is read afresh.
    struct tFileIdentity {
        std::string file;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified {}, changed {};
        bool operator==(const tFileIdentity &other) const;
    };
    static std::optional<tFileIdentity> IdentityOf(const std::string &file, int folderFd = -1,
                                                   const std::string &name = {});
    void Remember(const std::optional<tFileIdentity> &identity, const tRegistryTree &tree);
    std::optional<tFileIdentity> known_;
    tRegistryTree knownTree_;
};
