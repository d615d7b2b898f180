// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The version record the build writes into the executable, in an ELF section
// of its own: NUL-terminated strings, a tag, then key and value pairs such as
// "StringFileInfo\040904E4\FileVersion" and "5.2.0.42".
inline constexpr const char *kVersionSection = ".quarvel_version";
inline constexpr const char *kVersionTag = "QUARVEL-VERSION-RECORD-1";

// The FileVersion of block 040904E4 in the file's record, blanks trimmed, or
// "n/a" without a record, without that block or without that entry.
std::string GetVersionText(const std::string &executablePath);
