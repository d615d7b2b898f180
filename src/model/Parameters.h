// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The seventeen scenario inputs, in the order the window lays them out.
enum class tParam {
    RandomizedOD,
    RandomizedND,
    RecruitmentPeriod,
    RelativeRisk,
    MaximumTrialLength,
    CensorAfter,
    HazardInitialMagnitude,
    HazardInitialSteepness,
    HazardInitialLead,
    HazardFinalMagnitude,
    HazardFinalSteepness,
    DropInMagnitude,
    DropInSteepness,
    DropOutMagnitude,
    DropOutSteepness,
    LTFUMagnitude,
    LTFUSteepness,
};
inline constexpr std::size_t kParamCount = 17;

enum class tParamKind { Whole, Real };

enum class tHazardKind { Primary, DropIn, DropOut, LTFU };
inline constexpr std::array<tHazardKind, 4> kHazardKinds = {tHazardKind::Primary, tHazardKind::DropIn,
                                                            tHazardKind::DropOut, tHazardKind::LTFU};

// Which tab of the main window holds an input.
enum class tInputTab { Basics, Hazard, DropIn, DropOut, LTFU };

struct tParameterInfo {
    tParam id;
    const char *storedName;  // value name in a stored set
    const char *controlName; // object name of its spin edit
    tInputTab tab;
    const char *group; // caption of its group box, or nullptr
    const char *caption;
    tParamKind kind;
    double minimum; // whole-number inputs: MinValue/MaxValue; real inputs: the held range
    double maximum;
    double step;
    double pageStep;
    double initial;
    // Basic inputs are captured when the focus leaves them; a hazard input
    // rebuilds its hazard at every change.
    std::optional<tHazardKind> rebuilds;
};

const std::array<tParameterInfo, kParamCount> &Parameters();
const tParameterInfo &ParameterInfo(tParam id);

// Indices into Parameters() in the order a stored set is written and read:
// by value name, as the registry lists them.
const std::array<tParam, kParamCount> &StoredOrder();

std::optional<tParam> ParameterByStoredName(std::string_view storedName);

// A real input's value is always within its range.
double HoldToLimits(tParam id, double value);
