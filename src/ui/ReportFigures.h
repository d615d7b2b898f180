// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/DesignState.h"
#include "sim/TrialSweep.h"

#include <memory>

class tLineChart;

// Figures of the design report that the window has no tab for.

// The expected share of each arm still free of the event against the day of
// participation, from the primary hazard and the new drug's relative risk
// (its delay included), up to the follow-up's end; switching and loss,
// which end follow-up rather than cause events, are left out.
std::unique_ptr<tLineChart> SurvivalChart(const tTrialSetup &setup);

// The expected deaths of the trial against the calendar day, from the
// search's rows, with the end of recruitment marked.
std::unique_ptr<tLineChart> EventsChart(const tSearchResult &search, int32_t recruitmentPeriod);
