// SPDX-License-Identifier: GPL-3.0-or-later
// The R package's entry points: each takes the runner's own arguments
// (NAME=VALUE texts and options), so the values are checked with the same
// messages, and returns what quarvel-batch prints as R values. A failure
// (tError and any other std::exception) becomes an R error with its message
// through Rcpp's wrappers of these functions.
#include <Rcpp.h>
#include <R_ext/Utils.h>

#include "batch/BatchOptions.h"
#include "batch/DesignOptions.h"
#include "design/DesignDescription.h"
#include "design/DesignSimulation.h"
#include "batch/ScenarioRun.h"
#include "batch/StoredSet.h"
#include "batch/TwoHypothesesDesign.h"
#include "model/Glossary.h"
#include "model/Scenario.h"
#include "sim/LogSink.h"
#include "sim/MaxCombo.h"
#include "sim/Power.h"
#include "sim/RandomTrials.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The values every design names, in the order quarvel-batch's files use.
std::vector<std::string> DesignNames()
{
    std::vector<std::string> names;
    for (const auto &info : Parameters())
        names.emplace_back(info.storedName);
    for (const char *name : {tEffectSettings::kDelayName, tEffectSettings::kEarlyName, tPowerSettings::kAlphaName,
                             tPowerSettings::kTargetName, tPowerSettings::kSidedName, tPowerSettings::kMarginName})
        names.emplace_back(name);
    return names;
}

// The options and values of the arguments, as quarvel-batch reads them; a
// value held to its input's limits is a warning.
struct tPrepared {
    tBatchOptions options;
    tParameterValues values;
    std::vector<std::string> warnings;
    std::vector<std::string> notes; // the store's notices: R messages
};

tPrepared Prepare(const std::vector<std::string> &arguments)
{
    tPrepared prepared;
    prepared.options = ParseBatchArguments(arguments);
    const auto keep = [&](const std::string &text) { prepared.notes.push_back(text); };
    prepared.values = DesignValuesOf(prepared.options, MergedAssignments(prepared.options), keep, [&](std::string text) {
        // R says "Warning" itself.
        if (text.rfind("warning: ", 0) == 0)
            text.erase(0, 9);
        prepared.warnings.push_back(text);
    });
    return prepared;
}

// R's interrupt (Ctrl+C), asked without leaving the C++ code: R_ToplevelExec
// catches the jump an interrupt makes.
void CheckInterrupt(void *) { R_CheckUserInterrupt(); }
bool InterruptPending() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

// The trial the values describe; fails as the capture does.
tTrialSetup SetupOf(const tParameterValues &values)
{
    tScenario scenario;
    tCaptureListener quiet;
    CaptureBasicData(scenario, values, quiet);
    return tTrialSetup::From(scenario);
}

class tLines : public tLogSink {
public:
    void AddToLog(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// A run of the scenario, its error an R error and its interruption R's.
tScenarioOutcome Run(const tPrepared &prepared, tRunMode mode, bool keepRows, tLines &log)
{
    tRunExtras extras;
    extras.bestInterim = prepared.options.bestInterim;
    tScenarioOutcome outcome = RunScenario(prepared.values, mode, false, keepRows, log, InterruptPending, extras);
    if (outcome.interrupted)
        throw Rcpp::internal::InterruptedException();
    if (outcome.error)
        throw tError(*outcome.error);
    return outcome;
}

double OrNA(const std::optional<int32_t> &value) { return value ? *value : NA_REAL; }
double NumberOrNA(double value) { return std::isnan(value) ? NA_REAL : value; }

Rcpp::DataFrame Best(const tScenarioOutcome &outcome)
{
    const tPowerReader reader(outcome.rule());
    std::vector<std::string> tests = {"gehan", "logrank"};
    std::vector<const std::optional<tBestRecord> *> bests = {&outcome.bestGehan, &outcome.bestLogRank};
    std::vector<std::optional<int32_t>> firsts = {outcome.firstGehan, outcome.firstLogRank};
    if (outcome.weighted) {
        tests.emplace_back("fh");
        bests.push_back(&outcome.bestFH);
        firsts.push_back(outcome.firstFH);
    }
    Rcpp::NumericVector length, z, deaths, power, first;
    for (size_t k = 0; k < tests.size(); ++k) {
        const std::optional<tBestRecord> &best = *bests[k];
        length.push_back(best ? best->length : NA_REAL);
        z.push_back(best ? best->Z : NA_REAL);
        deaths.push_back(best ? best->deaths : NA_REAL);
        power.push_back(best ? NumberOrNA(reader.Power(best->Z, best->spread)) : NA_REAL);
        first.push_back(OrNA(firsts[k]));
    }
    return Rcpp::DataFrame::create(Rcpp::Named("test") = tests, Rcpp::Named("length") = length,
                                   Rcpp::Named("Z") = z, Rcpp::Named("deaths") = deaths,
                                   Rcpp::Named("power") = power, Rcpp::Named("first_reaching_target") = first,
                                   Rcpp::Named("stringsAsFactors") = false);
}

Rcpp::DataFrame Rows(const tScenarioOutcome &outcome)
{
    const tPowerReader reader(outcome.rule());
    const size_t n = outcome.rows.size();
    Rcpp::NumericVector length(n), deaths(n), W(n), ZW(n), ZLogRank(n), powerW(n), powerLogRank(n), ZFH(n), powerFH(n);
    for (size_t i = 0; i < n; ++i) {
        const tTrialRow &row = outcome.rows[i];
        length[i] = row.length;
        deaths[i] = row.deaths;
        W[i] = row.W;
        ZW[i] = row.ZW;
        ZLogRank[i] = row.ZLogRank;
        powerW[i] = NumberOrNA(reader.Power(row, tTest::Gehan));
        powerLogRank[i] = NumberOrNA(reader.Power(row, tTest::LogRank));
        ZFH[i] = row.ZFH;
        powerFH[i] = NumberOrNA(reader.Power(row, tTest::FlemingHarrington));
    }
    Rcpp::List columns = Rcpp::List::create(Rcpp::Named("length") = length, Rcpp::Named("deaths") = deaths,
                                            Rcpp::Named("W") = W, Rcpp::Named("Z_W") = ZW,
                                            Rcpp::Named("Z_logrank") = ZLogRank, Rcpp::Named("power_W") = powerW,
                                            Rcpp::Named("power_logrank") = powerLogRank);
    if (outcome.weighted) {
        columns["Z_FH"] = ZFH;
        columns["power_FH"] = powerFH;
    }
    // MaxCombo of each row's own trial, when it was formed.
    if (!outcome.comboRows.empty() && outcome.comboRows.size() == n) {
        Rcpp::NumericVector ZCombo(n), powerCombo(n);
        for (size_t i = 0; i < n; ++i) {
            ZCombo[i] = outcome.comboRows[i].Zcombo;
            powerCombo[i] = outcome.comboRows[i].power;
        }
        columns["Z_combo"] = ZCombo;
        columns["power_combo"] = powerCombo;
    }
    return Rcpp::DataFrame(columns);
}

Rcpp::DataFrame Analyses(const tSequentialDesign &design)
{
    const size_t n = design.analyses.size();
    Rcpp::NumericVector length(n), information(n), fraction(n), deaths(n), Z(n), bound(n), nominalP(n), alphaSpent(n),
        reach(n), efficacy(n), cumulative(n), futilityBound(n), futilityStop(n), averageRatio(n), schoenfeld(n);
    for (size_t k = 0; k < n; ++k) {
        const tAnalysis &a = design.analyses[k];
        length[k] = a.length;
        information[k] = a.information;
        fraction[k] = a.informationFraction;
        deaths[k] = a.deaths;
        Z[k] = a.Z;
        bound[k] = a.bound;
        nominalP[k] = a.nominalP;
        alphaSpent[k] = a.alphaSpent;
        reach[k] = a.reach;
        efficacy[k] = a.efficacyStop;
        cumulative[k] = a.cumulativePower;
        futilityBound[k] = NumberOrNA(a.futilityBound);
        futilityStop[k] = NumberOrNA(a.futilityStop);
        averageRatio[k] = NumberOrNA(a.averageHazardRatio);
        schoenfeld[k] = NumberOrNA(a.schoenfeldDeaths);
    }
    // Rcpp makes data frames of at most 20 columns at once: a list first.
    Rcpp::List columns = Rcpp::List::create(
        Rcpp::Named("length") = length, Rcpp::Named("information") = information,
        Rcpp::Named("information_fraction") = fraction, Rcpp::Named("deaths") = deaths, Rcpp::Named("Z") = Z,
        Rcpp::Named("bound") = bound, Rcpp::Named("nominal_p") = nominalP, Rcpp::Named("alpha_spent") = alphaSpent,
        Rcpp::Named("cumulative_power") = cumulative, Rcpp::Named("reach_probability") = reach,
        Rcpp::Named("efficacy_stop_probability") = efficacy, Rcpp::Named("futility_bound") = futilityBound,
        Rcpp::Named("futility_stop_probability") = futilityStop);
    columns["average_hazard_ratio"] = averageRatio;
    columns["schoenfeld_deaths"] = schoenfeld;
    // MaxCombo's own bounds, with its tests.
    if (!std::isnan(design.comboPower)) {
        Rcpp::NumericVector ZCombo(n), comboBound(n), comboP(n), comboPower(n);
        for (size_t k = 0; k < n; ++k) {
            const tAnalysis &a = design.analyses[k];
            ZCombo[k] = a.comboZ;
            comboBound[k] = a.comboBound;
            comboP[k] = a.comboNominalP;
            comboPower[k] = a.comboCumulativePower;
        }
        columns["Z_combo"] = ZCombo;
        columns["combo_bound"] = comboBound;
        columns["combo_nominal_p"] = comboP;
        columns["combo_cumulative_power"] = comboPower;
    }
    return Rcpp::DataFrame(columns);
}

Rcpp::List SequentialSummary(const tSequentialDesign &design)
{
    const tDesignTest &test = design.test;
    std::vector<std::string> looks;
    for (const tLook look : test.looks)
        looks.emplace_back(LookName(look));
    Rcpp::List summary = Rcpp::List::create(
        Rcpp::Named("spending") = design.spending.Name(), Rcpp::Named("sided") = test.sided,
        Rcpp::Named("futility") = test.futility ? Rcpp::wrap(test.futility->Name()) : R_NilValue,
        Rcpp::Named("binding") = test.binding, Rcpp::Named("margin") = test.margin,
        Rcpp::Named("power") = design.power, Rcpp::Named("fixed_power") = design.fixedPower,
        Rcpp::Named("expected_length") = design.expectedLength, Rcpp::Named("expected_deaths") = design.expectedDeaths,
        Rcpp::Named("expected_length_null") = design.expectedLengthNull,
        Rcpp::Named("expected_deaths_null") = design.expectedDeathsNull,
        Rcpp::Named("futility_stop_null") = design.futilityStopNull,
        Rcpp::Named("size_at_margin") = NumberOrNA(design.sizeAtMargin));
    summary["spending_time"] = test.spendOnDeaths ? "deaths" : "information";
    // Bounds chosen per analysis, when chosen.
    if (!test.futilityZ.empty())
        summary["futility_z"] = test.futilityZ;
    if (!looks.empty())
        summary["test_at"] = looks;
    if (!std::isnan(design.comboPower))
        summary["combo_power"] = design.comboPower;
    return summary;
}

Rcpp::CharacterVector Lines(const std::vector<std::string> &lines) { return Rcpp::wrap(lines); }

std::vector<std::string> Arguments(const Rcpp::CharacterVector &arguments)
{
    return Rcpp::as<std::vector<std::string>>(arguments);
}

} // namespace

// [[Rcpp::export(.quarvel_values)]]
Rcpp::List QuarvelValues(Rcpp::CharacterVector arguments)
{
    const tPrepared prepared = Prepare(Arguments(arguments));
    // The values as the design holds them. A pace of recruitment and hazards in
    // plain terms are named only when given, so that a design keeps them.
    std::vector<std::string> names = DesignNames();
    if (!prepared.values.RecruitmentPace().Even())
        names.emplace_back(tRecruitmentPace::kName);
    for (const auto &[name, text] : prepared.values.PlainRisks().Texts())
        if (!text.empty())
            names.emplace_back(name);
    // Numbers are numbers: their shortest text read back is the same double.
    // The pace and plain terms stay texts, as they are written.
    const size_t numbers = DesignNames().size();
    Rcpp::List values(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string text = ValueText(prepared.values, names[i]);
        if (i < numbers)
            values[i] = std::strtod(text.c_str(), nullptr);
        else
            values[i] = text;
    }
    values.attr("names") = names;
    // Caught now, as a run would: an input that makes no scenario.
    SetupOf(prepared.values);
    const std::string combo = prepared.values.WeightSettings().combo;
    return Rcpp::List::create(Rcpp::Named("values") = values, Rcpp::Named("warnings") = Lines(prepared.warnings),
                              Rcpp::Named("notes") = Lines(prepared.notes),
                              Rcpp::Named("combo") = combo.empty() ? R_NilValue : Rcpp::wrap(combo));
}

// [[Rcpp::export(.quarvel_search)]]
Rcpp::List QuarvelSearch(Rcpp::CharacterVector arguments, bool oneTrial)
{
    const tPrepared prepared = Prepare(Arguments(arguments));
    tLines log;
    const tScenarioOutcome outcome = Run(prepared, oneTrial ? tRunMode::OneTrial : tRunMode::Search, true, log);
    Rcpp::List result = Rcpp::List::create(Rcpp::Named("rows") = Rows(outcome), Rcpp::Named("log") = Lines(log.lines));
    if (!oneTrial) {
        result["best"] = Best(outcome);
        result["stopped_early_at"] = OrNA(outcome.stoppedEarlyAt);
        if (outcome.combo) {
            const tComboResult &combo = *outcome.combo;
            const size_t k = combo.tests.size();
            Rcpp::NumericMatrix tests(static_cast<int>(k), 2), correlation(static_cast<int>(k), static_cast<int>(k));
            for (size_t i = 0; i < k; ++i) {
                tests(static_cast<int>(i), 0) = combo.tests[i].rho;
                tests(static_cast<int>(i), 1) = combo.tests[i].gamma;
                for (size_t j = 0; j < k; ++j)
                    correlation(static_cast<int>(i), static_cast<int>(j)) = combo.correlation[i][j];
            }
            Rcpp::colnames(tests) = Rcpp::CharacterVector::create("rho", "gamma");
            result["combo"] = Rcpp::List::create(
                Rcpp::Named("tests") = tests, Rcpp::Named("length") = outcome.maximumTrialLength,
                Rcpp::Named("Z") = combo.Z, Rcpp::Named("correlation") = correlation,
                Rcpp::Named("Z_combo") = combo.Zcombo, Rcpp::Named("critical_value") = combo.criticalValue,
                Rcpp::Named("power") = combo.power);
        }
        if (outcome.averageHazard)
            result["average_hazard"] = Rcpp::List::create(
                Rcpp::Named("length") = outcome.averageHazard->length,
                Rcpp::Named("average_hazard_ratio") = outcome.averageHazard->ratio,
                Rcpp::Named("schoenfeld_deaths") = NumberOrNA(outcome.averageHazard->schoenfeldDeaths));
    }
    if (outcome.sequential) {
        result["analyses"] = Analyses(*outcome.sequential);
        result["design"] = SequentialSummary(*outcome.sequential);
    }
    return result;
}

// [[Rcpp::export(.quarvel_solve)]]
Rcpp::List QuarvelSolve(Rcpp::CharacterVector arguments)
{
    tPrepared prepared = Prepare(Arguments(arguments));
    prepared.options.solve = true;
    tLines log;
    const tScenarioOutcome outcome = Run(prepared, tRunMode::Solve, false, log);
    const tSampleSizeSolution &solution = *outcome.solve;
    const tPowerReader reader(solution.rule);
    std::vector<std::string> tests;
    Rcpp::LogicalVector reachable;
    Rcpp::NumericVector od, nd, length, z, power, deaths, belowOD, belowND, belowZ, belowPower, belowDeaths;
    const auto add = [&](const char *name, tTest test, const tSampleSizeResult &result) {
        tests.emplace_back(name);
        const bool applies = reader.Applies(test);
        const auto value = [&](double v) { return applies ? v : NA_REAL; };
        reachable.push_back(applies ? static_cast<int>(result.reachable) : NA_LOGICAL);
        od.push_back(value(result.at.RandomizedOD));
        nd.push_back(value(result.at.RandomizedND));
        length.push_back(value(result.at.length));
        z.push_back(value(result.at.Z));
        power.push_back(value(result.at.power));
        deaths.push_back(value(result.at.deaths));
        const bool below = applies && result.below;
        belowOD.push_back(below ? result.below->RandomizedOD : NA_REAL);
        belowND.push_back(below ? result.below->RandomizedND : NA_REAL);
        belowZ.push_back(below ? result.below->Z : NA_REAL);
        belowPower.push_back(below ? result.below->power : NA_REAL);
        belowDeaths.push_back(below ? result.below->deaths : NA_REAL);
    };
    add("gehan", tTest::Gehan, solution.gehan);
    add("logrank", tTest::LogRank, solution.logRank);
    if (solution.fh)
        add("fh", tTest::FlemingHarrington, *solution.fh);
    // MaxCombo's answer is a test's row: its Z the largest.
    if (outcome.comboSolve)
        add("combo", tTest::LogRank, *outcome.comboSolve);
    Rcpp::List result = Rcpp::List::create(
        Rcpp::Named("solve") = Rcpp::DataFrame::create(
            Rcpp::Named("test") = tests, Rcpp::Named("reachable") = reachable, Rcpp::Named("RandomizedOD") = od,
            Rcpp::Named("RandomizedND") = nd, Rcpp::Named("length") = length, Rcpp::Named("Z") = z,
            Rcpp::Named("power") = power, Rcpp::Named("deaths") = deaths,
            Rcpp::Named("below_RandomizedOD") = belowOD, Rcpp::Named("below_RandomizedND") = belowND,
            Rcpp::Named("below_Z") = belowZ, Rcpp::Named("below_power") = belowPower,
            Rcpp::Named("below_deaths") = belowDeaths, Rcpp::Named("stringsAsFactors") = false),
        Rcpp::Named("log") = Lines(log.lines));
    if (const auto &s = outcome.sequentialSolve) {
        const auto point = [](const std::optional<tSequentialPoint> &p) {
            return p ? Rcpp::List::create(Rcpp::Named("RandomizedOD") = p->RandomizedOD,
                                          Rcpp::Named("RandomizedND") = p->RandomizedND,
                                          Rcpp::Named("power") = p->power,
                                          Rcpp::Named("expected_length") = p->expectedLength)
                     : Rcpp::List();
        };
        result["sequential"] = Rcpp::List::create(Rcpp::Named("reachable") = s->reachable,
                                                  Rcpp::Named("at") = point(s->at), Rcpp::Named("below") = point(s->below));
    }
    return result;
}

// [[Rcpp::export(.quarvel_two_hypotheses)]]
Rcpp::List QuarvelTwoHypotheses(Rcpp::CharacterVector arguments)
{
    const tPrepared prepared = Prepare(Arguments(arguments));
    const auto outcome = DesignTwoHypotheses(prepared.options, prepared.values, [] { return !InterruptPending(); });
    if (!outcome)
        throw Rcpp::internal::InterruptedException();
    const tTwoHypotheses &result = outcome->result;
    const bool subgroup = outcome->request.kind == tSecondKind::Subgroup;
    const std::array<std::string, 2> kinds = {subgroup ? "all comers" : "end point",
                                              subgroup ? "subgroup" : "second end point"};
    std::vector<std::string> hypothesis, kind;
    Rcpp::NumericVector analysis, length, deaths, information, fraction, Z, bound, boundAfter;
    Rcpp::NumericVector weight(2), level(2), levelAfter(2), passing(2), power(2);
    for (size_t h = 0; h < 2; ++h) {
        const tHypothesisAnalyses &a = result.analyses[h];
        const tHypothesisResult &r = result.graphical.hypotheses[h];
        for (size_t k = 0; k < a.days.size(); ++k) {
            hypothesis.push_back("H" + std::to_string(h + 1));
            analysis.push_back(static_cast<double>(k + 1));
            length.push_back(a.days[k]);
            deaths.push_back(a.deaths[k]);
            information.push_back(a.information[k]);
            fraction.push_back(a.fractions[k]);
            Z.push_back(a.Z[k]);
            bound.push_back(r.boundsBefore[k]);
            boundAfter.push_back(r.boundsAfter[k]);
        }
        kind.push_back(kinds[h]);
        weight[h] = outcome->request.graph.weights[h];
        level[h] = r.levelBefore;
        levelAfter[h] = r.levelAfter;
        passing[h] = outcome->request.graph.pass[h];
        power[h] = r.power;
    }
    Rcpp::List analyses = Rcpp::List::create(
        Rcpp::Named("hypothesis") = hypothesis, Rcpp::Named("analysis") = analysis, Rcpp::Named("length") = length,
        Rcpp::Named("deaths") = deaths, Rcpp::Named("information") = information,
        Rcpp::Named("information_fraction") = fraction, Rcpp::Named("Z") = Z, Rcpp::Named("bound") = bound,
        Rcpp::Named("bound_after_passing") = boundAfter);
    const tGraphicalResult &g = result.graphical;
    Rcpp::List out = Rcpp::List::create(
        Rcpp::Named("hypotheses") = Rcpp::DataFrame::create(
            Rcpp::Named("hypothesis") = std::vector<std::string>{"H1", "H2"}, Rcpp::Named("kind") = kind,
            Rcpp::Named("weight") = weight, Rcpp::Named("level") = level,
            Rcpp::Named("level_after_passing") = levelAfter, Rcpp::Named("pass_to_other") = passing,
            Rcpp::Named("power") = power, Rcpp::Named("stringsAsFactors") = false),
        Rcpp::Named("analyses") = Rcpp::DataFrame(analyses),
        Rcpp::Named("familywise") = Rcpp::List::create(
            Rcpp::Named("at_least_one") = g.atLeastOne, Rcpp::Named("both") = g.both,
            Rcpp::Named("standard_error") = g.standardError, Rcpp::Named("draws") = static_cast<double>(g.draws),
            Rcpp::Named("correlation") = result.correlation,
            Rcpp::Named("correlation_computed") = result.correlationComputed,
            Rcpp::Named("inflation") = g.inflation),
        Rcpp::Named("log") = Lines(TwoHypothesesLines(result, outcome->request)));
    if (const auto &solve = outcome->solve) {
        const auto point = [](const tTwoHypothesesPoint &p) {
            return Rcpp::List::create(Rcpp::Named("RandomizedOD") = p.RandomizedOD,
                                      Rcpp::Named("RandomizedND") = p.RandomizedND,
                                      Rcpp::Named("power") = std::vector<double>{p.power[0], p.power[1]});
        };
        out["sample_size"] = Rcpp::List::create(
            Rcpp::Named("reachable") = solve->reachable,
            Rcpp::Named("targets") = std::vector<double>{outcome->targets[0], outcome->targets[1]},
            Rcpp::Named("at") = point(solve->at),
            Rcpp::Named("below") = solve->below ? Rcpp::wrap(point(*solve->below)) : R_NilValue);
    }
    if (const auto &counts = outcome->simulation) {
        out["simulation"] = Rcpp::List::create(
            Rcpp::Named("trials") = static_cast<double>(counts->trials),
            Rcpp::Named("seed") = static_cast<double>(prepared.options.seed),
            Rcpp::Named("H1") = counts->Share(counts->rejected[0]),
            Rcpp::Named("H2") = counts->Share(counts->rejected[1]),
            Rcpp::Named("both") = counts->Share(counts->both),
            Rcpp::Named("at_least_one") = counts->Share(counts->atLeastOne),
            Rcpp::Named("final_correlation") = counts->FinalCorrelation());
        Rcpp::CharacterVector log = out["log"];
        log.push_back(TwoHypothesesTrialsLine(*counts, result, outcome->request.kind, prepared.options.seed));
        out["log"] = log;
    }
    return out;
}

// [[Rcpp::export(.quarvel_simulate)]]
Rcpp::List QuarvelSimulate(Rcpp::CharacterVector arguments, int threads)
{
    const tPrepared prepared = Prepare(Arguments(arguments));
    const tTrialSetup setup = SetupOf(prepared.values);
    const tPowerSettings power = prepared.values.PowerSettings();
    tDesignSimulation plan = PlanSimulation(setup, prepared.values, prepared.options.seed);
    plan.request.first = 0;
    plan.request.last = prepared.options.simulate;
    const auto counts = SimulateTrials(setup, plan.request, std::max(1, threads),
                                       [](int64_t) { return !InterruptPending(); });
    if (!counts)
        throw Rcpp::internal::InterruptedException();
    const tPowerReader reader(RuleOf(power));
    const std::optional<tWeightedTest> weighted = WeightedOf(prepared.values);
    const tExpectedZ expected = ExpectedZ(setup, weighted, reader);
    const int64_t n = counts->trials;
    std::vector<std::string> tests;
    Rcpp::NumericVector trials, rejections, empirical, low, high, meanZ, sdZ, expectedZ, expectedPower;
    const auto add = [&](const char *name, const tTestCounts &c, const tTestReading &reading) {
        const double z = reading.z;
        // A test with no form under the rule was not tested: no numbers.
        if (std::isnan(z)) {
            tests.emplace_back(name);
            trials.push_back(static_cast<double>(n));
            for (Rcpp::NumericVector *column : {&rejections, &empirical, &low, &high, &meanZ, &sdZ, &expectedZ, &expectedPower})
                column->push_back(NA_REAL);
            return;
        }
        tests.emplace_back(name);
        const auto [lo, hi] = WilsonInterval(c.rejections, n);
        trials.push_back(static_cast<double>(n));
        rejections.push_back(static_cast<double>(c.rejections));
        empirical.push_back(NumberOrNA(EmpiricalPower(c, n, z)));
        low.push_back(lo);
        high.push_back(hi);
        meanZ.push_back(c.MeanZ(n));
        sdZ.push_back(c.SdZ(n));
        expectedZ.push_back(NumberOrNA(z));
        expectedPower.push_back(NumberOrNA(reading.Power(reader)));
    };
    add("gehan", counts->gehan, expected.gehan);
    add("logrank", counts->logRank, expected.logRank);
    if (weighted)
        add("fh", counts->fh, expected.fh);
    // MaxCombo's trials, each by its own correlation, beside the design's.
    if (!plan.request.combo.empty()) {
        const tComboResult combo = MaxComboOf(setup, plan.request.combo, power.alpha, power.sided);
        const auto [lo, hi] = WilsonInterval(counts->combo.rejections, n);
        tests.emplace_back("combo");
        trials.push_back(static_cast<double>(n));
        rejections.push_back(static_cast<double>(counts->combo.rejections));
        empirical.push_back(n > 0 ? static_cast<double>(counts->combo.rejections) / n : 0.0);
        low.push_back(lo);
        high.push_back(hi);
        meanZ.push_back(counts->combo.MeanZ(n));
        sdZ.push_back(counts->combo.SdZ(n));
        expectedZ.push_back(combo.Zcombo);
        expectedPower.push_back(combo.power);
    }
    Rcpp::List result = Rcpp::List::create(
        Rcpp::Named("tests") = Rcpp::DataFrame::create(
            Rcpp::Named("test") = tests, Rcpp::Named("trials") = trials, Rcpp::Named("rejections") = rejections,
            Rcpp::Named("power") = empirical, Rcpp::Named("ci_low") = low, Rcpp::Named("ci_high") = high,
            Rcpp::Named("mean_Z") = meanZ, Rcpp::Named("sd_Z") = sdZ, Rcpp::Named("expected_Z") = expectedZ,
            Rcpp::Named("expected_power") = expectedPower, Rcpp::Named("stringsAsFactors") = false),
        Rcpp::Named("seed") = static_cast<double>(plan.request.seed));
    if (plan.design) {
        Rcpp::NumericVector stops;
        int64_t crossed = 0;
        for (const int64_t s : counts->stops) {
            stops.push_back(n > 0 ? static_cast<double>(s) / n : 0.0);
            crossed += s;
        }
        Rcpp::List sequential = Rcpp::List::create(
            Rcpp::Named("stop_probability") = stops,
            Rcpp::Named("power") = n > 0 ? static_cast<double>(crossed) / n : 0.0,
            Rcpp::Named("expected_power") = plan.design->power);
        // With futility bounds, each analysis's stops of either kind beside
        // the design's own chances (NA at the final analysis).
        if (plan.design->test.futility) {
            Rcpp::NumericVector futility, expectedFutility, expectedEfficacy;
            const auto &analyses = plan.design->analyses;
            for (size_t k = 0; k < analyses.size(); ++k) {
                const bool interim = k + 1 < analyses.size();
                futility.push_back(interim && k < counts->futilityStops.size() && n > 0
                                       ? static_cast<double>(counts->futilityStops[k]) / n
                                       : NA_REAL);
                expectedFutility.push_back(interim ? analyses[k].futilityStop : NA_REAL);
                expectedEfficacy.push_back(analyses[k].efficacyStop);
            }
            sequential["expected_efficacy_stop"] = expectedEfficacy;
            sequential["futility_stop"] = futility;
            sequential["expected_futility_stop"] = expectedFutility;
        }
        result["sequential"] = sequential;
    }
    return result;
}

// Numbers in the shortest text that reads back as the same double, as
// quarvel-batch prints them (NA: "NA"). R's own reading of decimal text is not
// always the nearest double, so values go to the runner, and are compared
// with its output, as this text.
// [[Rcpp::export(.quarvel_number_text)]]
Rcpp::CharacterVector QuarvelNumberText(Rcpp::NumericVector values)
{
    Rcpp::CharacterVector texts(values.size());
    for (R_xlen_t i = 0; i < values.size(); ++i)
        texts[i] = Rcpp::NumericVector::is_na(values[i]) ? std::string("NA") : ShortestText(values[i]);
    return texts;
}

// The seventeen inputs as the program's own table holds them: the name a
// design takes, the window's caption, the meaning in a trial statistician's
// words, whether a whole number, the range and the initial value. The help
// page of the inputs is built from it, so the two cannot drift apart.
// [[Rcpp::export(.quarvel_inputs)]]
Rcpp::DataFrame QuarvelInputs()
{
    Rcpp::CharacterVector name, caption, meaning, kind;
    Rcpp::NumericVector minimum, maximum, initial;
    const tParameterValues start = ScriptedStartValues();
    for (const auto &info : Parameters()) {
        name.push_back(info.storedName);
        caption.push_back(info.caption);
        const std::string_view words = InputMeaning(info.id);
        meaning.push_back(std::string(words));
        kind.push_back(info.kind == tParamKind::Whole ? "whole" : "real");
        minimum.push_back(info.minimum);
        maximum.push_back(info.maximum);
        initial.push_back(start.RealValue(info.id));
    }
    return Rcpp::DataFrame::create(Rcpp::Named("name") = name, Rcpp::Named("caption") = caption,
                                   Rcpp::Named("meaning") = meaning, Rcpp::Named("kind") = kind,
                                   Rcpp::Named("minimum") = minimum, Rcpp::Named("maximum") = maximum,
                                   Rcpp::Named("initial") = initial, Rcpp::Named("stringsAsFactors") = false);
}
