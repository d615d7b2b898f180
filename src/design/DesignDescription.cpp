// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignDescription.h"

#include "model/Error.h"
#include "model/NumberText.h"
#include "sim/MaxCombo.h"

#include <algorithm>

namespace {

// The enum's integer value is the form stored in spendingKind and futilityKind.
int32_t KindOf(const tSpending &spending) { return static_cast<int32_t>(spending.kind); }

} // namespace

// By events, finalEvents is appended as the last entry of the list and byInformation is false:
// interims {100,200} with finalEvents 300 give at {100,200,300}. WithPlacement pops that entry
// back.
tInterimPlacement PlacementOf(const tSequentialSettings &settings)
{
    if (settings.byEvents) {
        std::vector<double> counts = settings.interims;
        counts.push_back(settings.finalEvents);
        return {false, counts, true};
    }
    return {settings.byInformation, settings.interims};
}

tSpending SpendingOf(const tSequentialSettings &settings)
{
    // Stored kinds outside 0..3 are clamped, so 7 reads as 3 and -1 as 0; the parameter is kept
    // only for kinds 2 and 3, and is 0.0 otherwise.
    return {static_cast<tSpendingKind>(std::clamp(settings.spendingKind, 0, 3)),
            settings.spendingKind >= 2 ? settings.spendingParameter : 0.0};
}

std::vector<tWeightedTest> ComboOf(const tParameterValues &values)
{
    const std::string text = values.WeightSettings().combo;
    // Empty text means no combination; text that ParseCombo rejects raises a tError naming the
    // setting and giving the parser's reason.
    if (text.empty())
        return {};
    std::string why;
    const auto tests = ParseCombo(text, why);
    if (!tests)
        throw tError(std::string(tWeightSettings::kComboName) + ": " + why);
    return *tests;
}

std::optional<tSpending> FutilityOf(const tSequentialSettings &settings)
{
    if (!settings.HasFutility())
        return std::nullopt;
    // The futility kind and parameter go through a temporary settings object so that they get the
    // same clamping and parameter rule as the main spending.
    tSequentialSettings futility;
    futility.spendingKind = settings.futilityKind;
    futility.spendingParameter = settings.futilityParameter;
    return SpendingOf(futility);
}

tDesignTest TestOf(const tSequentialSettings &settings, const tPowerSettings &power)
{
    tDesignTest test;
    // Any sided value other than 1 counts as two-sided; futility, the per-look kinds (each clamped
    // to 0..2) and binding are filled only for one-sided tests.
    test.sided = power.sided == 1 ? 1 : 2;
    if (test.sided == 1) {
        test.futility = FutilityOf(settings);
        test.futilityZ = settings.futilityZ;
        for (const int32_t look : settings.tests)
            test.looks.push_back(static_cast<tLook>(std::clamp(look, 0, 2)));
        // Binding is kept only when a futility spending exists.
        test.binding = test.HasFutility() && settings.binding;
    }
    // A margin is set only for one-sided tests and only above 1.0; otherwise the test keeps its
    // own value.
    if (test.sided == 1 && power.margin > 1.0)
        test.margin = power.margin;
    // beta is the complement of the target power: 0.9 gives 0.1.
    test.beta = 1.0 - power.targetPower;
    test.spendOnDeaths = settings.spendOnDeaths;
    return test;
}

std::optional<tWeightedTest> WeightedOf(const tParameterValues &values)
{
    const tWeightSettings weights = values.WeightSettings();
    return weights.on ? std::optional<tWeightedTest>(tWeightedTest{weights.rho, weights.gamma}) : std::nullopt;
}

tSequentialSettings WithPlacement(tSequentialSettings settings, const tInterimPlacement &placement)
{
    settings.byInformation = placement.byInformation;
    settings.byEvents = placement.byEvents;
    settings.interims = placement.at;
    // finalEvents is reset first, so a days or information placement leaves no old count behind.
    settings.finalEvents = 0.0;
    if (placement.byEvents && !settings.interims.empty()) {
        settings.finalEvents = settings.interims.back();
        settings.interims.pop_back();
    }
    return settings;
}

tSequentialSettings WithSpending(tSequentialSettings settings, const tSpending &spending)
{
    settings.spendingKind = KindOf(spending);
    settings.spendingParameter = spending.parameter;
    return settings;
}

tSequentialSettings WithFutility(tSequentialSettings settings, const std::optional<tSpending> &futility, bool binding)
{
    // No futility is stored as kind -1 with parameter 0.0, and binding is cleared along with it.
    settings.futilityKind = futility ? KindOf(*futility) : -1;
    settings.futilityParameter = futility ? futility->parameter : 0.0;
    settings.binding = futility && binding;
    return settings;
}

void WriteWeighted(tParameterValues &values, const std::optional<tWeightedTest> &weighted)
{
    tWeightSettings weights = values.WeightSettings();
    // Turning weighting off changes only the on flag; rho and gamma keep their stored values.
    weights.on = weighted.has_value();
    if (weighted) {
        weights.rho = weighted->rho;
        weights.gamma = weighted->gamma;
    }
    values.WriteWeightSettings(weights);
}

// Gives the text that ParsePlacementText reads back, such as events:100,200,300 or days:90,180,
// with each number in ShortestText form; no design gives none.
std::string PlacementText(const tSequentialSettings &settings)
{
    if (!settings.HasDesign())
        return "none";
    const tInterimPlacement placement = PlacementOf(settings);
    std::string text = placement.byEvents ? "events:" : placement.byInformation ? "information:" : "days:";
    for (size_t i = 0; i < placement.at.size(); ++i)
        text += (i ? "," : "") + ShortestText(placement.at[i]);
    return text;
}

tInterimPlacement ParsePlacementText(const std::string &text)
{
    if (text == "none")
        return {};
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    // The text needs a colon and one of the three kinds before it; days: with nothing after it
    // gives an empty list.
    if (colon == std::string::npos || (kind != "days" && kind != "information" && kind != "events"))
        throw tError("the interims " + text + " are no days:, information: or events: list");
    // The fields are byInformation, the positions, then byEvents.
    tInterimPlacement placement{kind == "information", {}, kind == "events"};
    std::string rest = text.substr(colon + 1);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        // Numbers are read with a full stop as the decimal point, whatever the locale.
        const auto at = ParseReal(rest.substr(0, comma), ".");
        if (!at)
            throw tError("the interims " + text + " are no list of numbers");
        placement.at.push_back(*at);
        // A trailing comma leaves rest empty and ends the loop: days:1,2, reads as the two entries
        // 1 and 2.
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return placement;
}
