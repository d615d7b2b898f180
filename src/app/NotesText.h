// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>

// The help text of the "notes" tab; `storePath` is where this user's
// settings store lives.
QString NotesText(const std::string &storePath);
