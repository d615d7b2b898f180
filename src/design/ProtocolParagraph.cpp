// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtocolParagraph.h"

#include "DesignRuns.h"
#include "DesignSimulation.h"
#include "model/StringFormat.h"
#include "sim/ArmSurvival.h"
#include "sim/Power.h"
#include "sim/PowerMethod.h"
#include "sim/RandomTrials.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::string Percent(double share) { return StringFormat("%.1f %%", 100.0 * share); }

std::string Days(int32_t days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

// Recruitment as the program makes it: evenly, or at the pace given.
std::string RecruitmentText(const tTrialSetup &setup)
{
    const int32_t period = setup.RecruitmentPeriod;
    if (period <= 1)
        return "all on the first day";
    if (setup.pace.Even())
        return StringFormat("uniformly over %d days", period);
    return StringFormat("over %d days %s", period, setup.pace.Words().c_str());
}

// The old drug's risk in the terms the hazard allows within the follow-up.
std::string ControlRisk(const tTrialSetup &setup)
{
    const int32_t horizon = FollowUpDays(setup);
    const std::vector<double> free = EventFreeShare(setup, OD, std::max(horizon, 365));
    for (int32_t d = 1; d <= horizon; ++d)
        if (free[static_cast<size_t>(d)] <= 0.5)
            return "the median time to an event on the old drug is " + Days(d);
    if (horizon >= 365)
        return "on the old drug " + Percent(1.0 - free[365]) + " of subjects have an event in their "
               "first year (the median time to an event lies beyond the follow-up)";
    return "on the old drug " + Percent(1.0 - free[static_cast<size_t>(horizon)]) +
           " of subjects have an event within their " + Days(horizon) + " of follow-up";
}

std::string Effect(const tParameterValues &values)
{
    std::string text = StringFormat("The new drug's relative risk is %.2f", values.RealValue(tParam::RelativeRisk));
    const tEffectSettings effect = values.EffectSettings();
    if (effect.delay > 0)
        text += StringFormat(" from day %d of participation on (%.2f before, as the effect starts late)", effect.delay + 1,
                             effect.earlyRelativeRisk);
    return text + ".";
}

std::string Switching(const tTrialSetup &setup)
{
    const int32_t horizon = FollowUpDays(setup);
    std::vector<std::string> parts;
    const auto add = [&](const tHazardFunction &hazard, const char *what) {
        const double share = ShareReachedBy(hazard, horizon, 1.0);
        if (share > 0.0)
            parts.push_back(Percent(share) + " " + what);
    };
    add(setup.dropIn, "of the old drug's arm switching to the new drug");
    add(setup.dropOut, "of the new drug's arm switching to the old drug");
    add(setup.ltfu, "of subjects lost to follow-up");
    if (parts.empty())
        return {};
    std::string text = "It allows for ";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text + StringFormat(" by day %d of participation, were nothing else to end their follow-up.", horizon);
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

std::string DayList(const std::vector<tAnalysis> &analyses)
{
    std::string text;
    for (size_t k = 0; k + 1 < analyses.size(); ++k)
        text += (k == 0 ? "" : k + 2 == analyses.size() ? " and " : ", ") + std::to_string(analyses[k].length);
    return text;
}

std::string Sequential(const tSequentialDesign &design, double alpha, double target)
{
    const size_t K = design.analyses.size();
    const tDesignTest &test = design.test;
    std::string text = StringFormat(" With %zu analyses, interims on day%s %s of the trial and the final one on day "
                                    "%d, %s alpha spending",
                                    K, K > 2 ? "s" : "", DayList(design.analyses).c_str(), design.analyses.back().length,
                                    design.spending.Title().c_str());
    if (test.futility)
        text += " and " + std::string(test.binding ? "binding" : "non-binding") + " futility bounds by " +
                test.futility->Title() + " beta spending";
    text += StringFormat(", the %s log-rank test", test.sided == 1 ? "one-sided" : "two-sided");
    if (test.margin != 1.0)
        text += StringFormat(" of non-inferiority against a margin of %.2f", test.margin);
    text += StringFormat(" at level %g has %s power; the trial is expected to last %.0f days with %.0f deaths (%.0f "
                         "days without an effect%s).",
                         alpha, PowerPercent(design.power, target).c_str(), design.expectedLength,
                         design.expectedDeaths, design.expectedLengthNull, test.margin != 1.0 ? ", at relative risk 1" : "");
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
    std::string paragraph = StringFormat("%d subjects on the old drug and %d on the new drug are recruited %s and "
                                         "followed to day %d of the trial",
                                         setup.RandomizedOD, setup.RandomizedND, RecruitmentText(setup).c_str(),
                                         setup.MaximumTrialLength);
    if (setup.CensorAfter < setup.MaximumTrialLength)
        paragraph += ", each for at most " + Days(setup.CensorAfter);
    paragraph += "; " + ControlRisk(setup) + ". " + Effect(inputs.values);
    if (const std::string switching = Switching(setup); !switching.empty())
        paragraph += " " + switching;
    const tPowerReader reader(RuleOf(power));
    std::string test = StringFormat("A %s log-rank test", power.sided == 1 ? "one-sided" : "two-sided");
    if (reader.rule().NonInferiority())
        test += StringFormat(" of non-inferiority (that the new drug's relative risk is below %g)", power.margin);
    paragraph += StringFormat(" %s at level %g then has %s power, with %.0f deaths expected.", test.c_str(), power.alpha,
                              PowerPercent(reader.Power(last, tTest::LogRank), power.targetPower).c_str(), last.deaths);
    const tWeightSettings weights = inputs.values.WeightSettings();
    if (weights.on && search.weighted)
        paragraph += WeightedTest(weights, last, reader, power.targetPower);
    if (const tInterimResult *interim = state.Current(tResultKind::InterimDesign, state.interim);
        interim && inputs.values.SequentialSettings().HasDesign())
        paragraph += Sequential(interim->design, power.alpha, power.targetPower);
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
    return paragraph + " Power is read from the trial with the expected numbers of subjects of these assumptions, "
                       "the log-rank statistic varying as they make it vary.";
}
