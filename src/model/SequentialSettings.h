// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The interim analyses kept with a scenario: where the interims stand (trial
// lengths or fractions of the final information) and the alpha-spending
// function. Stored with a named set only when there are interims; a set
// without them reads as these defaults: no interim analysis.
struct tSequentialSettings {
    static constexpr const char *kCountName = "InterimAnalyses";
    static constexpr const char *kByInformationName = "InterimByInformation";
    static constexpr const char *kPositionName = "InterimPosition"; // followed by 1, 2, ...
    static constexpr const char *kSpendingName = "SpendingFunction";
    static constexpr const char *kParameterName = "SpendingParameter";
    // Futility bounds of a one-sided design, stored with the interims when
    // there are some.
    static constexpr const char *kFutilityName = "FutilityFunction";
    static constexpr const char *kFutilityParameterName = "FutilityParameter";
    static constexpr const char *kBindingName = "BindingFutility";
    // Analyses at numbers of deaths: the interims' counts as positions, and
    // the final analysis's own count. Stored only when set.
    static constexpr const char *kByEventsName = "InterimByEvents";
    static constexpr const char *kFinalEventsName = "FinalEvents";
    // What each interim tests (0 both, 1 efficacy only, 2 futility only) and
    // fixed futility bounds on the Z scale per interim, followed by 1, 2, ...
    // Stored only when set; one-sided designs only.
    static constexpr const char *kTestsName = "InterimTests";
    static constexpr const char *kFutilityZName = "FutilityZ";
    // 1: the bounds spend on the fraction of deaths; stored only then.
    static constexpr const char *kSpendOnDeathsName = "SpendingOnDeaths";

    bool byInformation = true;
    std::vector<double> interims;  // K - 1 positions, increasing
    int32_t spendingKind = 0;      // tSpendingKind's order
    double spendingParameter = 0.0;
    int32_t futilityKind = -1;     // tSpendingKind's order; -1: no futility bounds (one-sided only)
    double futilityParameter = 0.0;
    bool binding = false;
    bool byEvents = false;
    double finalEvents = 0.0;
    std::vector<int32_t> tests{};    // per interim; empty: each tests both bounds it has
    std::vector<double> futilityZ{}; // per interim; empty: none fixed
    bool spendOnDeaths = false;      // the bounds spend on deaths, not information

    bool HasFutility() const { return futilityKind >= 0; } // by beta spending
    bool HasFixedFutility() const { return !futilityZ.empty(); }
    // Whether there is a design to make: interims, or analyses at deaths
    // (one at deaths alone is a fixed design of that many).
    bool HasDesign() const { return !interims.empty() || (byEvents && finalEvents > 0.0); }

    bool operator==(const tSequentialSettings &) const = default;
};
