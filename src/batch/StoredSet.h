// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "model/ParameterValues.h"

#include <functional>
#include <string>

// The values of --set NAME, read from --store FILE or the user's own store,
// which is only read: nothing is moved aside or written. Notices (a store
// read from its backup) go to `notice`. Every failure, a store named on the
// command line that is not there included, is a tInputError naming the file
// and the cause.
void ApplyStoredSet(const tBatchOptions &options, tParameterValues &values,
                    const std::function<void(const std::string &)> &notice);
