// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Keys nest at most this deep, as in the registry itself; the limit keeps
// every walk over the tree (writing, comparing, destroying) shallow.
constexpr size_t kMaxKeyDepth = 512;

// Registry value types the program meets.
enum : uint32_t { kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

struct tRegValue {
    std::string name; // "" is the key's default value
    uint32_t type = kRegBinary;
    std::vector<uint8_t> data;
    bool operator==(const tRegValue &) const = default;
};

// The registry's name order: without regard to case (ASCII letters folded to
// upper case, as the registry folds them), then by bytes.
struct tRegNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
};
bool RegNamesEqual(std::string_view a, std::string_view b);

// One key: its name as created, its values in the order written, its subkeys
// enumerated as the registry enumerates them.
class tRegKey {
public:
    explicit tRegKey(std::string name = {}) : name_(std::move(name)) {}
    // A copy holds copies of every key below.
    tRegKey(const tRegKey &other);
    tRegKey &operator=(const tRegKey &other);
    tRegKey(tRegKey &&) = default;
    tRegKey &operator=(tRegKey &&) = default;

    const std::string &name() const { return name_; }
    const std::vector<tRegValue> &values() const
    {
        Compact();
        return values_;
    }
    const std::map<std::string, std::unique_ptr<tRegKey>, tRegNameLess> &children() const { return children_; }

    tRegKey *Child(std::string_view name) const;
    tRegKey &CreateChild(std::string_view name);
    bool DeleteChild(std::string_view name);

    const tRegValue *Value(std::string_view name) const;
    // Replaces a value of the same name (without regard to case) or adds it.
    void SetValue(tRegValue value);
    void DeleteValue(std::string_view name);

    bool operator==(const tRegKey &other) const;

private:
    // Deleted values stay in place, marked, until the values are next read
    // whole: a file that deletes each of many values is read in linear time.
    void Compact() const;

    std::string name_;
    mutable std::vector<tRegValue> values_;
    mutable std::vector<bool> deleted_; // beside values_
    mutable size_t deletedCount_ = 0;
    // Position in values_ by the name folded as the registry folds it, so
    // that a key of many values is read in linear time.
    mutable std::unordered_map<std::string, size_t> valueIndex_;
    std::map<std::string, std::unique_ptr<tRegKey>, tRegNameLess> children_;
};

// Keys by backslash-separated paths from the hive names down
// ("HKEY_CURRENT_USER\Software\...").
class tRegistryTree {
public:
    tRegKey *Find(std::string_view path) const;
    // Creates the key and any missing key above it; null when the path cannot
    // name a key (an empty part, a part longer than the registry allows, or
    // more than kMaxKeyDepth parts).
    tRegKey *Create(std::string_view path);
    // Removes the key and everything below it; false when it does not exist.
    bool Delete(std::string_view path);

    const tRegKey &root() const { return root_; }
    bool operator==(const tRegistryTree &other) const { return root_ == other.root_; }

private:
    tRegKey root_;
};

std::vector<std::string_view> SplitKeyPath(std::string_view path);
