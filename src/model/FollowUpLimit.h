// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Scenario.h"

#include <string>

// A per-subject follow-up limit is needed only to spread a hazard's
// magnitude over a span. With risks in plain terms a short one just cuts
// every subject's follow-up, and the power with it, which a statistician
// rarely means: what the limit does, to say beside the input, or "" when it
// leaves at least a tenth of the trial's length (or no risk is in plain
// terms).
std::string ShortFollowUpNote(const tParameterSource &inputs);
