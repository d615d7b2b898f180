// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// One running copy per user: an advisory lock on a file in the user's runtime
// folder, released by the kernel when the process ends, so a crashed copy
// never locks the next one out.
enum class tInstanceCheck { First, AlreadyRunning, Unknown };

// Takes the lock named `name` and keeps it for the life of the process.
// Unknown when the lock could not be made at all: the program then runs on.
tInstanceCheck TakeSingleInstanceLock(const std::string &name);
