// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SequentialDesign.h"
#include "TrialSweep.h"

#include <cstdint>
#include <string>
#include <vector>

// The average hazard ratio a trial with a delayed effect expects: the
// exponential of the mean of the log hazard ratio (new drug to old) over the
// trial's expected deaths, each death weighted alike, the ratio taken on its
// day of participation (the early relative risk until the effect starts).
// It is what a proportional-hazards design would have to assume to expect
// the same log-rank statistic, roughly, and what peers print beside a design
// with non-proportional hazards.

// Whether the hazard ratio changes over follow-up, so that its average
// differs from the relative risk.
bool HazardRatioChanges(const tTrialSetup &setup);

// The average hazard ratio of the trials of these lengths (increasing, each
// at least 1, at most the maximum length), from one sweep of the
// expected-value trial. A length without deaths gives NaN.
std::vector<double> AverageHazardRatios(const tTrialSetup &setup, const std::vector<int32_t> &lengths);

// Schoenfeld's deaths for a proportional-hazards log-rank test of hazard
// ratio `hazardRatio` against `margin` (1: superiority) at level alpha
// (sided 1 or 2) with this power, a share `shareNew` of the subjects on the
// new drug: (z_alpha + z_beta)^2 / (p (1 - p) log(HR / M)^2). NaN when the
// ratio shows no effect in the new drug's favour.
double SchoenfeldDeaths(double hazardRatio, double alpha, int sided, double power, double shareNew,
                        double margin = 1.0);

// The average hazard ratio at each of the design's analyses and Schoenfeld's
// deaths for it at the design's level, sides, margin and target power (1 -
// its beta), when the setup's hazard ratio changes; otherwise nothing.
void AddAverageHazardRatios(tSequentialDesign &design, const tTrialSetup &setup, double alpha);

// "average hazard ratio 0.7712 over the 252.1 deaths expected by day 1460;
// a proportional-hazards design with it needs 389.4 deaths for 80 % power
// (Schoenfeld, a comparison)".
std::string AverageHazardRatioLine(int32_t length, double deaths, double ratio, double schoenfeldDeaths, double power);
