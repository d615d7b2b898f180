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

    bool byInformation = true;
    std::vector<double> interims;  // K - 1 positions, increasing
    int32_t spendingKind = 0;      // tSpendingKind's order
    double spendingParameter = 0.0;

    bool operator==(const tSequentialSettings &) const = default;
};
