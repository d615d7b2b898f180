// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

// What a power reading needs besides the scenario: the significance level,
// the power a design should reach, and the test's sides and non-inferiority
// margin. They are stored with a named set after its seventeen values (the
// sides and margin only when not the default), and a set without them reads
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
    static constexpr const char *kSidedName = "Sided";
    static constexpr const char *kMarginName = "NonInferiorityMargin";
    static constexpr double kMaxMargin = 10.0;

    double alpha = kDefaultAlpha;
    double targetPower = kDefaultTarget;
    int32_t sided = 2;   // 1: only in the new drug's favour
    double margin = 1.0; // non-inferiority margin above 1 (one-sided only); 1: superiority

    bool DefaultTest() const { return sided == 2 && margin == 1.0; }
    bool operator==(const tPowerSettings &) const = default;

    // Held to their inputs' ranges, as the spin edits hold them.
    static double HoldAlpha(double value) { return std::clamp(value, kMinAlpha, kMaxAlpha); }
    static double HoldTarget(double value) { return std::clamp(value, kMinTarget, kMaxTarget); }
};
