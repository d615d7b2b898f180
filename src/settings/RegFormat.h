// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RegistryTree.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The text format of the registry editor's exports.
class tRegParseError : public std::runtime_error {
public:
    tRegParseError(size_t line, const std::string &what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line)
    {
    }
    size_t line() const { return line_; }

private:
    size_t line_;
};

// Reads a file as the registry editor writes it (UTF-16LE with a byte-order
// mark) or as other tools do (UTF-8 or 8-bit, "REGEDIT4" or version 5
// headers), with comments, hex data continued over lines and the deletion
// forms. Applies the file's lines to `tree` in order. A key that no registry
// can hold (nested deeper than 512 levels, a name of more than 255
// characters) is skipped with its values; `skipped` is told of each.
void ParseRegFile(std::string_view bytes, tRegistryTree &tree, std::vector<std::string> *skipped = nullptr);
tRegistryTree ParseRegFile(std::string_view bytes, std::vector<std::string> *skipped = nullptr);

// "Windows Registry Editor Version 5.00", UTF-16LE with a byte-order mark and
// CR LF line ends: every key with its values, as the registry editor exports
// them.
std::string WriteRegFile(const tRegistryTree &tree);

// UTF-8 and UTF-16LE text.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
