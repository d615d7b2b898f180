// SPDX-License-Identifier: GPL-3.0-or-later
#include "Output.h"

#include "BatchOptions.h"
#include "design/DesignDescription.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Int(int64_t value) { return std::to_string(value); }

std::string JsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A small writer of one JSON object, keys in the order given.
class tJsonObject {
public:
    // text_ starts as "{", so a length above 1 means a member is already written and a comma is
    // needed. The value is inserted verbatim, so the caller must pass valid JSON.
    tJsonObject &Raw(const std::string &key, const std::string &json)
    {
        text_ += (text_.size() > 1 ? "," : "") + JsonString(key) + ":" + json;
        return *this;
    }
    tJsonObject &Number(const std::string &key, double value) { return Raw(key, NumberText(value)); }
    tJsonObject &Integer(const std::string &key, int64_t value) { return Raw(key, Int(value)); }
    // Close does not change the object, so the text can be read again.
    std::string Close() const { return text_ + "}"; }

private:
    std::string text_ = "{";
};

// The value is written through Int, so this serves integer optionals only.
template <typename T> std::string JsonOrNull(const std::optional<T> &value) { return value ? Int(*value) : "null"; }
// NaN, a quantity the design does not have, as null.
std::string NumberOrNull(double value) { return std::isnan(value) ? "null" : NumberText(value); }

std::string ScenarioJson(const tParameterValues &values)
{
    tJsonObject object;
    // Every parameter is written, each whole one as an integer and the rest as numbers. A
    // non-finite real becomes null through NumberText.
    for (const auto &info : Parameters()) {
        if (info.kind == tParamKind::Whole)
            object.Integer(info.storedName, values.WholeValue(info.id));
        else
            object.Number(info.storedName, values.RealValue(info.id));
    }
    // A delayed effect is named only when there is one, a pace of
    // recruitment only when entry is not even.
    if (const tEffectSettings effect = values.EffectSettings(); effect.delay > 0)
        object.Integer(tEffectSettings::kDelayName, effect.delay).Number(tEffectSettings::kEarlyName, effect.earlyRelativeRisk);
    if (const tRecruitmentPace pace = values.RecruitmentPace(); !pace.Even())
        object.Raw(tRecruitmentPace::kName, JsonString(pace.Text()));
    // Hazards given in plain terms, as they read back, only when given.
    for (const auto &[name, text] : values.PlainRisks().Texts())
        if (!text.empty())
            object.Raw(name, JsonString(text));
    return object.Close();
}

// MaxCombo of the i-th row's trial, when it was formed.
const tComboRow *ComboRowAt(const tScenarioOutcome &outcome, size_t i)
{
    // Rows and combo rows are paired by position and must agree on length. A combo list that is
    // shorter or does not line up gives null combo values, not another trial's.
    return i < outcome.comboRows.size() && outcome.comboRows[i].length == outcome.rows[i].length
               ? &outcome.comboRows[i]
               : nullptr;
}

// A row's Zs are the search's (Gehan's |W| / SD); its powers are read by the
// rule, null for a test with no form under it.
std::string RowJson(const tTrialRow &row, const tPowerReader &reader, bool weighted, const tComboRow *combo)
{
    tJsonObject object;
    object.Integer("length", row.length)
        .Number("deaths", row.deaths)
        .Number("W", row.W)
        .Number("Z_W", row.ZW)
        .Number("Z_logrank", row.ZLogRank)
        .Number("power_W", reader.Power(row, tTest::Gehan))
        .Number("power_logrank", reader.Power(row, tTest::LogRank));
    if (weighted)
        object.Number("Z_FH", row.ZFH).Number("power_FH", reader.Power(row, tTest::FlemingHarrington));
    if (combo)
        object.Number("Z_combo", combo->Zcombo).Number("power_combo", combo->power);
    return object.Close();
}

// The best record's Z is the rule's statistic.
std::string BestJson(const std::optional<tBestRecord> &best, const tPowerReader &reader)
{
    // Power comes from the record's Z and spread through the reader's rule.
    if (!best)
        return "null";
    return tJsonObject()
        .Integer("length", best->length)
        .Number("Z", best->Z)
        .Number("deaths", best->deaths)
        .Number("power", reader.Power(best->Z, best->spread))
        .Close();
}

// The rule's sides and margin beside alpha, only when not the default: a
// two-sided run's output stays as it was.
void AddRule(tJsonObject &object, const tPowerRule &rule)
{
    // The pair is written when the rule is one-sided or non-inferiority; a two-sided superiority
    // run gets neither key.
    if (rule.sided != 2 || rule.NonInferiority())
        object.Integer("sided", rule.sided).Number("margin", rule.margin);
}

tJsonObject &AddDesign(tJsonObject &object, const tDesignPoint &point)
{
    return object.Integer("RandomizedOD", point.RandomizedOD)
        .Integer("RandomizedND", point.RandomizedND)
        .Integer("length", point.length)
        .Number("Z", point.Z)
        .Number("power", point.power)
        .Number("deaths", point.deaths);
}

// Whether a label is a number as JSON writes one: -?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?.
bool IsJsonNumber(const std::string &text)
{
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    // A leading zero takes no further digits, so "01" is refused as JSON refuses it.
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

void AddPlace(tJsonObject &object, const tGridPlace *place)
{
    // A null place is a single run, which gets neither index nor varied.
    if (!place)
        return;
    object.Integer("index", static_cast<int64_t>(place->index));
    tJsonObject varied;
    // The label: the shortest text of the value used; a number as a number,
    // any other (a share "0.3@730.5", a median list) as a string.
    for (const auto &[name, value] : place->varied)
        varied.Raw(name, IsJsonNumber(value) ? value : JsonString(value));
    object.Raw("varied", varied.Close());
}

std::string ErrorJson(const tScenarioOutcome &outcome) { return outcome.error ? JsonString(*outcome.error) : "null"; }

std::string CsvText(const std::string &text)
{
    // Quoting is added only when the text holds a comma, quote, CR or LF, and quotes inside are
    // doubled. For example, a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string DesignCsv(const std::optional<tDesignPoint> &point)
{
    // Five commas give the six empty fields of an absent design point, so the columns keep their
    // places.
    if (!point)
        return ",,,,,";
    return Int(point->RandomizedOD) + "," + Int(point->RandomizedND) + "," + Int(point->length) + "," +
           NumberText(point->Z) + "," + NumberText(point->power) + "," + NumberText(point->deaths);
}

std::string SolveCsv(const std::optional<tSampleSizeSolution> &solve, tTest test)
{
    // Twelve commas are the thirteen empty fields of reachable plus two design points. They are
    // used when nothing was solved or the test has no form under the rule.
    if (!solve || !tPowerReader(solve->rule).Applies(test))
        return std::string(12, ',');
    // Any test other than Gehan reads the log-rank answer; the callers here ask only for these
    // two.
    const tSampleSizeResult &result = test == tTest::Gehan ? solve->gehan : solve->logRank;
    return std::string(result.reachable ? "true" : "false") + "," + DesignCsv(result.at) + "," +
           DesignCsv(result.below);
}

// A non-finite value is an empty CSV field, where JSON gets null.
std::string CsvNumber(double value) { return std::isfinite(value) ? NumberText(value) : std::string(); }

std::string BestCsv(const std::optional<tBestRecord> &best, const std::optional<int32_t> &first,
                    const tPowerReader &reader)
{
    // Five fields in all: an absent best record leaves four empty, but the first length to reach
    // the target is still written.
    if (!best)
        return ",,,," + (first ? Int(*first) : std::string());
    return Int(best->length) + "," + CsvNumber(best->Z) + "," + CsvNumber(best->deaths) + "," +
           CsvNumber(reader.Power(best->Z, best->spread)) + "," + (first ? Int(*first) : std::string());
}

std::string SequentialJson(const tSequentialDesign &design)
{
    std::string analyses = "[";
    for (size_t k = 0; k < design.analyses.size(); ++k) {
        const tAnalysis &a = design.analyses[k];
        tJsonObject row;
        // Each analysis is written with the same leading keys, in the order SequentialCsv uses.
        // Futility values that are NaN become null.
        row.Integer("length", a.length)
                                         .Number("information", a.information)
                                         .Number("information_fraction", a.informationFraction)
                                         .Number("deaths", a.deaths)
                                         .Number("Z", a.Z)
                                         .Number("bound", a.bound)
                                         .Number("nominal_p", a.nominalP)
                                         .Number("alpha_spent", a.alphaSpent)
                                         .Number("stop_probability", a.stopProbability)
                                         .Number("cumulative_power", a.cumulativePower)
                                         .Number("reach_probability", a.reach)
                                         .Number("efficacy_stop_probability", a.efficacyStop)
                                         .Raw("futility_bound", NumberOrNull(a.futilityBound))
                                         .Raw("futility_stop_probability", NumberOrNull(a.futilityStop));
        // The deaths fraction appears only in designs whose bounds spend on deaths.
        if (design.test.spendOnDeaths)
            row.Number("deaths_fraction", a.spendingTime);
        // Only where the hazard ratio changes: proportional-hazards
        // designs' files stay as they were.
        if (!std::isnan(a.averageHazardRatio))
            row.Number("average_hazard_ratio", a.averageHazardRatio)
                .Raw("schoenfeld_deaths", NumberOrNull(a.schoenfeldDeaths));
        // comboPower is NaN when the design has no MaxCombo, so the combo keys are left out.
        if (!std::isnan(design.comboPower))
            row.Number("Z_combo", a.comboZ)
                .Number("combo_bound", a.comboBound)
                .Number("combo_nominal_p", a.comboNominalP)
                .Number("combo_cumulative_power", a.comboCumulativePower);
        analyses += (k ? "," : "") + row.Close();
    }
    const tDesignTest &test = design.test;
    tJsonObject object;
    object.Raw("spending", JsonString(design.spending.Name()));
    // Only where the bounds spend on deaths: other designs' files read as
    // they always did, and say information by saying nothing.
    if (test.spendOnDeaths)
        object.Raw("spending_time", JsonString("deaths"));
    // An absent futility spending is null, while fixed bounds appear under futility_z below.
    object.Integer("sided", test.sided)
        .Raw("futility", test.futility ? JsonString(test.futility->Name()) : "null")
        .Raw("binding", test.binding ? "true" : "false")
        .Number("margin", test.margin)
        .Raw("analyses", analyses + "]")
        .Number("power", design.power)
        .Number("fixed_power", design.fixedPower)
        .Number("expected_length", design.expectedLength)
        .Number("expected_deaths", design.expectedDeaths)
        .Number("expected_length_null", design.expectedLengthNull)
        .Number("expected_deaths_null", design.expectedDeathsNull)
        .Number("futility_stop_null", design.futilityStopNull);
    // Against a margin: the chance to conclude non-inferiority at the margin.
    if (test.margin != 1.0)
        object.Number("size_at_margin", design.sizeAtMargin);
    if (!std::isnan(design.comboPower))
        object.Number("combo_power", design.comboPower);
    // Bounds chosen per analysis, only when chosen.
    if (!test.futilityZ.empty()) {
        std::string bounds = "[";
        for (size_t k = 0; k < test.futilityZ.size(); ++k)
            bounds += (k ? "," : "") + NumberText(test.futilityZ[k]);
        object.Raw("futility_z", bounds + "]");
    }
    if (!test.looks.empty()) {
        std::string looks = "[";
        for (size_t k = 0; k < test.looks.size(); ++k)
            looks += (k ? "," : "") + JsonString(LookName(test.looks[k]));
        object.Raw("test_at", looks + "]");
    }
    return object.Close();
}

tJsonObject &AddDesign(tJsonObject &object, const tSequentialPoint &point)
{
    return object.Integer("RandomizedOD", point.RandomizedOD)
        .Integer("RandomizedND", point.RandomizedND)
        .Number("power", point.power)
        .Number("expected_length", point.expectedLength);
}

tJsonObject &AddDesign(tJsonObject &object, const tTimingPoint &point)
{
    object.Integer("length", point.length)
        .Integer("RecruitmentPeriod", point.RecruitmentPeriod)
        .Integer("RandomizedOD", point.RandomizedOD)
        .Integer("RandomizedND", point.RandomizedND)
        .Number("power", point.power)
        .Number("deaths", point.deaths);
    // A sequential design's deaths at each analysis, the final one last.
    if (!point.analysisDeaths.empty()) {
        std::string counts;
        for (const double deaths : point.analysisDeaths)
            counts += (counts.empty() ? "[" : ",") + NumberText(deaths);
        object.Raw("analysis_deaths", counts + "]");
    }
    return object;
}

// The fixed and the sequential sample-size answers and the timings share one
// shape; only what a design point reports differs.
template <typename tPoint>
std::string SolveJson(const tSmallestArms<tPoint> &solve)
{
    tJsonObject object;
    object.Raw("reachable", solve.reachable ? "true" : "false");
    AddDesign(object, solve.at);
    tJsonObject below;
    object.Raw("below", solve.below ? AddDesign(below, *solve.below).Close() : "null");
    return object.Close();
}

} // namespace

namespace {
std::string CsvOrEmpty(double value) { return std::isnan(value) ? std::string() : CsvNumber(value); }
} // namespace

std::string SequentialCsv(const tSequentialDesign &design)
{
    // Whether the average hazard columns appear is read from the first analysis only. This keeps
    // header and rows with the same columns.
    const bool average = !design.analyses.empty() && !std::isnan(design.analyses.front().averageHazardRatio);
    std::string out = "length,information,information_fraction,deaths,Z,bound,nominal_p,alpha_spent,stop_probability,"
                      "cumulative_power,reach_probability,efficacy_stop_probability,futility_bound,"
                      "futility_stop_probability";
    const bool combo = !std::isnan(design.comboPower);
    out += average ? ",average_hazard_ratio,schoenfeld_deaths" : "";
    out += combo ? ",Z_combo,combo_bound,combo_nominal_p,combo_cumulative_power\n" : "\n";
    for (const tAnalysis &a : design.analyses) {
        out += Int(a.length) + "," + CsvNumber(a.information) + "," + CsvNumber(a.informationFraction) + "," +
               CsvNumber(a.deaths) + "," + CsvNumber(a.Z) + "," + CsvNumber(a.bound) + "," + CsvNumber(a.nominalP) +
               "," + CsvNumber(a.alphaSpent) + "," + CsvNumber(a.stopProbability) + "," +
               CsvNumber(a.cumulativePower) + "," + CsvNumber(a.reach) + "," + CsvNumber(a.efficacyStop) + "," +
               CsvOrEmpty(a.futilityBound) + "," + CsvOrEmpty(a.futilityStop);
        if (average)
            out += "," + CsvOrEmpty(a.averageHazardRatio) + "," + CsvOrEmpty(a.schoenfeldDeaths);
        if (combo)
            out += "," + CsvNumber(a.comboZ) + "," + CsvNumber(a.comboBound) + "," + CsvNumber(a.comboNominalP) + "," +
                   CsvNumber(a.comboCumulativePower);
        out += "\n";
    }
    return out;
}

std::string BestInterimCsv(const std::optional<tBestInterim> &best)
{
    std::string out = "length,power,expected_length\n";
    // The header is always written. A design that keeps the target gets a full row; one that does
    // not gets only its power, between empty fields; no result gives the header alone.
    if (best && best->keepsTarget)
        out += Int(best->length) + "," + CsvNumber(best->power) + "," + CsvNumber(best->expectedLength) + "\n";
    else if (best)
        out += "," + CsvNumber(best->power) + ",\n";
    return out;
}

// Infinities and NaN become JSON's null; CSV callers go through CsvNumber instead.
std::string NumberText(double value) { return std::isfinite(value) ? ShortestText(value) : "null"; }

std::string CsvRowsHeader(bool weighted, bool combo)
{
    // The columns match CsvRows when given the same flags.
    return std::string("length,deaths,W,Z_W,Z_logrank,power_W,power_logrank") + (weighted ? ",Z_FH,power_FH" : "") +
           (combo ? ",Z_combo,power_combo" : "") + "\n";
}

std::string CsvRows(const tScenarioOutcome &outcome, bool weighted)
{
    // Combo columns follow the values' combo setting. A row without a matching combo row still
    // gets two empty fields, so every line has as many fields as the header.
    const bool combo = !ComboOf(outcome.values).empty();
    std::string out;
    const tPowerReader reader(outcome.rule());
    for (const tTrialRow &row : outcome.rows) {
        out += Int(row.length) + "," + CsvNumber(row.deaths) + "," + CsvNumber(row.W) + "," + CsvNumber(row.ZW) + "," +
               CsvNumber(row.ZLogRank) + "," + CsvNumber(reader.Power(row, tTest::Gehan)) + "," +
               CsvNumber(reader.Power(row, tTest::LogRank));
        if (weighted)
            out += "," + CsvNumber(row.ZFH) + "," + CsvNumber(reader.Power(row, tTest::FlemingHarrington));
        if (combo) {
            // The row's index comes from its position in outcome.rows.
            const tComboRow *at = ComboRowAt(outcome, static_cast<size_t>(&row - outcome.rows.data()));
            out += at ? "," + CsvNumber(at->Zcombo) + "," + CsvNumber(at->power) : std::string(",,");
        }
        out += "\n";
    }
    return out;
}

std::string CsvSolveHeader()
{
    return "test,reachable,RandomizedOD,RandomizedND,length,Z,power,deaths,"
           "below_RandomizedOD,below_RandomizedND,below_length,below_Z,below_power,below_deaths\n";
}

std::string CsvSolveRows(const tScenarioOutcome &outcome)
{
    // The rows belong under CsvSolveHeader's fourteen columns, with the test name first.
    if (!outcome.solve)
        return {};
    std::string rows = "gehan," + SolveCsv(outcome.solve, tTest::Gehan) + "\nlogrank," +
                       SolveCsv(outcome.solve, tTest::LogRank) + "\n";
    if (const auto &s = outcome.sequentialSolve) {
        const auto point = [](const std::optional<tSequentialPoint> &p) {
            // A sequential point has no length, Z or deaths, so it gives OD, ND, two empty fields,
            // power and an empty field. That is the six fields of DesignCsv.
            return p ? Int(p->RandomizedOD) + "," + Int(p->RandomizedND) + ",,," + CsvNumber(p->power) + ","
                     : std::string(",,,,,");
        };
        rows += std::string("sequential,") + (s->reachable ? "true" : "false") + "," + point(s->at) + "," +
                point(s->below) + "\n";
    }
    if (const auto &c = outcome.comboSolve)
        rows += std::string("combo,") + (c->reachable ? "true" : "false") + "," + DesignCsv(c->at) + "," +
                DesignCsv(c->below) + "\n";
    return rows;
}

std::string JsonOutcome(const tScenarioOutcome &outcome, bool withRows, const tGridPlace *place)
{
    tJsonObject object;
    // In a grid, index and varied come first, then the scenario and the rest.
    AddPlace(object, place);
    object.Raw("scenario", ScenarioJson(outcome.values))
        .Number("alpha", outcome.alpha())
        .Number("target_power", outcome.target());
    AddRule(object, outcome.rule());
    const tPowerReader reader(outcome.rule());
    if (withRows) {
        std::string rows = "[";
        for (size_t i = 0; i < outcome.rows.size(); ++i)
            rows += (i ? "," : "") + RowJson(outcome.rows[i], reader, outcome.weighted, ComboRowAt(outcome, i));
        object.Raw("rows", rows + "]");
    }
    tJsonObject best, first;
    best.Raw("gehan", BestJson(outcome.bestGehan, reader)).Raw("logrank", BestJson(outcome.bestLogRank, reader));
    first.Raw("gehan", JsonOrNull(outcome.firstGehan)).Raw("logrank", JsonOrNull(outcome.firstLogRank));
    // The fh entries appear only for a weighted run, so an unweighted run's best and first hold
    // just gehan and logrank.
    if (outcome.weighted) {
        best.Raw("fh", BestJson(outcome.bestFH, reader));
        first.Raw("fh", JsonOrNull(outcome.firstFH));
    }
    object.Raw("best", best.Close())
        .Raw("first_reaching_target", first.Close())
        .Raw("stopped_early_at", JsonOrNull(outcome.stoppedEarlyAt))
        .Raw("error", ErrorJson(outcome));
    // A grid's element says what a planner reads of its row; a single run's
    // object stays as it was.
    if (place)
        object.Integer("maximum_trial_length", outcome.maximumTrialLength)
            .Raw("unnecessary_events", tJsonObject()
                                           .Raw("gehan", JsonOrNull(UnnecessaryEvents(outcome, outcome.bestGehan)))
                                           .Raw("logrank", JsonOrNull(UnnecessaryEvents(outcome, outcome.bestLogRank)))
                                           .Close())
            .Raw("failed_at_length", JsonOrNull(outcome.failedAt));
    if (outcome.combo) {
        const tComboResult &combo = *outcome.combo;
        std::string tests = "[", zs = "[", correlation = "[";
        // Each test is written as a [rho, gamma] pair. The correlation is written row by row as a
        // square matrix, with as many rows and columns as there are tests.
        for (size_t i = 0; i < combo.tests.size(); ++i) {
            tests += (i ? ",[" : "[") + NumberText(combo.tests[i].rho) + "," + NumberText(combo.tests[i].gamma) + "]";
            zs += (i ? "," : "") + NumberText(combo.Z[i]);
            correlation += i ? ",[" : "[";
            for (size_t j = 0; j < combo.tests.size(); ++j)
                correlation += (j ? "," : "") + NumberText(combo.correlation[i][j]);
            correlation += "]";
        }
        object.Raw("combo", tJsonObject()
                                .Raw("tests", tests + "]")
                                .Integer("length", outcome.maximumTrialLength)
                                .Raw("Z", zs + "]")
                                .Raw("correlation", correlation + "]")
                                .Number("Z_combo", combo.Zcombo)
                                .Number("critical_value", combo.criticalValue)
                                .Number("power", combo.power)
                                .Close());
    }
    if (outcome.averageHazard)
        object.Number("average_hazard_ratio", outcome.averageHazard->ratio)
            .Raw("schoenfeld_deaths", NumberOrNull(outcome.averageHazard->schoenfeldDeaths));
    if (outcome.sequential)
        object.Raw("sequential", SequentialJson(*outcome.sequential));
    if (outcome.bestInterim)
        object.Raw("best_interim",
                   outcome.bestInterim->keepsTarget
                       ? tJsonObject()
                             .Integer("length", outcome.bestInterim->length)
                             .Number("power", outcome.bestInterim->power)
                             .Number("expected_length", outcome.bestInterim->expectedLength)
                             .Close()
                       : tJsonObject()
                             .Raw("length", "null")
                             .Number("power", outcome.bestInterim->power)
                             .Raw("expected_length", "null")
                             .Close());
    return object.Close();
}

namespace {

const char *TimingName(tSolveKind kind)
{
    // Every kind other than Length and Recruitment is named events.
    return kind == tSolveKind::Length ? "length" : kind == tSolveKind::Recruitment ? "recruitment" : "events";
}

std::string TimingCsv(const tTimingPoint &p)
{
    return Int(p.length) + "," + Int(p.RecruitmentPeriod) + "," + Int(p.RandomizedOD) + "," + Int(p.RandomizedND) +
           "," + CsvNumber(p.power) + "," + CsvNumber(p.deaths);
}

} // namespace

std::string CsvTimingSolve(const tScenarioOutcome &outcome)
{
    // The header is written even when there is no timing answer, so the file always has its
    // columns.
    std::string text = "answer,reachable,length,RecruitmentPeriod,RandomizedOD,RandomizedND,power,deaths,below_length,"
                       "below_RecruitmentPeriod,below_RandomizedOD,below_RandomizedND,below_power,below_deaths\n";
    if (!outcome.timingSolve)
        return text;
    const tTimingSolve &solve = *outcome.timingSolve;
    return text + TimingName(outcome.solveKind) + "," + (solve.reachable ? "true" : "false") + "," +
           TimingCsv(solve.at) + "," + (solve.below ? TimingCsv(*solve.below) : std::string(",,,,,")) + "\n";
}

std::string JsonSolve(const tScenarioOutcome &outcome, const tGridPlace *place)
{
    tJsonObject object;
    AddPlace(object, place);
    object.Raw("scenario", ScenarioJson(outcome.values))
        .Number("alpha", outcome.alpha())
        .Number("target_power", outcome.target());
    AddRule(object, outcome.rule());
    tJsonObject solve;
    // The per-test answers appear only with a sample-size answer; a timing answer is added beside
    // them on its own.
    if (const auto &answer = outcome.solve) {
        // A test with no form under the rule was not solved: null.
        const tPowerReader reader(answer->rule);
        const auto json = [&](tTest test, const tSampleSizeResult &result) {
            return reader.Applies(test) ? SolveJson(result) : std::string("null");
        };
        solve.Raw("gehan", json(tTest::Gehan, answer->gehan)).Raw("logrank", json(tTest::LogRank, answer->logRank));
        if (answer->fh)
            solve.Raw("fh", json(tTest::FlemingHarrington, *answer->fh));
        if (outcome.sequentialSolve)
            solve.Raw("sequential", SolveJson(*outcome.sequentialSolve));
        if (outcome.comboSolve)
            solve.Raw("combo", SolveJson(*outcome.comboSolve));
    }
    if (outcome.timingSolve) {
        // Where the target is not reached, what held the search.
        std::string timing = SolveJson<tTimingPoint>(*outcome.timingSolve);
        // timing.size() - 1 is the position of the closing brace, so the bound is added as the
        // object's last member. For example, {"reachable":false,...} ends ...,"bound":"..."}.
        if (!outcome.timingSolve->reachable)
            timing.insert(timing.size() - 1, ",\"bound\":" + JsonString(outcome.timingSolve->bound));
        solve.Raw(TimingName(outcome.solveKind), timing);
    }
    // With neither answer, solve is null rather than an empty object.
    object.Raw("solve", outcome.solve || outcome.timingSolve ? solve.Close() : "null");
    object.Raw("error", ErrorJson(outcome));
    if (place)
        object.Integer("maximum_trial_length", outcome.maximumTrialLength)
            .Raw("failed_at_length", JsonOrNull(outcome.failedAt));
    return object.Close();
}

std::string GridCsvHeader(const std::vector<std::string> &variedNames, bool solve)
{
    std::string header = "index";
    for (const std::string &name : variedNames)
        header += "," + CsvText(name);
    // The columns come per test, gehan_ first: thirteen for a solve, matching SolveCsv's fields,
    // and otherwise five, matching BestCsv's.
    for (const char *test : {"gehan_", "logrank_"}) {
        if (solve) {
            for (const char *column : {"reachable", "RandomizedOD", "RandomizedND", "length", "Z", "power", "deaths",
                                       "below_RandomizedOD", "below_RandomizedND", "below_length", "below_Z",
                                       "below_power", "below_deaths"})
                header += std::string(",") + test + column;
        } else {
            for (const char *column : {"best_length", "Z", "deaths", "power", "first_reaching_target"})
                header += std::string(",") + test + column;
        }
    }
    // Columns added later stand after the first ones, which scripts know.
    header += ",error,alpha,target_power,maximum_trial_length";
    if (!solve)
        header += ",stopped_early_at,gehan_unnecessary_events,logrank_unnecessary_events";
    return header + ",failed_at_length\n";
}

std::string GridCsvRow(const tGridPlace &place, const tScenarioOutcome &outcome, bool solve)
{
    std::string row = Int(static_cast<int64_t>(place.index));
    // The varied values come in the axes' order, as tGrid::Place fills them, matching the names in
    // the header.
    for (const auto &[name, value] : place.varied)
        row += "," + CsvText(value);
    if (solve)
        row += "," + SolveCsv(outcome.solve, tTest::Gehan) + "," + SolveCsv(outcome.solve, tTest::LogRank);
    else
        row += "," + BestCsv(outcome.bestGehan, outcome.firstGehan, tPowerReader(outcome.rule())) + "," +
               BestCsv(outcome.bestLogRank, outcome.firstLogRank, tPowerReader(outcome.rule()));
    row += "," + (outcome.error ? CsvText(*outcome.error) : std::string());
    row += "," + CsvNumber(outcome.alpha()) + "," + CsvNumber(outcome.target()) + "," +
           Int(outcome.maximumTrialLength);
    // An absent optional leaves its field empty.
    const auto optional = [](const auto &value) { return value ? Int(*value) : std::string(); };
    if (!solve)
        row += "," + optional(outcome.stoppedEarlyAt) + "," + optional(UnnecessaryEvents(outcome, outcome.bestGehan)) +
               "," + optional(UnnecessaryEvents(outcome, outcome.bestLogRank));
    // failed_at_length is the last field in both layouts, as in the header.
    return row + "," + optional(outcome.failedAt) + "\n";
}
