// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistryTree.h"

#include <algorithm>

namespace {

// Counted in characters by CharacterCount, not in bytes.
constexpr size_t kMaxKeyNameLength = 255;

// Key names are limited in characters, not bytes.
size_t CharacterCount(std::string_view utf8)
{
    size_t count = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx), so "é" encoded as C3 A9 counts as 1.
    for (char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Bytes from 0x80 up are not folded, so non-ASCII names compare by their bytes.
unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char &c : folded)
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace

bool tRegNameLess::operator()(std::string_view a, std::string_view b) const
{
    // Names that differ only in ASCII case are equivalent, so the children map holds one key for
    // both "Software" and "SOFTWARE".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
    });
}

bool RegNamesEqual(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Fold(static_cast<unsigned char>(x)) == Fold(static_cast<unsigned char>(y));
           });
}

tRegKey::tRegKey(const tRegKey &other)
    : name_(other.name_), values_(other.values_), deleted_(other.deleted_), deletedCount_(other.deletedCount_),
      valueIndex_(other.valueIndex_)
{
    // Recurses as deep as the tree goes; the deletion marks and the index were copied as they
    // stand, so they still match the copied values_.
    for (const auto &[name, child] : other.children_)
        children_.emplace(name, std::make_unique<tRegKey>(*child));
}

tRegKey &tRegKey::operator=(const tRegKey &other)
{
    if (this != &other) {
        // Copying first leaves *this untouched if the copy throws.
        tRegKey copy(other);
        *this = std::move(copy);
    }
    return *this;
}

tRegKey *tRegKey::Child(std::string_view name) const
{
    const auto it = children_.find(std::string(name));
    return it == children_.end() ? nullptr : it->second.get();
}

tRegKey &tRegKey::CreateChild(std::string_view name)
{
    // A match in any ASCII case returns the existing child, which keeps the spelling it was
    // created with.
    if (tRegKey *existing = Child(name))
        return *existing;
    auto key = std::make_unique<tRegKey>(std::string(name));
    tRegKey &created = *key;
    children_.emplace(std::string(name), std::move(key));
    return created;
}

bool tRegKey::DeleteChild(std::string_view name) { return children_.erase(std::string(name)) > 0; }

const tRegValue *tRegKey::Value(std::string_view name) const
{
    const auto found = valueIndex_.find(Folded(name));
    // Deleted values are already gone from the index, so they read as null; the pointer may dangle
    // after the next SetValue or Compact.
    return found == valueIndex_.end() ? nullptr : &values_[found->second];
}

void tRegKey::SetValue(tRegValue value)
{
    // An existing value keeps its first spelling and place: "Alpha" then "ALPHA" leaves one value
    // named "Alpha". A value deleted and then set again goes to the end.
    const auto [found, added] = valueIndex_.emplace(Folded(value.name), values_.size());
    if (!added) {
        tRegValue &existing = values_[found->second];
        existing.type = value.type;
        existing.data = std::move(value.data);
        return;
    }
    values_.push_back(std::move(value));
    deleted_.push_back(false);
}

void tRegKey::DeleteValue(std::string_view name)
{
    const auto found = valueIndex_.find(Folded(name));
    if (found == valueIndex_.end())
        return;
    // Only marking the slot keeps every other index entry valid; an absent name is not counted.
    deleted_[found->second] = true;
    ++deletedCount_;
    valueIndex_.erase(found);
}

void tRegKey::Compact() const
{
    if (deletedCount_ == 0)
        return;
    std::vector<tRegValue> live;
    live.reserve(values_.size() - deletedCount_);
    for (size_t i = 0; i < values_.size(); ++i)
        if (!deleted_[i])
            live.push_back(std::move(values_[i]));
    values_ = std::move(live);
    deleted_.assign(values_.size(), false);
    deletedCount_ = 0;
    // Positions have shifted: with A, B, C and B deleted, C moves from 2 to 1, so the index is
    // rebuilt.
    valueIndex_.clear();
    for (size_t i = 0; i < values_.size(); ++i)
        valueIndex_.emplace(Folded(values_[i].name), i);
}

bool tRegKey::operator==(const tRegKey &other) const
{
    // Names are compared by bytes here, so keys that differ only in case are unequal.
    if (name_ != other.name_ || values() != other.values() || children_.size() != other.children_.size())
        return false;
    auto a = children_.begin();
    auto b = other.children_.begin();
    for (; a != children_.end(); ++a, ++b)
        if (!(*a->second == *b->second))
            return false;
    return true;
}

std::vector<std::string_view> SplitKeyPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('\\', start);
        // There is always at least one part; an empty path, a doubled backslash or a trailing
        // backslash yields an empty part. The views point into path.
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

tRegKey *tRegistryTree::Find(std::string_view path) const
{
    const tRegKey *key = &root_;
    for (std::string_view part : SplitKeyPath(path)) {
        key = key->Child(part);
        if (!key)
            return nullptr;
    }
    return const_cast<tRegKey *>(key);
}

tRegKey *tRegistryTree::Create(std::string_view path)
{
    const auto parts = SplitKeyPath(path);
    if (parts.size() > kMaxKeyDepth)
        return nullptr;
    // Every part is checked before any key is made, so a rejected path changes nothing.
    for (std::string_view part : parts)
        if (part.empty() || CharacterCount(part) > kMaxKeyNameLength)
            return nullptr;
    tRegKey *key = &root_;
    for (std::string_view part : parts)
        key = &key->CreateChild(part);
    return key;
}

bool tRegistryTree::Delete(std::string_view path)
{
    // A path without a backslash removes a child of the root.
    const size_t slash = path.rfind('\\');
    tRegKey *parent = slash == std::string_view::npos ? &root_ : Find(path.substr(0, slash));
    return parent && parent->DeleteChild(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
