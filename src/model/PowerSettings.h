// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

// The two values a power reading needs besides the scenario: the two-sided
// significance level and the power a design should reach. They are stored
// with a named set after its seventeen values, and a set without them reads
// as these defaults.
struct tPowerSettings {
    static constexpr double kDefaultAlpha = 0.05;
    static constexpr double kMinAlpha = 0.0001;
    static constexpr double kMaxAlpha = 0.5;
    static constexpr double kDefaultTarget = 0.8;
    static constexpr double kMinTarget = 0.5;
    static constexpr double kMaxTarget = 0.9999;

    static constexpr const char *kAlphaName = "SignificanceLevel";
    static constexpr const char *kTargetName = "TargetPower";

    double alpha = kDefaultAlpha;
    double targetPower = kDefaultTarget;

    // Held to their inputs' ranges, as the spin edits hold them.
    static double HoldAlpha(double value) { return std::clamp(value, kMinAlpha, kMaxAlpha); }
    static double HoldTarget(double value) { return std::clamp(value, kMinTarget, kMaxTarget); }
};
