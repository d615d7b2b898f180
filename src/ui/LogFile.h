// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Writes every line followed by CR LF, nothing else, replacing the file.
// Fails with "Cannot create file \"%s\". %s" or "Stream write error".
void WriteLogFile(const std::string &path, const std::vector<std::string_view> &lines);
