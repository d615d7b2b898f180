// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"

#include <string>

// quarvel-batch --simulate N [--seed S] [--part K/N] and --merge FILE...:
// random trials of one scenario, or the sum of slices run elsewhere. Returns
// the exit status. In JSON, with `json` given, the simulation's object is
// left there for the caller to set beside the search's; otherwise it is
// written as {"simulation": ...}. In CSV only the random trials' table is
// written, a row a test.
int RunSimulation(const tBatchOptions &options, const tParameterValues &values, std::string *json = nullptr);
