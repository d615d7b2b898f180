// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

// The two drugs, new drug first: the order of every per-drug array of the
// simulation, although the log texts name the old drug first.
enum tDrug { ND = 0, OD = 1 };

inline constexpr std::array<tDrug, 2> kDrugs = {ND, OD};

inline constexpr tDrug Other(tDrug drug) { return drug == ND ? OD : ND; }
