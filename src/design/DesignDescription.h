// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/ParameterValues.h"
#include "sim/SequentialDesign.h"
#include "sim/Statistics.h"

#include <optional>
#include <string>

// A design is described once, by its values (tParameterValues: the seventeen
// inputs, the power settings, the delayed effect, the weighted test, the
// recruitment pace and the interim analyses). The window, the store, the
// runner, its slices, the report and R all read and write it through these.

// The sequential design as the core's runs take it.
tInterimPlacement PlacementOf(const tSequentialSettings &settings);
// The spending function the settings name; the parameter counts only for the
// families that take one.
tSpending SpendingOf(const tSequentialSettings &settings);
// The design's test: the sides and margin of the power settings, the futility
// bounds of the interims spending what the target power leaves. Futility and
// a margin count only one-sided.
tDesignTest TestOf(const tSequentialSettings &settings, const tPowerSettings &power);
// The futility bounds the settings hold, whatever the sides.
std::optional<tSpending> FutilityOf(const tSequentialSettings &settings);
// MaxCombo's tests of the values; none when not given. A stored text that
// is no list of tests fails with tError naming Combo and why.
std::vector<tWeightedTest> ComboOf(const tParameterValues &values);
std::optional<tWeightedTest> WeightedOf(const tParameterValues &values);

// And back: the settings with the placement, the spending or the futility
// bounds replaced.
tSequentialSettings WithPlacement(tSequentialSettings settings, const tInterimPlacement &placement);
tSequentialSettings WithSpending(tSequentialSettings settings, const tSpending &spending);
tSequentialSettings WithFutility(tSequentialSettings settings, const std::optional<tSpending> &futility, bool binding);
void WriteWeighted(tParameterValues &values, const std::optional<tWeightedTest> &weighted);

// The placement as a text that reads back: "none", "days:400,800",
// "information:0.5", "events:100,200" (every analysis's deaths).
std::string PlacementText(const tSequentialSettings &settings);
// Fails with tError naming the text.
tInterimPlacement ParsePlacementText(const std::string &text);
