// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoHypothesesRun.h"

#include "Output.h"
#include "RowWriter.h"
#include "TwoHypothesesDesign.h"
#include "sim/RandomTrials.h"

#include <nlohmann/json.hpp>

namespace {

// Writes 11 columns, with one row per analysis of each hypothesis. The level, level_after_passing
// and power columns belong to the hypothesis, so they repeat on each of its rows. The two
// familywise rows leave nine fields empty, so their value falls in the power column.
std::string CsvOf(const tTwoHypotheses &result)
{
    std::string out = "hypothesis,analysis,length,deaths,information_fraction,Z,bound,bound_after_passing,"
                      "level,level_after_passing,power\n";
    for (size_t h = 0; h < 2; ++h) {
        const tHypothesisAnalyses &a = result.analyses[h];
        const tHypothesisResult &r = result.graphical.hypotheses[h];
        // The row count comes from days, so deaths, fractions, Z and both bound arrays must hold
        // at least as many entries.
        for (size_t k = 0; k < a.days.size(); ++k)
            out += "H" + std::to_string(h + 1) + "," + std::to_string(k + 1) + "," + std::to_string(a.days[k]) + "," +
                   NumberText(a.deaths[k]) + "," + NumberText(a.fractions[k]) + "," + NumberText(a.Z[k]) + "," +
                   NumberText(r.boundsBefore[k]) + "," + NumberText(r.boundsAfter[k]) + "," +
                   NumberText(r.levelBefore) + "," + NumberText(r.levelAfter) + "," + NumberText(r.power) + "\n";
    }
    const tGraphicalResult &g = result.graphical;
    out += "familywise,at_least_one,,,,,,,,," + NumberText(g.atLeastOne) + "\nfamilywise,both,,,,,,,,," +
           NumberText(g.both) + "\n";
    return out;
}

nlohmann::json PointJson(const tTwoHypothesesPoint &p)
{
    // One candidate design point: the two arm sizes and the power of each hypothesis.
    return {{"RandomizedOD", p.RandomizedOD}, {"RandomizedND", p.RandomizedND}, {"power", p.power}};
}

// --solve in csv: the smallest arms and one fewer.
std::string SolveCsvOf(const tTwoHypothesesSolve &solve)
{
    // Each point fills four fields. When there is no point below, ",,," leaves all four below_
    // columns empty, so the row always has the nine columns of the header.
    const auto row = [](const tTwoHypothesesPoint &p) {
        return std::to_string(p.RandomizedOD) + "," + std::to_string(p.RandomizedND) + "," + NumberText(p.power[0]) +
               "," + NumberText(p.power[1]);
    };
    return std::string("reachable,RandomizedOD,RandomizedND,power_H1,power_H2,below_RandomizedOD,below_RandomizedND,"
                       "below_power_H1,below_power_H2\n") +
           (solve.reachable ? "true," : "false,") + row(solve.at) + "," +
           (solve.below ? row(*solve.below) : std::string(",,,")) + "\n";
}

// The random trials' rows of the csv: their count, then how often each
// hypothesis, both and at least one were rejected.
std::string SimulationCsvOf(const tPairedCounts &counts)
{
    // Each rate comes from counts.Share. The rows use the same 11-column layout as CsvOf, with the
    // value under power, so they can be appended to its output.
    const auto share = [&](int64_t n) { return NumberText(counts.Share(n)); };
    return "random trials,trials,,,,,,,,," + std::to_string(counts.trials) + "\nrandom trials,H1,,,,,,,,," +
           share(counts.rejected[0]) + "\nrandom trials,H2,,,,,,,,," + share(counts.rejected[1]) +
           "\nrandom trials,both,,,,,,,,," + share(counts.both) + "\nrandom trials,at_least_one,,,,,,,,," +
           share(counts.atLeastOne) + "\n";
}

nlohmann::json SimulationJson(const tPairedCounts &counts, uint64_t seed, tSecondKind kind)
{
    using nlohmann::json;
    // Each rejection rate is paired with its Wilson interval over counts.trials trials.
    const auto share = [&](int64_t n) {
        const auto [low, high] = WilsonInterval(n, counts.trials);
        return json{{"power", counts.Share(n)},
                    {"interval", {low, high}}};
    };
    return {{"trials", counts.trials},
            {"seed", seed},
            {"model", kind == tSecondKind::Subgroup ? "subgroup and rest drawn apart"
                                                    : "second event at or after the first"},
            {"H1", share(counts.rejected[0])},
            {"H2", share(counts.rejected[1])},
            {"both", share(counts.both)},
            {"at_least_one", share(counts.atLeastOne)}};
}

std::string JsonOf(const tTwoHypothesesOutcome &outcome, uint64_t seed)
{
    using nlohmann::json;
    const auto &[request, result, targets, solveFound, simulation] = outcome;
    // A null pointer means --solve was not asked for, and then no "solve" key is written.
    const tTwoHypothesesSolve *solve = solveFound ? &*solveFound : nullptr;
    json hypotheses = json::array();
    for (size_t h = 0; h < 2; ++h) {
        const tHypothesisAnalyses &a = result.analyses[h];
        const tHypothesisResult &r = result.graphical.hypotheses[h];
        json analyses = json::array();
        for (size_t k = 0; k < a.days.size(); ++k)
            analyses.push_back({{"length", a.days[k]},
                                {"deaths", a.deaths[k]},
                                {"information", a.information[k]},
                                {"information_fraction", a.fractions[k]},
                                {"Z", a.Z[k]},
                                {"bound", r.boundsBefore[k]},
                                {"bound_after_passing", r.boundsAfter[k]}});
        // The kind labels follow the request: H1 is "all comers" or "end point", and H2 is
        // "subgroup" or "second end point".
        const bool subgroup = request.kind == tSecondKind::Subgroup;
        hypotheses.push_back({{"name", "H" + std::to_string(h + 1)},
                              {"kind", h == 0 ? (subgroup ? "all comers" : "end point")
                                              : (subgroup ? "subgroup" : "second end point")},
                              {"weight", request.graph.weights[h]},
                              {"level", r.levelBefore},
                              {"level_after_passing", r.levelAfter},
                              {"pass_to_other", request.graph.pass[h]},
                              {"spending", HypothesisSpending(request, h).Name()},
                              {"analyses", analyses},
                              {"power", r.power}});
    }
    const tGraphicalResult &g = result.graphical;
    json familywise = {{"at_least_one", g.atLeastOne},
                       {"both", g.both},
                       {"standard_error", g.standardError},
                       {"draws", g.draws},
                       {"correlation", result.correlation},
                       {"correlation_computed", result.correlationComputed},
                       {"correlation_sharpens_bounds", request.useCorrelation},
                       {"inflation", g.inflation},
                       {"alpha", request.alpha}};
    // The subgroup's share only has meaning for a subgroup, so for a second end point it is left
    // out.
    if (request.kind == tSecondKind::Subgroup)
        familywise["share"] = request.share;
    json object = {{"hypotheses", hypotheses}, {"familywise", familywise}};
    // "below" is null when the solve found no smaller point.
    if (solve)
        object["solve"] = {{"reachable", solve->reachable},
                           {"targets", targets},
                           {"at", PointJson(solve->at)},
                           {"below", solve->below ? PointJson(*solve->below) : json(nullptr)}};
    if (simulation)
        object["simulation"] = SimulationJson(*simulation, seed, request.kind);
    // The dump is compact, so the whole outcome is written as a single line of JSON.
    return object.dump() + "\n";
}

} // namespace

int RunTwoHypotheses(const tBatchOptions &options, const tParameterValues &values)
{
    // The design continues only while no stop signal has been recorded.
    const auto outcome = DesignTwoHypotheses(options, values, [] { return StopSignal() == 0; });
    // A stopped run exits with 128 plus the signal number; for example, signal 2 gives 130.
    if (!outcome)
        return 128 + StopSignal();
    const auto &[request, result, targets, solve, simulation] = *outcome;
    if (options.format == tOutputFormat::Json) {
        WriteRow(JsonOf(*outcome, options.seed));
    } else if (options.format == tOutputFormat::Csv) {
        // With --solve the csv holds only the solve table, without the analyses or the simulation
        // rows. Otherwise the analyses rows come first, followed by the simulation rows when there
        // are any.
        WriteRow(solve ? SolveCsvOf(*solve) : CsvOf(result) + (simulation ? SimulationCsvOf(*simulation) : ""));
    } else {
        // The text format writes the design lines, then the solve line, then the random-trials
        // line, each only when present.
        for (const std::string &line : TwoHypothesesLines(result, request))
            WriteRow(line + "\n");
        if (solve)
            WriteRow(TwoHypothesesSolveLine(*solve, targets) + "\n");
        if (simulation)
            WriteRow(TwoHypothesesTrialsLine(*simulation, result, request.kind, options.seed) + "\n");
    }
    // Reached only when the design was not stopped.
    return 0;
}
