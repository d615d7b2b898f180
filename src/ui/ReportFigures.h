// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/DesignState.h"
#include "sim/TrialSweep.h"

#include <QSize>

#include <memory>

class tLineChart;

// Figures of the design report that the window has no tab for.

// The size a report lays its figures out at, in pixels of 1/96 inch: the
// width of a page's text, and half of it for small panels.
inline constexpr QSize kReportFigureSize{640, 230};
inline constexpr QSize kReportPanelSize{318, 180};
// The point size of every text in a report's figure: they print at the size
// they are laid out at, so none is smaller.
inline constexpr double kReportFigurePoints = 8.5;

// Lays `chart` out at `size` with every text at kReportFigurePoints.
void LayOutForReport(tLineChart &chart, const QSize &size);

// The expected share of each arm still free of the event against the day of
// participation, from the primary hazard and the new drug's relative risk
// (its delay included), up to the follow-up's end; switching and loss,
// which end follow-up rather than cause events, are left out.
std::unique_ptr<tLineChart> SurvivalChart(const tTrialSetup &setup);

// The expected deaths of the trial against the calendar day, from the
// search's rows, with the end of recruitment marked.
std::unique_ptr<tLineChart> EventsChart(const tSearchResult &search, int32_t recruitmentPeriod);
