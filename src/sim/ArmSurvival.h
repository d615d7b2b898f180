// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TrialSweep.h"
#include "model/Drug.h"

#include <vector>

// The days a subject is followed at most: the maximum length, or less when
// follow-up is censored sooner (at least 1).
int32_t FollowUpDays(const tTrialSetup &setup);

// The expected share of an arm still free of the primary event after each
// day of participation 0..days (index d: after day d; 1 at 0), from the
// day's chance of the event as the model takes it (the primary hazard at
// the day's middle times the drug's relative risk, its delay included).
// Switching and loss end follow-up rather than cause events: left out.
std::vector<double> EventFreeShare(const tTrialSetup &setup, tDrug drug, int32_t days);

// The share a hazard reaches by day `days` of participation, a day's chance
// taken at day + offset, with nothing else ending follow-up.
double ShareReachedBy(const tHazardFunction &hazard, int32_t days, double offset);
