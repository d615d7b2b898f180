// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The weighted log-rank test G(rho, gamma) asked for beside the two tests:
// stored with a named set only when it is on; a set without it reads as off.
struct tWeightSettings {
    static constexpr const char *kOnName = "WeightedTest";
    static constexpr const char *kRhoName = "WeightRho";
    static constexpr const char *kGammaName = "WeightGamma";
    static constexpr double kMinExponent = 0.0, kMaxExponent = 5.0;

    bool on = false;
    double rho = 0.0;
    double gamma = 1.0;
    bool operator==(const tWeightSettings &) const = default;
};
