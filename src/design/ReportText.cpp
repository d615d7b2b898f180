// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportText.h"

#include "DesignSimulation.h"

#include <cmath>

#include "DesignRuns.h"
#include "ProtocolParagraph.h"
#include "model/Error.h"
#include "sim/AverageHazardRatio.h"
#include "sim/MaxCombo.h"
#include "sim/RandomTrials.h"
#include "model/NumberText.h"
#include "model/DayText.h"
#include "model/StringFormat.h"

namespace {

// A runner's line with the design's short name put in words.
std::string InWords(std::string line, const tSpending &spending, const tDesignTest &test)
{
    for (const std::string &shortName : {DesignName(spending, test), spending.Name() + " spending"}) {
        const std::string quoted = "(" + shortName + ")";
        if (const size_t at = line.find(quoted); at != std::string::npos)
            return line.replace(at, quoted.size(), "(" + DesignTitle(spending, test) + ")");
    }
    return line;
}

// Each caption with the curve it shapes, as its tab shows them together.
std::string CurveOf(tParam id)
{
    switch (id) {
    case tParam::HazardInitialMagnitude:
    case tParam::HazardInitialSteepness:
    case tParam::HazardInitialLead:
    case tParam::HazardFinalMagnitude:
    case tParam::HazardFinalSteepness:
        return "hazard function: ";
    case tParam::DropInMagnitude:
    case tParam::DropInSteepness:
        return "drop-in hazard: ";
    case tParam::DropOutMagnitude:
    case tParam::DropOutSteepness:
        return "drop-out hazard: ";
    case tParam::LTFUMagnitude:
    case tParam::LTFUSteepness:
        return "loss to follow-up: ";
    default:
        return {};
    }
}

const char *MethodName(tTest test)
{
    return test == tTest::Gehan ? "Gehan-Wilcoxon" : test == tTest::LogRank ? "log-rank" : "weighted log-rank";
}

std::vector<std::pair<std::string, std::string>> Options(const tDesignInputs &inputs)
{
    const tParameterValues &values = inputs.values;
    std::vector<std::pair<std::string, std::string>> options;
    const tPowerSettings power = values.PowerSettings();
    options.emplace_back(power.sided == 1 ? "significance level (one-sided)" : "significance level (two-sided)",
                         StringFormat("%g", power.alpha));
    options.emplace_back("target power", TargetPercent(power.targetPower));
    if (const tRecruitmentPace pace = values.RecruitmentPace(); !pace.Even())
        options.emplace_back("recruitment pace", pace.Words());
    // Given in plain terms, a hazard replaces its curve's inputs above.
    const tPlainRisks plain = values.PlainRisks();
    if (plain.event.Given())
        options.emplace_back("old drug's event risk (replaces its curve)", plain.event.Words());
    if (plain.loss.Given())
        options.emplace_back("loss to follow-up (replaces its curve)", plain.loss.Words());
    const tEffectSettings effect = values.EffectSettings();
    if (effect.delay > 0) {
        options.emplace_back("effect starts after (days)", std::to_string(effect.delay));
        options.emplace_back("relative risk before that", StringFormat("%g", effect.earlyRelativeRisk));
    }
    const tWeightSettings weights = values.WeightSettings();
    if (weights.on)
        options.emplace_back("weighted log-rank test", StringFormat("G(%g, %g)", weights.rho, weights.gamma));
    if (!weights.combo.empty())
        options.emplace_back("MaxCombo tests", weights.combo);
    const tSequentialSettings sequential = values.SequentialSettings();
    if (sequential.HasDesign()) {
        std::string at;
        for (const double value : sequential.interims)
            at += (at.empty() ? "" : ", ") +
                  // A count below 1 is a fraction of the final count.
                  (sequential.byEvents && value < 1.0
                       ? StringFormat("%g (%g of the final count)", value * sequential.finalEvents, value)
                       : StringFormat("%g", value));
        const tSpending spending = SpendingOf(sequential);
        const std::string placed = sequential.byEvents
                                       ? (at.empty() ? std::string() : at + " and ") +
                                             StringFormat("%g deaths (the final analysis)", sequential.finalEvents)
                                       : at + (sequential.byInformation ? " of the final information" : " (days)");
        options.emplace_back(sequential.byEvents ? "analyses at deaths" : "interim analyses",
                             placed + ", " + spending.Title() + " spending" +
                                 (sequential.spendOnDeaths ? " on the fraction of deaths" : ""));
        if (sequential.HasFutility() || !power.DefaultTest())
            options.emplace_back("the sequential design's test",
                                 DesignTitle(spending, TestOf(sequential, power)));
    }
    if (!power.DefaultTest())
        options.emplace_back("test", RuleText(RuleOf(power)));
    return options;
}

std::vector<std::string> SearchLines(const tSearchResult &search, const tPowerSettings &power)
{
    std::vector<std::string> lines;
    const tPowerReader reader(RuleOf(power));
    std::vector<tTest> tests = {tTest::Gehan, tTest::LogRank};
    if (search.weighted)
        tests.push_back(tTest::FlemingHarrington);
    for (const tTest test : tests) {
        if (!reader.Applies(test)) {
            lines.push_back(StringFormat("%s: no non-inferiority form; it gives no power against a margin.",
                                         MethodName(test)));
            continue;
        }
        const tLengthReading reading = ReadLengths(search.rows, test, RuleOf(power), power.targetPower);
        const std::optional<tTrialRow> &best = reading.best();
        const std::optional<int32_t> &first = reading.firstReaching();
        if (!best) {
            lines.push_back(StringFormat("%s: no trial length gave a positive Z.", MethodName(test)));
            continue;
        }
        const double deaths = test == tTest::LogRank ? best->logRankDeaths : best->deaths;
        std::string line = StringFormat("%s: best at day %d, Z %.3f, %.0f deaths, power %s; ", MethodName(test),
                                        best->length, reader.Z(*best, test), deaths,
                                        PowerPercent(reader.Power(*best, test), power.targetPower).c_str());
        line += first ? StringFormat("the target power of %s is first reached on day %d.",
                                     TargetPercent(power.targetPower).c_str(), *first)
                      : StringFormat("no trial length up to %d days reaches the target power of %s.",
                                     search.maximumLength, TargetPercent(power.targetPower).c_str());
        lines.push_back(line);
    }
    return lines;
}

// The answer table's last two cells: the smallest arms reaching the target
// with their power, and the power of one subject fewer.
template <typename tPoint>
std::vector<std::string> ArmsCells(const tSmallestArms<tPoint> *answer, double target)
{
    if (!answer)
        return {"not sought", ""};
    if (!answer->reachable)
        return {StringFormat("not reached up to %d + %d", answer->at.RandomizedOD, answer->at.RandomizedND), ""};
    return {StringFormat("%d + %d: %s", answer->at.RandomizedOD, answer->at.RandomizedND,
                         PowerPercent(answer->at.power, target).c_str()),
            answer->below ? PowerPercent(answer->below->power, target) : "none smaller"};
}

std::vector<std::vector<std::string>> AnswerTable(const tDesignState &state, const tSearchResult &search)
{
    const tDesignInputs &inputs = state.inputs();
    const tPowerSettings power = inputs.values.PowerSettings();
    const int32_t od = inputs.values.WholeValue(tParam::RandomizedOD), nd = inputs.values.WholeValue(tParam::RandomizedND);
    const tTrialRow &last = search.rows.back();
    const tSampleSizeSolution *solution = state.Current(tResultKind::SampleSize, state.sampleSize);
    std::vector<std::vector<std::string>> table = {
        {"test", "subjects, old + new", "deaths",
         StringFormat("power on day %d, %s", search.maximumLength, RuleText(RuleOf(power)).c_str()),
         "arms for " + TargetPercent(power.targetPower), "one fewer"}};
    const tPowerReader reader(RuleOf(power));
    const auto row = [&](const std::string &name, tTest test, const tSampleSizeResult *answer) {
        std::vector<std::string> cells = {name, StringFormat("%d + %d = %d", od, nd, od + nd),
                                          StringFormat("%.0f", last.deaths)};
        if (!reader.Applies(test)) {
            cells.insert(cells.end(), {"no non-inferiority form", "", ""});
            table.push_back(cells);
            return;
        }
        cells.push_back(PowerPercent(reader.Power(last, test), power.targetPower));
        for (std::string &cell : ArmsCells(answer, power.targetPower))
            cells.push_back(std::move(cell));
        table.push_back(cells);
    };
    row("Gehan-Wilcoxon", tTest::Gehan, solution ? &solution->gehan : nullptr);
    row("log-rank", tTest::LogRank, solution ? &solution->logRank : nullptr);
    if (search.weighted)
        row(StringFormat("weighted log-rank G(%g, %g)", search.weighted->rho, search.weighted->gamma),
            tTest::FlemingHarrington, solution && solution->fh ? &*solution->fh : nullptr);
    // With interims, the group-sequential design: its power, the deaths at
    // its last analysis and those it expects, and its own smallest arms.
    const tInterimResult *interim = state.Current(tResultKind::InterimDesign, state.interim);
    if (interim && inputs.values.SequentialSettings().HasDesign()) {
        const tSequentialDesign &design = interim->design;
        std::vector<std::string> cells = {
            StringFormat("group-sequential log-rank, %zu analyses", design.analyses.size()),
            StringFormat("%d + %d = %d", od, nd, od + nd),
            StringFormat("%.0f, %.0f expected", design.analyses.back().deaths, design.expectedDeaths),
            PowerPercent(design.power, power.targetPower)};
        for (std::string &cell : ArmsCells(state.Current(tResultKind::SequentialSampleSize, state.sequentialSampleSize),
                                           power.targetPower))
            cells.push_back(std::move(cell));
        table.push_back(cells);
    }
    return table;
}

std::vector<std::vector<std::string>> AnalysesTable(const tSequentialDesign &design)
{
    const bool futility = design.test.HasFutility();
    // Short headers: the table has up to ten columns on a page's width.
    std::vector<std::vector<std::string>> table = {
        {"", "day", "information", "deaths", "Z", "bound", "nominal p", "P(efficacy stop)"}};
    if (futility)
        table[0].insert(table[0].end(), {"futility bound", "P(futility stop)"});
    // Under a hazard ratio that changes: its average by each analysis, with
    // the deaths a proportional-hazards design with it would need.
    const bool average = !std::isnan(design.analyses.front().averageHazardRatio);
    if (average)
        table[0].push_back("average HR (Schoenfeld deaths)");
    const bool months = MonthsAreNatural(design.analyses.back().length);
    for (size_t k = 0; k < design.analyses.size(); ++k) {
        const tAnalysis &a = design.analyses[k];
        std::vector<std::string> row = {k + 1 == design.analyses.size() ? "final" : std::to_string(k + 1),
                                        DayNumberText(a.length, months),
                                        StringFormat("%.3f", a.informationFraction),
                                        StringFormat("%.0f", a.deaths),
                                        StringFormat("%.3f", a.Z),
                                        std::isnan(a.bound) ? "none" : StringFormat("%.3f", a.bound),
                                        std::isnan(a.nominalP) ? "" : StringFormat("%.4f", a.nominalP),
                                        StringFormat("%.4f", a.efficacyStop)};
        if (futility) {
            row.push_back(std::isnan(a.futilityBound) ? "" : StringFormat("%.3f", a.futilityBound));
            row.push_back(std::isnan(a.futilityStop) ? "" : StringFormat("%.4f", a.futilityStop));
        }
        if (average)
            row.push_back(StringFormat("%.3f", a.averageHazardRatio) +
                          (std::isnan(a.schoenfeldDeaths) ? "" : StringFormat(" (%.0f)", a.schoenfeldDeaths)));
        table.push_back(row);
    }
    return table;
}

} // namespace

tReportText ReportTextOf(const tDesignState &state)
{
    const tSearchResult *search = state.Current(tResultKind::Search, state.search);
    if (!search || search->rows.empty())
        throw tError("a report needs a whole search of these inputs");
    const tDesignInputs &inputs = state.inputs();
    const tPowerSettings power = inputs.values.PowerSettings();
    tReportText text;
    for (const auto &info : Parameters())
        text.inputs.emplace_back(CurveOf(info.id) + info.caption,
                                 info.kind == tParamKind::Whole ? std::to_string(inputs.values.WholeValue(info.id))
                                                                : FormatGeneral(inputs.values.RealValue(info.id), "."));
    text.options = Options(inputs);
    text.search = SearchLines(*search, power);
    // MaxCombo of the fixed design at the maximum length, at the level now.
    if (const std::vector<tWeightedTest> combo = ComboOf(inputs.values); !combo.empty() && power.margin == 1.0)
        text.search.push_back(ComboLine(MaxComboOf(tTrialSetup::From(ScenarioOf(inputs)), combo, power.alpha, power.sided),
                                        power.alpha, power.sided));
    // A fixed design under a changing hazard ratio: its average at the end.
    if (const tTrialSetup setup = tTrialSetup::From(ScenarioOf(inputs)); HazardRatioChanges(setup)) {
        const tTrialRow &last = search->rows.back();
        const double ratio = AverageHazardRatios(setup, {last.length}).front();
        const double share = static_cast<double>(setup.RandomizedND) / (setup.RandomizedND + setup.RandomizedOD);
        text.search.push_back(AverageHazardRatioLine(
            last.length, last.deaths, ratio,
            SchoenfeldDeaths(ratio, power.alpha, power.sided, power.targetPower, share, power.margin), power.targetPower));
    }
    if (const tSampleSizeSolution *solution = state.Current(tResultKind::SampleSize, state.sampleSize)) {
        text.sampleSize = SampleSizeLines(*solution, power.targetPower);
    }
    const tSequentialSettings sequential = inputs.values.SequentialSettings();
    // Current: of these inputs, so its line tells them.
    const tSpending spending = SpendingOf(sequential);
    const tDesignTest test = TestOf(sequential, power);
    if (state.Current(tResultKind::SequentialSampleSize, state.sequentialSampleSize) && sequential.HasDesign())
        text.sampleSize.push_back(InWords(SolveLineOf(*state.sequentialSampleSize), spending, test));
    if (const tInterimResult *interim = state.Current(tResultKind::InterimDesign, state.interim);
        interim && sequential.HasDesign()) {
        // The analyses are the table's; the lines add the design's summary.
        for (const std::string &line : SequentialLogLines(interim->design))
            if (line.rfind("interim analysis ", 0) != 0 && line.rfind("final analysis ", 0) != 0)
                text.interim.push_back(InWords(line, spending, test));
        text.analyses = AnalysesTable(interim->design);
    }
    // The best day for one interim, told only of a design with one.
    if (const tBestInterim *best = state.Current(tResultKind::BestInterim, state.bestInterim);
        best && sequential.interims.size() == 1 && !sequential.byEvents)
        text.interim.push_back(BestInterimLine(*best, power.targetPower));
    if (const tSimulationResult *simulation = state.Current(tResultKind::Simulation, state.simulation)) {
        const tSimulationCounts *counts = &simulation->counts;
        const tTrialRow &last = search->rows.back();
        const tPowerReader reader(RuleOf(power));
        const auto line = [&](tTest test, const tTestCounts &tested) {
            text.simulation.push_back(SimulationTestLine(test, tested, counts->trials, reader.Z(last, test), reader,
                                                             reader.Spread(last, test)));
        };
        line(tTest::Gehan, counts->gehan);
        line(tTest::LogRank, counts->logRank);
        if (counts->weighted && search->weighted)
            line(tTest::FlemingHarrington, counts->fh);
        // MaxCombo's random trials: a fixed design's, without a margin.
        if (const std::vector<tWeightedTest> combo = ComboOf(inputs.values);
            !combo.empty() && !simulation->design && power.margin == 1.0)
            text.simulation.push_back(ComboSimulationLine(
                counts->combo, counts->trials,
                MaxComboOf(tTrialSetup::From(ScenarioOf(inputs)), combo, power.alpha, power.sided)));
        if (simulation->design)
            for (const std::string &each : SequentialSimulationLines(*simulation->design, *counts))
                text.simulation.push_back(each);
    }
    text.paragraph = ProtocolParagraph(state, *search);
    text.answer = AnswerTable(state, *search);
    return text;
}
