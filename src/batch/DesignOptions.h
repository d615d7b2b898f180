// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "design/DesignInputs.h"

#include <functional>
#include <string>
#include <vector>

using tNotice = std::function<void(const std::string &)>;

// The design the options describe, as the runner, the report and R all form
// it: the stored set (--set), then each single value of the sources in their
// order, then the interims, spending, futility and weighted test the options
// give, each replacing the set's. Lists and ranges go to `axes`; without it
// they are refused. A value held to its input's limits is warned of once
// through `warn` (every item of a list is tried); the store's notices go to
// `notice`. A store or set that cannot be read fails with tInputError, a
// malformed value with tError.
tParameterValues DesignValuesOf(const tBatchOptions &options, const std::vector<tAssignment> &assignments,
                                const tNotice &notice, const tNotice &warn, std::vector<tAssignment> *axes = nullptr);

// The options' sequential design and weighted test written into the values.
void ApplyDesignOptions(const tBatchOptions &options, tParameterValues &values);

// What the options ask of the design formed: fails with tError naming the
// option that does not fit it.
void CheckDesignOptions(const tBatchOptions &options, const tParameterValues &values);

// The description with the options' random trials.
tDesignInputs DesignInputsOf(const tBatchOptions &options, const tParameterValues &values);
