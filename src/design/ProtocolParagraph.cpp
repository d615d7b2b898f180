// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtocolParagraph.h"

#include "DesignRuns.h"
#include "DesignSimulation.h"
#include "model/DayText.h"
#include "model/NumberText.h"
#include "model/StringFormat.h"
#include "sim/ArmSurvival.h"
#include "sim/Power.h"
#include "sim/PowerMethod.h"
#include "sim/RandomTrials.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

std::string Percent(double share) { return StringFormat("%.1f %%", 100.0 * share); }

// Days, with months beside them in a design of a year or more, where
// months are the unit a protocol states it in.
std::string Days(double days, const tTrialSetup &setup)
{
    return DaysText(days, MonthsAreNatural(setup.MaximumTrialLength));
}

// "day 1096 (36 months)"
std::string OnDay(double day, const tTrialSetup &setup)
{
    std::string text = StringFormat("day %.0f", day);
    return MonthsAreNatural(setup.MaximumTrialLength) ? text + " (" + MonthsText(day) + ")" : text;
}

// A time as the statistician gave it: in months in a design of a year or more.
std::string Time(double days, const tTrialSetup &setup)
{
    return MonthsAreNatural(setup.MaximumTrialLength) ? MonthsText(days) : DaysText(days, false);
}

// A hazard given in plain terms, in those terms: "a median of 14 months",
// "medians of 10 months for the first 6 months, then 14 months", "30 % within 24 months".
std::string PlainWords(const tPlainRisk &risk, const tTrialSetup &setup)
{
    if (risk.medians.empty())
        return StringFormat("%.4g %% within ", 100.0 * risk.share) + Time(risk.by, setup);
    std::string text = risk.medians.size() == 1 ? "a median of " : "medians of ";
    for (size_t i = 0; i < risk.medians.size(); ++i) {
        text += (i ? ", then " : "") + Time(risk.medians[i].median, setup);
        if (i + 1 < risk.medians.size())
            text += (i == 0 ? " for the first " : " for the next ") + Time(risk.medians[i].days, setup);
    }
    return text;
}

// Recruitment as the program makes it: evenly, or at the pace given.
std::string RecruitmentText(const tTrialSetup &setup)
{
    const int32_t period = setup.RecruitmentPeriod;
    if (period <= 1)
        return "all on the first day";
    if (setup.pace.Even())
        return "evenly over " + Days(period, setup);
    return "over " + Days(period, setup) + " " + setup.pace.Words();
}

// The old drug's risk as it was given, or in the terms the hazard allows
// within the follow-up.
std::string ControlRisk(const tTrialSetup &setup, const tPlainRisk &given)
{
    if (given.Given())
        return "the old drug's risk of an event is given as " + PlainWords(given, setup) +
               (given.medians.size() > 1 ? " of participation" : "");
    const int32_t horizon = FollowUpDays(setup);
    const std::vector<double> free = EventFreeShare(setup, OD, std::max(horizon, 365));
    for (int32_t d = 1; d <= horizon; ++d)
        if (free[static_cast<size_t>(d)] <= 0.5)
            return "the median time to an event on the old drug is " + Days(d, setup);
    if (horizon >= 365)
        return "on the old drug " + Percent(1.0 - free[365]) + " of subjects have an event in their "
               "first year (the median time to an event lies beyond the follow-up)";
    return "on the old drug " + Percent(1.0 - free[static_cast<size_t>(horizon)]) +
           " of subjects have an event within their " + Days(horizon, setup) + " of follow-up";
}

// The effect as the log-rank test sees it, a hazard ratio, with the
// program's own term named once beside it.
std::string Effect(const tParameterValues &values)
{
    std::string text = StringFormat("The hazard ratio of the new drug to the old is %.2f (its relative risk of an "
                                    "event on each day of participation)",
                                    values.RealValue(tParam::RelativeRisk));
    const tEffectSettings effect = values.EffectSettings();
    if (effect.delay > 0)
        text += StringFormat(" from day %d of participation on (%.2f before, as the effect starts late)", effect.delay + 1,
                             effect.earlyRelativeRisk);
    return text + ".";
}

std::string Switching(const tTrialSetup &setup, const tPlainRisk &loss)
{
    const int32_t horizon = FollowUpDays(setup);
    std::vector<std::string> parts;
    const auto add = [&](const tHazardFunction &hazard, const std::string &what) {
        const double share = ShareReachedBy(hazard, horizon, 1.0);
        if (share > 0.0)
            parts.push_back(Percent(share) + " " + what);
    };
    add(setup.dropIn, "of the old drug's arm switching to the new drug");
    add(setup.dropOut, "of the new drug's arm switching to the old drug");
    add(setup.ltfu, loss.Given() ? "of subjects lost to follow-up (" + PlainWords(loss, setup) + ")"
                                 : "of subjects lost to follow-up");
    if (parts.empty())
        return {};
    std::string text = "It allows for ";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + " by " + OnDay(horizon, setup) + " of participation, were nothing else to end their follow-up.";
}

std::string WeightedTest(const tWeightSettings &weights, const tTrialRow &last, const tPowerReader &reader,
                         double target)
{
    if (!reader.Applies(tTest::FlemingHarrington))
        return StringFormat(" The weighted log-rank test G(%g, %g) has no form against a margin.", weights.rho,
                            weights.gamma);
    const char *why = weights.gamma > weights.rho   ? "which weights late differences more, for an effect that starts late"
                      : weights.rho > weights.gamma ? "which weights early differences more"
                                                    : "which weights early and late differences alike";
    return StringFormat(" The weighted log-rank test G(%g, %g), %s, has %s power at the same level.", weights.rho,
                        weights.gamma, why, PowerPercent(reader.Power(last, tTest::FlemingHarrington), target).c_str());
}

// The interims' days, "548 and 822", and in a long design their months, "18 and 27"
// (empty in a short one).
std::pair<std::string, std::string> DayList(const std::vector<tAnalysis> &analyses, const tTrialSetup &setup)
{
    std::string days, months;
    for (size_t k = 0; k + 1 < analyses.size(); ++k) {
        const char *separator = k == 0 ? "" : k + 2 == analyses.size() ? " and " : ", ";
        days += separator + std::to_string(analyses[k].length);
        months += separator + ShortestText(std::round(analyses[k].length / kDaysPerMonth * 10.0) / 10.0);
    }
    return {days, MonthsAreNatural(setup.MaximumTrialLength) ? months : std::string()};
}

// Interims placed by information or deaths are triggered by their deaths:
// "when 145 and 284 deaths have been observed (expected on days 548 and 822)".
std::string Interims(const tSequentialDesign &design, const tSequentialSettings &settings, const tTrialSetup &setup)
{
    const size_t K = design.analyses.size();
    const char *plural = K > 2 ? "s" : "";
    const auto [days, months] = DayList(design.analyses, setup);
    if (!settings.byInformation && !settings.byEvents)
        return StringFormat("interims on day%s %s of the trial", plural, days.c_str()) +
               (months.empty() ? "" : " (" + months + " months)");
    std::string deaths;
    for (size_t k = 0; k + 1 < K; ++k)
        deaths += (k == 0 ? "" : k + 2 == K ? " and " : ", ") + StringFormat("%.0f", design.analyses[k].deaths);
    return StringFormat("interims when %s deaths have been observed (expected on day%s %s", deaths.c_str(), plural,
                        days.c_str()) +
           (months.empty() ? "" : ", at " + months + " months") + ")";
}

std::string Sequential(const tSequentialDesign &design, const tSequentialSettings &settings, const tTrialSetup &setup,
                       double alpha, double target)
{
    const size_t K = design.analyses.size();
    const tDesignTest &test = design.test;
    std::string text = StringFormat(" With %zu analyses, %s and the final one on %s, %s alpha spending%s", K,
                                    Interims(design, settings, setup).c_str(),
                                    OnDay(design.analyses.back().length, setup).c_str(), design.spending.Title().c_str(),
                                    test.spendOnDeaths ? " on the fraction of the final deaths" : "");
    if (test.futility)
        text += " and " + std::string(test.binding ? "binding" : "non-binding") + " futility bounds by " +
                test.futility->Title() + " beta spending";
    if (!test.futilityZ.empty()) {
        std::string bounds;
        for (size_t k = 0; k < test.futilityZ.size(); ++k)
            bounds += (k == 0 ? "" : k + 1 == test.futilityZ.size() ? " and " : ", ") + StringFormat("%g", test.futilityZ[k]);
        text += " and " + std::string(test.binding ? "binding" : "non-binding") +
                " futility bounds stopping the trial when the log-rank Z falls below " + bounds +
                (test.futilityZ.size() > 1 ? " at the interim analyses in turn" : " at the interim analysis");
    }
    if (!test.looks.empty()) {
        std::vector<std::string> only;
        for (size_t k = 0; k < test.looks.size(); ++k)
            if (test.looks[k] != tLook::Both)
                only.push_back(StringFormat("analysis %zu tests %s only", k + 1, LookName(test.looks[k])));
        for (size_t k = 0; k < only.size(); ++k)
            text += (k == 0 ? " (" : k + 1 == only.size() ? " and " : ", ") + only[k] + (k + 1 == only.size() ? ")" : "");
    }
    text += StringFormat(", the %s log-rank test", test.sided == 1 ? "one-sided" : "two-sided");
    if (test.margin != 1.0)
        text += StringFormat(" of non-inferiority against a margin of %.2f", test.margin);
    text += StringFormat(" at level %g has %s power; the trial is expected to last %s with %.0f deaths, and %s "
                         "without an effect%s.",
                         alpha, PowerPercent(design.power, target).c_str(), Days(design.expectedLength, setup).c_str(),
                         design.expectedDeaths, Days(design.expectedLengthNull, setup).c_str(),
                         test.margin != 1.0 ? ", at relative risk 1" : "");
    if (test.margin != 1.0 && !std::isnan(design.sizeAtMargin))
        text += StringFormat(" At a relative risk equal to the margin it concludes non-inferiority with a chance of "
                             "%.1f %%.",
                             100.0 * design.sizeAtMargin);
    return text;
}

} // namespace

std::string ProtocolParagraph(const tDesignState &state, const tSearchResult &search)
{
    const tDesignInputs &inputs = state.inputs();
    const tTrialSetup setup = tTrialSetup::From(ScenarioOf(inputs));
    const tPowerSettings power = inputs.values.PowerSettings();
    const tTrialRow &last = search.rows.back();
    const tPlainRisks plain = inputs.values.PlainRisks();
    std::string paragraph = StringFormat("%d subjects on the old drug and %d on the new drug are recruited %s and "
                                         "followed to %s of the trial",
                                         setup.RandomizedOD, setup.RandomizedND, RecruitmentText(setup).c_str(),
                                         OnDay(setup.MaximumTrialLength, setup).c_str());
    if (setup.CensorAfter < setup.MaximumTrialLength)
        paragraph += ", each for at most " + Days(setup.CensorAfter, setup);
    paragraph += "; " + ControlRisk(setup, plain.event) + ". " + Effect(inputs.values);
    if (const std::string switching = Switching(setup, plain.loss); !switching.empty())
        paragraph += " " + switching;
    const tPowerReader reader(RuleOf(power));
    std::string test = StringFormat("A %s log-rank test", power.sided == 1 ? "one-sided" : "two-sided");
    if (reader.rule().NonInferiority())
        test += StringFormat(" of non-inferiority (that the new drug's relative risk is below %g)", power.margin);
    const double logRankPower = reader.Power(last, tTest::LogRank);
    paragraph += StringFormat(" %s at level %g then has %s power, with %.0f deaths expected", test.c_str(), power.alpha,
                              PowerPercent(logRankPower, power.targetPower).c_str(), last.deaths);
    // Arms that miss the target: those that reach it, when sought.
    const tSampleSizeSolution *solution = state.Current(tResultKind::SampleSize, state.sampleSize);
    if (logRankPower < power.targetPower && solution && solution->logRank.reachable)
        paragraph += StringFormat("; %d + %d subjects would reach the target power of %s",
                                  solution->logRank.at.RandomizedOD, solution->logRank.at.RandomizedND,
                                  TargetPercent(power.targetPower).c_str());
    paragraph += ".";
    const tWeightSettings weights = inputs.values.WeightSettings();
    if (weights.on && search.weighted)
        paragraph += WeightedTest(weights, last, reader, power.targetPower);
    if (const tInterimResult *interim = state.Current(tResultKind::InterimDesign, state.interim);
        interim && inputs.values.SequentialSettings().HasDesign())
        paragraph += Sequential(interim->design, inputs.values.SequentialSettings(), setup, power.alpha,
                                power.targetPower);
    if (const tSimulationResult *simulation = state.Current(tResultKind::Simulation, state.simulation);
        simulation && simulation->counts.trials > 0) {
        const tSimulationCounts &counts = simulation->counts;
        if (simulation->design) {
            // Trials of the sequential design: what counts is a crossing at any analysis.
            int64_t crossed = 0;
            for (const int64_t stops : counts.stops)
                crossed += stops;
            const double power = SequentialPower(counts);
            const auto [low, high] = WilsonInterval(crossed, counts.trials);
            paragraph += StringFormat(" In %lld random trials of the group-sequential design, each stopped at the "
                                      "analysis whose bound it crossed, the log-rank test rejected in %s (95 %% "
                                      "interval %s to %s; the design's power is %s).",
                                      static_cast<long long>(counts.trials), Percent(power).c_str(),
                                      Percent(low).c_str(), Percent(high).c_str(),
                                      Percent(simulation->design->power).c_str());
        } else {
            const auto [low, high] = WilsonInterval(counts.logRank.rejections, counts.trials);
            paragraph += StringFormat(" In %lld random trials of the design the log-rank test rejected in %s (95 %% "
                                      "interval %s to %s).",
                                      static_cast<long long>(counts.trials),
                                      Percent(static_cast<double>(counts.logRank.rejections) / counts.trials).c_str(),
                                      Percent(low).c_str(), Percent(high).c_str());
        }
    }
    return paragraph + " Power is computed from one simulated trial with the expected numbers of subjects under these "
                       "assumptions, the log-rank statistic's mean and variance following from the same day-by-day "
                       "numbers (the delta method).";
}
