// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "GroupSequential.h"
#include "SampleSize.h"
#include "Spending.h"
#include "TrialSweep.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Interim analyses of the log-rank test: a group-sequential design over the
// program's own expected-value trial, whose score U and information V at
// every trial length are the log-rank sums the program forms.

// Where the K - 1 interim analyses stand: at trial lengths, or at fractions
// of the final information. None: the fixed design. By events every
// analysis, the final one too, stands on the first day on which the trial's
// expected deaths reach its count: `at` holds all K counts, and the final
// analysis's day is the trial's length.
struct tInterimPlacement {
    bool byInformation = false;
    std::vector<double> at; // days (whole numbers), fractions in (0, 1) or deaths, increasing
    bool byEvents = false;

    bool empty() const { return at.empty(); }
    bool operator==(const tInterimPlacement &) const = default;
};

inline constexpr int kMaxAnalyses = 10;

// The log-rank sums of one trial length: the score, its information, and
// how they vary under the trial's own hazards (not formed: as without an
// effect).
struct tPathPoint {
    int32_t length = 0;
    double deaths = 0.0; // all events of the trial
    double U = 0.0;
    double V = 0.0;
    tSpread spread;
    double margin = 1.0; // the hazard ratio the score tests
    // The score's variance that decides whether Z passes c (on the Z
    // scale): V itself where the spread is not formed.
    double VarianceAt(double c) const;
};

// The sums for every trial length 1..T, index length - 1. Lengths past the
// end of a search that stopped early (everyone's follow-up over) repeat the
// last one, which is what a trial of that length gives.
using tLogRankPath = std::vector<tPathPoint>;

// The point a search row gives: its log-rank sums, or with a margin formed
// the sums of the score test at the margin.
tPathPoint PathPointOf(const tTrialRow &row);

// Simulates the trials 1..T of a design in one sweep. With a margin M other
// than 1 the sums are those of the score test of the hazard ratio M.
tLogRankPath PathOf(const tTrialSetup &setup, const std::function<bool()> &keepGoing = {}, double margin = 1.0);

// The same trial without an effect: the new drug's relative risk 1 from the
// first day. Its deaths and information are what a design meets under the
// null hypothesis.
tTrialSetup NullSetupOf(const tTrialSetup &setup);
// Whether the setup already has no effect, so that its path is the null one.
bool HasNoEffect(const tTrialSetup &setup);
// The same trial with the new drug's relative risk M from the first day: a
// non-inferiority design's trial at its margin.
tTrialSetup MarginSetupOf(const tTrialSetup &setup, double margin);

// How a design tests: two-sided (the default), or one-sided in the new
// drug's favour, then optionally with futility bounds by beta spending and a
// non-inferiority margin M > 1 (H0: the relative risk is at least M).
struct tDesignTest {
    int sided = 2;
    std::optional<tSpending> futility; // one-sided with interims only
    bool binding = false;
    double margin = 1.0; // 1: superiority
    double beta = 0.2;   // what the futility bounds spend: 1 - the target power
    // What each interim analysis tests (empty: each tests both bounds it
    // has), and fixed futility bounds on the Z scale per interim instead of
    // beta spending (empty: none). One-sided designs only.
    std::vector<tLook> looks;
    std::vector<double> futilityZ;
    // The bounds spend on the fraction of the final deaths, as a monitoring
    // committee counts them, rather than of the final information (the
    // default). The analyses' correlations are the information's either way.
    bool spendOnDeaths = false;
    bool HasFutility() const { return futility.has_value() || !futilityZ.empty(); }
    bool IsDefault() const { return sided == 2 && !HasFutility() && margin == 1.0 && looks.empty(); }
    bool operator==(const tDesignTest &) const = default;
};

struct tAnalysis {
    int32_t length = 0;
    double information = 0.0;
    double informationFraction = 0.0;
    double spendingTime = 0.0; // where the bounds read their spending: the information or deaths fraction
    double deaths = 0.0;
    double Z = 0.0;
    double bound = 0.0;
    double nominalP = 0.0;
    double alphaSpent = 0.0;
    // Interim rows: the chance to stop here for efficacy; the final row: the
    // chance to reach it. Kept for the files that read it; the two below
    // say each on every row.
    double stopProbability = 0.0;
    double efficacyStop = 0.0; // crossing the efficacy bound here
    double reach = 0.0;        // reaching this analysis at all
    double cumulativePower = 0.0;
    // With futility bounds, at the interims: the bound on the Z scale and
    // the chance to stop below it. NaN where there is none (the final
    // analysis, a design without futility).
    double futilityBound = std::nan("");
    double futilityStop = std::nan("");
    // Under a hazard ratio that changes over follow-up: its average over
    // the expected deaths by this analysis, and Schoenfeld's deaths for a
    // proportional-hazards design with it (a comparison). NaN otherwise.
    double averageHazardRatio = std::nan("");
    double schoenfeldDeaths = std::nan("");
    // With MaxCombo's tests: their largest Z here, the combination's bound,
    // the nominal level of each test at it, and the chance to have crossed
    // the combination's bounds by here. NaN without MaxCombo.
    double comboZ = std::nan("");
    double comboBound = std::nan("");
    double comboNominalP = std::nan("");
    double comboCumulativePower = std::nan("");
};

struct tSequentialDesign {
    tSpending spending;
    std::vector<tAnalysis> analyses;
    double power = 0.0;
    double fixedPower = 0.0;
    double expectedLength = 0.0;
    double expectedDeaths = 0.0;
    double expectedLengthNull = 0.0;
    double expectedDeathsNull = 0.0;
    tDesignTest test;
    double futilityStopNull = 0.0; // the chance of a futility stop without an effect
    double earlyEfficacyNull = 0.0; // the chance of an efficacy stop at an interim without an effect
    // Against a margin: the chance to conclude non-inferiority when the new
    // drug's relative risk is the margin itself (NaN when not worked out).
    double sizeAtMargin = std::nan("");
    // MaxCombo's power with its own bounds (NaN without MaxCombo).
    double comboPower = std::nan("");
};

// The deaths of each analysis placed by events: an interim's count below 1
// is a fraction of the final count (0.3,0.6,300: 90, 180 and 300 deaths).
std::vector<double> EventCounts(const std::vector<double> &at);

// The analysis days of a placement over a path of T = path.size() days: the
// interims, then T. Fails with tError naming the fault (days not increasing,
// beyond the maximum, a fraction outside (0, 1), no information at an interim).
std::vector<int32_t> AnalysisDays(const tLogRankPath &path, const tInterimPlacement &placement);

// The design at these analysis days. Fails with tError as AnalysisDays does.
// The expected length and deaths without an effect come from `nullPath`, the
// path of the trial without an effect (NullSetupOf), when it is given;
// without it they are left at 0.
// Against a margin M, `path` and `nullPath` hold the score test at M
// (PathOf with the margin), and `marginPath`, when given, the trial at the
// margin (MarginSetupOf), whose chance to conclude non-inferiority is the
// design's size.
tSequentialDesign DesignAt(const tLogRankPath &path, const std::vector<int32_t> &days, double alpha,
                           const tSpending &spending, const tLogRankPath *nullPath = nullptr,
                           const tDesignTest &test = {}, const tLogRankPath *marginPath = nullptr);
tSequentialDesign Design(const tLogRankPath &path, const tInterimPlacement &placement, double alpha,
                         const tSpending &spending, const tLogRankPath *nullPath = nullptr,
                         const tDesignTest &test = {}, const tLogRankPath *marginPath = nullptr);

// With one interim analysis: the interim day with the smallest expected trial
// length under the design whose power stays at or above the target, or, when
// no day keeps it, the highest power of any day (keepsTarget false; its day
// is one of many that tie within rounding, and means nothing).
struct tBestInterim {
    int32_t length = 0;
    double power = 0.0;
    double expectedLength = 0.0;
    bool keepsTarget = false;
};
// `keepGoing` is asked before each day; when it says no, the scan ends with
// what it found so far.
std::optional<tBestInterim> BestInterim(const tLogRankPath &path, double alpha, double target,
                                        const tSpending &spending,
                                        const std::function<bool(int32_t day)> &keepGoing = {});

// The smallest arms (the scenario's ratio kept, the maximum length fixed, the
// interims placed as given) whose sequential power reaches the target, by
// halving as the fixed design's search does; m reaches it, m - 1 does not.
struct tSequentialPoint {
    int32_t RandomizedOD = 0;
    int32_t RandomizedND = 0;
    double power = 0.0;
    double expectedLength = 0.0;
};
using tSequentialSampleSize = tSmallestArms<tSequentialPoint>;
std::optional<tSequentialSampleSize> SolveSequentialSampleSize(const tTrialSetup &setup, const tInterimPlacement &placement,
                                                               double alpha, double target, const tSpending &spending,
                                                               const std::function<bool()> &keepGoing,
                                                               const tDesignTest &test = {});

// Log lines: one per analysis and the design's summary.
std::vector<std::string> SequentialLogLines(const tSequentialDesign &design);
std::string SequentialSolveLine(const tSequentialSampleSize &solve, const tSpending &spending, double alpha,
                                double target, const tDesignTest &test = {});
// "ldof spending", or with a test other than the default
// "ldof spending, one-sided, futility hsd:-2 non-binding, non-inferiority margin 1.1".
std::string DesignName(const tSpending &spending, const tDesignTest &test);
// The same in words, as a protocol names it: "Lan-DeMets O'Brien-Fleming
// spending, one-sided, futility by Hwang-Shih-DeCani γ = −2 (non-binding)".
std::string DesignTitle(const tSpending &spending, const tDesignTest &test);
std::string BestInterimLine(const tBestInterim &best, double target);
