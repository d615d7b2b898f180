// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The weighted log-rank test G(rho, gamma) asked for beside the two tests:
// stored with a named set only when it is on; a set without it reads as off.
struct tWeightSettings {
    static constexpr const char *kOnName = "WeightedTest";
    static constexpr const char *kRhoName = "WeightRho";
    static constexpr const char *kGammaName = "WeightGamma";
    // MaxCombo's tests as written ("0,0/0,1/1,0"); empty: no MaxCombo.
    // Stored only when given.
    static constexpr const char *kComboName = "Combo";
    static constexpr double kMinExponent = 0.0, kMaxExponent = 5.0;

    bool on = false;
    double rho = 0.0;
    double gamma = 1.0;
    std::string combo{};
    bool operator==(const tWeightSettings &) const = default;
};
