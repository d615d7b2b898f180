// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignOptions.h"

#include "StoredSet.h"
#include "design/DesignDescription.h"
#include "model/Error.h"
#include "sim/MaxCombo.h"

#include <set>

// Each assignment's values are all tried on a copy of the values, so every item of a list can
// raise its warning. Only single values are written into `values`, in the order the assignments
// come, so a later assignment to the same input overrides an earlier one. Options are applied
// after all assignments and then checked against the design that results.
tParameterValues DesignValuesOf(const tBatchOptions &options, const std::vector<tAssignment> &assignments,
                                const tNotice &notice, const tNotice &warn, std::vector<tAssignment> *axes)
{
    tParameterValues values = ScriptedStartValues();
    ApplyStoredSet(options, values, notice);
    std::set<std::string> warned;
    for (const tAssignment &assignment : assignments) {
        // Without an `axes` vector there is nowhere to put a grid, so any list or range is refused
        // before its values are tried.
        if (assignment.grid && !axes)
            throw tError(assignment.name + ": a design takes one value per input; lists and ranges make the grids "
                                           "of quarvel-batch");
        for (const std::string &value : assignment.values) {
            // The probe starts from the values as formed so far, including earlier assignments.
            // Trying a value on it leaves `values` untouched, which matters for the items of a
            // grid that must not be written.
            tParameterValues probe = values;
            const std::string warning = ApplyValue(probe, assignment.name, value);
            // insert().second is true only the first time a warning's text is seen. If several
            // list items or assignments are held to the same limit, the warning is sent once for
            // the whole call.
            if (!warning.empty() && warn && warned.insert(warning).second)
                warn(warning);
        }
        // A grid assignment is kept whole in `axes`, and `values` keeps whatever the start values,
        // the stored set or an earlier assignment gave that input.
        if (assignment.grid)
            axes->push_back(assignment);
        else
            ApplyValue(values, assignment.name, assignment.values.front());
    }
    // Options come after the assignments, so an option such as --interim replaces a stored or
    // assigned sequential setting. The check then judges the merged result, stored set included.
    ApplyDesignOptions(options, values);
    CheckDesignOptions(options, values);
    return values;
}

void ApplyDesignOptions(const tBatchOptions &options, tParameterValues &values)
{
    // Start from the sequential settings already in the values, so anything no option touches
    // stays as the stored set or the assignments left it.
    tSequentialSettings sequential = values.SequentialSettings();
    if (options.Sequential())
        sequential = WithPlacement(sequential, options.interims);
    if (options.spending)
        sequential = WithSpending(sequential, *options.spending);
    if (options.spendOnDeaths)
        sequential.spendOnDeaths = *options.spendOnDeaths;
    // --futility-z first strips any spending futility through WithFutility(nullopt, false). It
    // then sets the fixed Zs and the binding flag from the options, so the two kinds of bound
    // never coexist here.
    if (options.futilityZ) {
        // Fixed bounds replace spending ones.
        sequential = WithFutility(sequential, std::nullopt, false);
        sequential.futilityZ = *options.futilityZ;
        sequential.binding = options.binding;
    } else if (options.futility) {
        // A spending futility clears fixed Zs, for the same reason in reverse.
        sequential = WithFutility(sequential, options.futility, options.binding);
        sequential.futilityZ.clear();
    } else if (options.binding) {
        // the stored set's bounds made binding
        sequential.binding = sequential.HasFutility() || sequential.HasFixedFutility();
    }
    if (options.testAt)
        sequential.tests = *options.testAt;
    // A new placement keeps no per-interim choices of another one unless given.
    if (options.Sequential() && !options.testAt)
        sequential.tests.clear();
    if (options.Sequential() && !options.futilityZ)
        sequential.futilityZ.clear();
    values.WriteSequentialSettings(sequential);
    if (options.weighted)
        WriteWeighted(values, options.weighted);
    if (!options.combo.empty()) {
        // Only the combo field changes; the rest of the weight settings are read back and written
        // unchanged.
        tWeightSettings weights = values.WeightSettings();
        weights.combo = ComboText(options.combo);
        values.WriteWeightSettings(weights);
    }
    // A second hypothesis given replaces the stored set's whole.
    if (!options.second.kind.empty())
        values.WriteSecondSettings(options.second);
}

void CheckDesignOptions(const tBatchOptions &options, const tParameterValues &values)
{
    // Checks read the settings after ApplyDesignOptions, so a stored set's placement or futility
    // satisfies an option's need just as an option would.
    const tSequentialSettings sequential = values.SequentialSettings();
    const tInterimPlacement placement = PlacementOf(sequential);
    if (options.solveKind == tSolveKind::Events && !placement.byEvents)
        throw tError("--solve events finds the fewest deaths of analyses placed by --events");
    if ((options.solveKind == tSolveKind::Length || options.solveKind == tSolveKind::Recruitment) && placement.byEvents)
        throw tError("--solve length and --solve recruitment keep the trial's timing, not analyses at --events: "
                     "--solve events finds their deaths");
    if (options.spendOnDeaths && !sequential.HasDesign())
        throw tError("--spending-time says where the bounds of interim analyses spend: give them with --interim, "
                     "--interim-information or --events");
    // spendOnDeaths is tested on the final settings, so a stored set that spends on deaths is
    // refused as well. The combo may come from the option or from the stored weights.
    if (sequential.spendOnDeaths && (!options.combo.empty() || !values.WeightSettings().combo.empty() ||
                                     !values.SecondSettings().kind.empty()))
        throw tError("--spending-time deaths is the log-rank design's: MaxCombo's and two hypotheses' bounds spend on "
                     "information");
    if (options.futility && !sequential.HasDesign())
        throw tError("--futility bounds the interim analyses of --interim, --interim-information or --events");
    if (options.binding && !sequential.HasFutility() && !sequential.HasFixedFutility())
        throw tError("--binding makes futility bounds binding: give them with --futility or --futility-z");
    if (options.futility && options.futilityZ)
        throw tError("--futility and --futility-z are two kinds of futility bound: give one");
    if ((options.testAt || options.futilityZ) && !sequential.HasDesign())
        throw tError(std::string(options.testAt ? "--test-at" : "--futility-z") +
                     " describes the interim analyses of --interim, --interim-information or --events");
    // When analyses are placed by events, the last entry of `at` is not an interim, so three
    // entries give two interims. Otherwise every entry counts, so three entries give three.
    const size_t interims = placement.byEvents ? placement.at.size() - 1 : placement.at.size();
    if (options.testAt && options.testAt->size() != interims)
        throw tError("--test-at lists " + std::to_string(options.testAt->size()) + " analyses for " +
                     std::to_string(interims) + " interim analyses: one each");
    if (options.futilityZ && options.futilityZ->size() != interims)
        throw tError("--futility-z gives " + std::to_string(options.futilityZ->size()) + " bounds for " +
                     std::to_string(interims) + " interim analyses: one each");
    // Any entry other than 1 asks for a futility test at that interim, so some futility bound must
    // exist.
    if (options.testAt)
        for (const int32_t look : *options.testAt)
            if (look != 1 && !sequential.HasFutility() && !sequential.HasFixedFutility())
                throw tError("--test-at futility or both needs futility bounds: --futility or --futility-z");
    // --best-interim searches the timing of exactly one interim, so it needs a single entry not
    // placed by events.
    if (options.bestInterim && (placement.at.size() != 1 || placement.byEvents))
        throw tError("--best-interim takes one interim analysis, given by --interim DAY or --interim-information F, "
                     "and the search");
    if (options.bestInterim && (sequential.HasFutility() || sequential.HasFixedFutility() || !sequential.tests.empty()))
        throw tError("--best-interim places the interim of a two-sided design without futility or margin");
}

tDesignInputs DesignInputsOf(const tBatchOptions &options, const tParameterValues &values)
{
    tDesignInputs inputs;
    inputs.values = values;
    // A simulate of zero or less leaves simulationTrials at the default of tDesignInputs. The seed
    // is copied in every case.
    if (options.simulate > 0)
        inputs.simulationTrials = options.simulate;
    inputs.seed = options.seed;
    return inputs;
}
