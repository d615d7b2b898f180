#pragma once

#include "RegistryTree.h"

#include <functional>
#include <string>

// The per-user store: one registry export file, re-read by every operation and
// replaced atomically by every write, so that a crash, a kill or a full disk
// never leaves a torn or empty file, and sets written by other means show up
// at the next read.
class tSettingsStore {
public:
    explicit tSettingsStore(std::string filePath);

    // $XDG_CONFIG_HOME/Orwen/Tavelin.reg, ~/.config when the variable is unset.
    static std::string DefaultPath();

    const std::string &path() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }

    // The stored keys. A file that cannot be parsed is moved aside (never
    // overwritten), the user is told where it went, and the store goes on
    // from the backup of the previous write, or empty.
    tRegistryTree Read();

    // Replaces the file: a sibling temporary file, every write checked and
    // flushed, the previous file kept as the backup, a rename into place, the
    // folder flushed. Throws std::runtime_error with the system's reason;
    // the file in place is then untouched.
    void Write(const tRegistryTree &tree);

    // How notices reach the user (the error box, or standard error).
    void SetNoticeHandler(std::function<void(const std::string &)> handler) { notice_ = std::move(handler); }

private:
    void Notice(const std::string &text) const;
    std::string MoveAside(const std::string &reason);

    std::string path_;
    std::function<void(const std::string &)> notice_;
};
