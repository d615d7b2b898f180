// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"

#include <string>

// quarvel-batch --simulate N [--seed S] [--part K/N] and --merge FILE...:
// random trials of one scenario, or the sum of slices run elsewhere. Returns
// the exit status.
int RunSimulation(const tBatchOptions &options, const tParameterValues &values);
