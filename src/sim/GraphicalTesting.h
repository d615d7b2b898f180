// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Power.h"
#include "Spending.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Two hypotheses in one trial tested along a graph (Bretz, Maurer and
// colleagues' graphical approach, for group-sequential designs as Maurer and
// Bretz give it): hypothesis h starts at level w_h alpha; when one is
// rejected at any analysis, the share g of its level passes to the other,
// whose efficacy bounds are then those of its own spending at the increased
// level, for every analysis up to the present one as well as the ones to
// come (a valid group-sequential test at that level, so the familywise error
// stays at most alpha whatever the statistics' correlation).
//
// Each hypothesis has its own analyses on the trial's one calendar, its own
// information fractions, spending and expected Z's; the procedure goes
// through the calendar day by day. One-sided, in the new drug's favour.

struct tHypothesisPlan {
    std::vector<double> fractions; // of its own final information, growing, the last 1
    std::vector<double> means;     // the expected Z at each analysis
    tSpending spending;
    // The calendar day of each analysis, increasing; empty: analysis k on
    // the calendar's k-th day, as the other's k-th.
    std::vector<int32_t> days{};
    // How the score varies under the design's own hazards at each analysis
    // (empty: as without an effect): Z's spread where it meets the bound at
    // the hypothesis's initial level, as a single design reads its power.
    std::vector<tSpread> spreads{};
};

struct tGraph {
    std::array<double, 2> weights = {0.5, 0.5}; // initial shares of alpha, summing to 1
    std::array<double, 2> pass = {1.0, 1.0};    // share of H1's level passed to H2, and of H2's to H1
};

struct tHypothesisResult {
    std::vector<double> boundsBefore; // at its initial level w_h alpha
    std::vector<double> boundsAfter;  // at the level it has once the other is rejected
    double levelBefore = 0.0, levelAfter = 0.0;
    double power = 0.0; // the chance to reject it, passing included
};

struct tGraphicalResult {
    std::array<tHypothesisResult, 2> hypotheses;
    // Above 1 when the statistics' correlation sharpened the bounds before
    // passing: the factor their levels w_h alpha were raised by.
    double inflation = 1.0;
    double atLeastOne = 0.0;
    double both = 0.0;
    double standardError = 0.0; // the largest of the shares' standard errors
    int64_t draws = 0;
};

// The trial's calendar of two hypotheses: every day either is analysed, in
// order, once.
std::vector<int32_t> CalendarOf(const std::vector<int32_t> &days1, const std::vector<int32_t> &days2);

// The joint correlation of both hypotheses' Z's at their analyses, H1's
// first, then H2's. The informations are each hypothesis's on one calendar
// (every day either is analysed, increasing), `at` the calendar indices of
// each one's analyses (empty: every day of the calendar). Within a
// hypothesis the score's increments are independent: sqrt(I(a) / I(b)) for
// days a <= b.
// Two end points: scores with increments correlated rho, so Z1 at a and Z2
// at b share rho sqrt(I1(m) I2(m)), m = min(a, b).
std::vector<std::vector<double>> EndpointCorrelation(const std::vector<double> &information1,
                                                     const std::vector<double> &information2, double rho,
                                                     const std::array<std::vector<size_t>, 2> &at = {});
// A subgroup (H2) within all comers (H1): the subgroup's score is part of
// all comers', so Z_sub at a and Z_all at b share V_sub(min(a, b)).
std::vector<std::vector<double>> SubgroupCorrelation(const std::vector<double> &informationAll,
                                                     const std::vector<double> &informationSubgroup,
                                                     const std::array<std::vector<size_t>, 2> &at = {});

// The procedure on one trial's statistics: the plans' bounds at both
// levels, and which hypotheses a set of Z's rejects. Fails
// (std::invalid_argument) on weights that do not sum to 1, passing shares
// outside [0, 1], a plan without analyses or days that do not match.
//
// With an `inflation` xi above 1 the bounds before passing are at the levels
// min(xi w_h alpha, the level after passing): the weighted parametric test
// of both hypotheses together (closed testing stays consonant by the cap).
class tGraphicalProcedure {
public:
    tGraphicalProcedure(const std::array<tHypothesisPlan, 2> &plans, const tGraph &graph, double alpha,
                        double inflation = 1.0);
    // H1's Z at its analyses first, then H2's.
    std::array<bool, 2> Rejects(const std::vector<double> &z) const;
    // Each hypothesis's levels and bounds (its power left at 0).
    const std::array<tHypothesisResult, 2> &Levels() const { return levels_; }
    size_t Size() const { return days_[0].size() + days_[1].size(); }

private:
    std::array<std::vector<int32_t>, 2> days_;
    std::array<tHypothesisResult, 2> levels_;
    std::vector<std::array<size_t, 2>> seen_;
};

// The inflation whose bounds make the familywise error under the global
// null exactly alpha when the statistics' correlation is known (a subgroup
// within all comers), from the joint normal's box probability; the
// largest, when even the levels after passing leave it below alpha.
// Nothing when `keepGoing`, asked before every box, says stop.
std::optional<double> SharpenedInflation(const std::array<tHypothesisPlan, 2> &plans, const tGraph &graph,
                                         double alpha, const std::vector<std::vector<double>> &correlation,
                                         const std::function<bool()> &keepGoing = {});

// The procedure's chances under the plans' means, from `draws` draws of
// the joint normal (a fixed stream of `seed`, the same bits on every run).
// Fails (std::invalid_argument) on weights that do not sum to 1, passing
// shares outside [0, 1], a plan without analyses, days that do not match
// or a correlation that is not one.
// `inflation`: the procedure's (SharpenedInflation's when the correlation
// is known).
// `keepGoing`, asked every few thousand draws, ends the draws early when it
// says stop: the result is then the caller's to drop.
tGraphicalResult GraphicalPower(const std::array<tHypothesisPlan, 2> &plans,
                                const std::vector<std::vector<double>> &correlation, const tGraph &graph,
                                double alpha, int64_t draws = 400000, uint64_t seed = 20261214,
                                double inflation = 1.0, const std::function<bool()> &keepGoing = {});
