// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>

// An effect that starts late: for its first `delay` days of participation a
// subject taking the new drug has the early relative risk, and the scenario's
// relative risk after. Stored with a named set only when the delay is above 0;
// a set without them reads as these defaults, which change nothing.
struct tEffectSettings {
    static constexpr const char *kDelayName = "EffectDelay";
    static constexpr const char *kEarlyName = "EarlyRelativeRisk";
    static constexpr int32_t kMinDelay = 0, kMaxDelay = 100'000;
    static constexpr double kMinEarly = 0.0, kMaxEarly = 5.0;

    int32_t delay = 0;
    double earlyRelativeRisk = 1.0;

    static int32_t HoldDelay(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, kMinDelay, kMaxDelay)); }
    static double HoldEarly(double value) { return std::clamp(value, kMinEarly, kMaxEarly); }
    bool operator==(const tEffectSettings &) const = default;
};
