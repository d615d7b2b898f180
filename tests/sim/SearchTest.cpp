// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceTrial.h"
#include "TestScenario.h"
#include "sim/BestTrialSearch.h"
#include "sim/LogTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using Lines = std::vector<std::string>;

int CountResultLines(const Lines &lines)
{
    static const std::regex row(R"(^ *\d+ +-?\d+ +-?\d+ +-?\d+\.\d{3} +-?\d+\.\d{3}$)");
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string &line) { return std::regex_match(line, row); }));
}

TEST(Search, OneDayMaximum)
{
    const auto scenario = MakeScenario({{tParam::HazardFinalMagnitude, 0.5}, {tParam::RelativeRisk, 0.5}});
    tSimulationState state;
    tCollectedLog log;
    tTrialRunner(scenario, state, log, [] {}).FindBestTrial(false);
    const Lines expected = {
        "trials of 10 on old drug, 10 on new drug,",
        "    entered as a single cohort",
        "    hazard function = 0.50000 * exp(0.00000 * (t-1))",
        "    relative risk (new drug/old drug) = 0.50",
        "    drop-in hazard function := 0",
        "    drop-out hazard function := 0",
        "    LTFU hazard function := 0",
        "    subjects censored only if lost to follow-up",
        "",
        "stopped",
        "on day    deaths    Gehan's W    Z(W)  Z(log-rank)",
        "   1         8             0     0.000     1.125",
        "Using  Gehan-Wilcoxon, no trial length gave a positive Z.",
        "Using log-rank method, power still rising with trial duration.",
        "************* end *************",
        "",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(Search, StopsEarlyOnceEveryFollowUpEndsWithinTheTrial)
{
    const auto scenario =
        MakeScenario({{tParam::RecruitmentPeriod, 10}, {tParam::CensorAfter, 30}, {tParam::MaximumTrialLength, 365},
                      {tParam::RandomizedOD, 200}, {tParam::RandomizedND, 200}, {tParam::RelativeRisk, 0.6},
                      {tParam::HazardFinalMagnitude, 2.0}, {tParam::HazardFinalSteepness, 0.05}});
    tSimulationState state;
    tCollectedLog log;
    tTrialRunner(scenario, state, log, [] {}).FindBestTrial(false);
    EXPECT_EQ(CountResultLines(log.lines), 41);
    const Lines &l = log.lines;
    EXPECT_EQ(l[l.size() - 5].substr(0, 4), "  41");
    EXPECT_EQ(l[l.size() - 4].rfind("Using  Gehan-Wilcoxon, best trial stopped after Day ", 0), 0u) << l[l.size() - 4];
    EXPECT_NE(l[l.size() - 4].find("; the 365-day trial gave no better result, with "), std::string::npos);
    EXPECT_EQ(l[l.size() - 3].rfind("Using log-rank method, best trial stopped after Day ", 0), 0u);
    EXPECT_LE(state.gehan.bestDay, 41);
}

TEST(Search, StopClickTakesEffectAtTheNextBlock)
{
    const auto scenario = MakeScenario({{tParam::MaximumTrialLength, 60}, {tParam::CensorAfter, 100},
                                        {tParam::HazardFinalMagnitude, 0.5}});
    tSimulationState state;
    tCollectedLog log;
    int yields = 0;
    tTrialRunner(scenario, state, log, [&] {
        if (++yields == 3)
            state.stop = true;
    }).FindBestTrial(false);
    EXPECT_EQ(CountResultLines(log.lines), 25);
    const Lines tail(log.lines.end() - 6, log.lines.end());
    EXPECT_EQ(tail, (Lines{"", "stopped", "on day    deaths    Gehan's W    Z(W)  Z(log-rank)", "(stopped by user)",
                           "************* end *************", ""}));
}

TEST(Search, ConclusionTexts)
{
    EXPECT_EQ(logtext::Conclusion(logtext::kLogRankMethod, 120, 10.0, 22.5, 365),
              "Using log-rank method, best trial stopped after Day 120; the 365-day trial gave no better result, "
              "with 12 unnecessary events");
    EXPECT_EQ(logtext::Conclusion(logtext::kGehanMethod, 120, 10.0, 11.4, 365),
              "Using  Gehan-Wilcoxon, best trial stopped after Day 120; the 365-day trial gave no better result, "
              "with 1 unnecessary event");
    // Halves go to the even neighbour.
    EXPECT_NE(logtext::Conclusion(logtext::kGehanMethod, 1, 0.0, 2.5, 9).find("with 2 unnecessary events"),
              std::string::npos);
    EXPECT_EQ(logtext::Conclusion(logtext::kGehanMethod, 365, 0.0, 0.0, 365),
              "Using  Gehan-Wilcoxon, power still rising with trial duration.");
}

TEST(Search, RunsStartedWhileTheSearchYieldsShareItsState)
{
    auto scenario = MakeScenario({{tParam::MaximumTrialLength, 30}, {tParam::CensorAfter, 100},
                                  {tParam::RecruitmentPeriod, 5}, {tParam::HazardFinalMagnitude, 0.5}});
    tSimulationState state;
    tCollectedLog log;
    int yields = 0;
    tTrialRunner runner(scenario, state, log, [&] {
        ++yields;
        if (yields == 5) {
            // A one-trial run at the yield turns verbose mode on for the rest.
            tTrialRunner(scenario, state, log, [] {}).RunOneTrial();
        }
        if (yields == 10) {
            tCaptureListener quiet;
            CaptureBasicData(scenario,
                             MakeValues({{tParam::MaximumTrialLength, 12}, {tParam::CensorAfter, 100},
                                         {tParam::RecruitmentPeriod, 5}, {tParam::HazardFinalMagnitude, 0.9}}),
                             quiet);
        }
    });
    runner.FindBestTrial(false);

    // The same run against the straightforward simulation.
    auto referenceScenario = MakeScenario({{tParam::MaximumTrialLength, 30}, {tParam::CensorAfter, 100},
                                           {tParam::RecruitmentPeriod, 5}, {tParam::HazardFinalMagnitude, 0.5}});
    tSimulationState referenceState;
    tCollectedLog referenceLog;
    yields = 0;
    ReferenceFindBestTrial(referenceScenario, referenceState, referenceLog, [&] {
        ++yields;
        if (yields == 5)
            ReferenceOneTrial(referenceScenario, referenceState, referenceLog);
        if (yields == 10) {
            tCaptureListener quiet;
            CaptureBasicData(referenceScenario,
                             MakeValues({{tParam::MaximumTrialLength, 12}, {tParam::CensorAfter, 100},
                                         {tParam::RecruitmentPeriod, 5}, {tParam::HazardFinalMagnitude, 0.9}}),
                             quiet);
        }
    }, false);
    EXPECT_EQ(log.lines, referenceLog.lines);
    // The loop's bound was read once: lengths run to 30 although the maximum became 12.
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "    hazard function = 0.07500 * exp(0.00000 * (t-12))"),
              log.lines.end());
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string &l) { return l.rfind("Gehan's W = ", 0) == 0; }),
              1 + 30 - 5 + 1);
}

} // namespace
