// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// How power is computed and what it means, for the notes, --help and the
// manual pages. With `unicode` false it uses plain ASCII for a terminal.
std::string PowerMethodNote(bool unicode);
