// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep must print exactly what simulating every length from scratch
// prints, errors included, on scenarios drawn to cover the awkward corners:
// negative amounts from hazards above 1, empty cohorts, R > T, a per-subject
// limit below T, overflowing hazards and amounts, one subject at risk.

#include "ReferenceTrial.h"
#include "TestScenario.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// What one search run leaves behind. It holds the log lines printed before any error, the error's
// text (empty when nothing was thrown) and the final simulation state, so that two runs can be
// compared field by field.
struct tOutcome {
    std::vector<std::string> lines;
    std::string error;
    tSimulationState state;
};

// Runs the callable with a default-built state and a collecting log. A tError is caught and its
// message kept, and the lines are moved out only after the try, so lines printed before a throw
// are compared as well. Other exception types pass through and fail the test.
template <typename Run> tOutcome Capture(Run run)
{
    tOutcome outcome;
    tCollectedLog log;
    try {
        run(outcome.state, log);
    } catch (const tError &e) {
        outcome.error = e.what();
    }
    outcome.lines = std::move(log.lines);
    return outcome;
}

// Draws one scenario's parameters. Each chance(p) steers about p percent of draws into an awkward
// corner: few or no subjects, no recruitment, a length of at most 1, a per-subject limit below the
// length, and rare large magnitudes and steepnesses.
tParameterValues RandomValues(std::mt19937 &rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // chance(10) is true when the draw from 1 to 100 is at most 10, that is for 10 of the 100
    // values.
    auto chance = [&](int percent) { return pick(1, 100) <= percent; };

    tParameterValues v;
    // In one round in ten an arm gets 0 to 2 subjects, which gives empty cohorts and a single
    // subject at risk.
    v.SetWhole(tParam::RandomizedOD, chance(10) ? pick(0, 2) : pick(1, 60));
    v.SetWhole(tParam::RandomizedND, chance(10) ? pick(0, 2) : pick(1, 60));
    v.SetWhole(tParam::RecruitmentPeriod, chance(5) ? 0 : pick(1, chance(20) ? 90 : 12));
    v.SetReal(tParam::RelativeRisk, chance(20) ? 1.0 : real(0, 1));
    // In one round in twenty the length falls between -2 and 1. Some of these fail in
    // CaptureBasicData and are skipped below.
    v.SetWhole(tParam::MaximumTrialLength, chance(5) ? pick(-2, 1) : pick(2, 70));
    // Since every drawn length is at most 70, 100000 never limits a subject, while the draws from
    // -1 to 40 can fall below the length.
    v.SetWhole(tParam::CensorAfter, chance(40) ? 100000 : pick(-1, 40));
    v.SetReal(tParam::HazardFinalMagnitude, chance(10) ? 0.0 : real(0, chance(10) ? 100 : 3));
    v.SetReal(tParam::HazardFinalSteepness, chance(30) ? 0.0 : real(0, chance(5) ? 400 : 0.1));
    v.SetReal(tParam::HazardInitialMagnitude, chance(50) ? 0.0 : real(0, 3));
    v.SetReal(tParam::HazardInitialSteepness, chance(50) ? 0.0 : real(0, chance(5) ? 100 : 0.2));
    v.SetWhole(tParam::HazardInitialLead, pick(-40, chance(5) ? 1000 : 40));
    // Each of the three pairs draws its magnitude and then its steepness, with the same odds.
    for (auto [magnitude, steepness] : {std::pair{tParam::DropInMagnitude, tParam::DropInSteepness},
                                        {tParam::DropOutMagnitude, tParam::DropOutSteepness},
                                        {tParam::LTFUMagnitude, tParam::LTFUSteepness}}) {
        v.SetReal(magnitude, chance(30) ? 0.0 : real(0, chance(10) ? 100 : 4));
        v.SetReal(steepness, chance(40) ? 0.0 : real(0, chance(5) ? 30 : 0.15));
    }
    // Drawn last, so that the draws above are those of every earlier round.
    if (chance(30))
        v.WriteEffectSettings({pick(1, 50), real(0, 5)});
    return v;
}

TEST(SweepAgainstReference, RandomScenariosPrintTheSameLog)
{
    // A fixed seed replays the same 400 scenarios on every run, so a reported round number
    // reproduces its failure.
    std::mt19937 rng(20130301);
    int errors = 0;
    for (int round = 0; round < 400; ++round) {
        const tParameterValues values = RandomValues(rng);
        tScenario scenario;
        tCaptureListener quiet;
        try {
            CaptureBasicData(scenario, values, quiet);
        } catch (const tError &) {
            continue; // a span of 0: no scenario to run
        }
        // Every third round is verbose, so both kinds of log are checked.
        const bool verbose = round % 3 == 0;
        // The empty lambda is the yield callback and does nothing here.
        const tOutcome sweep = Capture([&](tSimulationState &state, tLogSink &log) {
            tTrialRunner(scenario, state, log, [] {}).FindBestTrial(verbose);
        });
        const tOutcome reference = Capture([&](tSimulationState &state, tLogSink &log) {
            ReferenceFindBestTrial(scenario, state, log, [] {}, verbose);
        });
        // The errors are compared first, because a different error also explains different lines.
        // ASSERT stops the test at the first round that differs.
        ASSERT_EQ(sweep.error, reference.error) << "round " << round;
        ASSERT_EQ(sweep.lines, reference.lines) << "round " << round;
        EXPECT_EQ(sweep.state.lastTotalDeaths, reference.state.lastTotalDeaths);
        // Counts the rounds whose sweep threw, for the check after the loop.
        errors += !sweep.error.empty();

        // The single-trial path is checked on the same scenario. Capture gives it a new state, so
        // nothing carries over from the search.
        const tOutcome one = Capture([&](tSimulationState &state, tLogSink &log) {
            tTrialRunner(scenario, state, log, [] {}).RunOneTrial();
        });
        const tOutcome referenceOne = Capture(
            [&](tSimulationState &state, tLogSink &log) { ReferenceOneTrial(scenario, state, log); });
        ASSERT_EQ(one.error, referenceOne.error) << "round " << round;
        ASSERT_EQ(one.lines, referenceOne.lines) << "round " << round;
    }
    // The draw must reach the error paths too, or it proves little about them.
    EXPECT_GT(errors, 5);
}

// On the recaptureAt-th call of yield, the scenario both searches read is overwritten with the
// second values. The logs match only if both searches yield at the same points and pick up the
// change in the same way. A throw from that second capture reaches Capture as the run's error.
TEST(SweepAgainstReference, RecapturesAtYieldPointsAreFollowed)
{
    std::mt19937 rng(1432);
    for (int round = 0; round < 60; ++round) {
        const tParameterValues first = RandomValues(rng);
        const tParameterValues second = RandomValues(rng);
        // If a search yields fewer times than this, no recapture happens and the round compares
        // plain runs.
        const int recaptureAt = std::uniform_int_distribution<int>(1, 40)(rng);
        auto run = [&](auto search) {
            return Capture([&](tSimulationState &state, tLogSink &log) {
                // Each run builds its own scenario from the first values, so the first run's
                // recapture cannot leak into the second run.
                tScenario scenario;
                tCaptureListener quiet;
                try {
                    CaptureBasicData(scenario, first, quiet);
                } catch (const tError &) {
                    // The outcome stays empty, so both runs agree when the first values cannot be
                    // captured.
                    return;
                }
                int yields = 0;
                auto yield = [&] {
                    if (++yields == recaptureAt)
                        CaptureBasicData(scenario, second, quiet);
                };
                search(scenario, state, log, yield);
            });
        };
        const tOutcome sweep = run([](const tScenario &s, tSimulationState &st, tLogSink &log, auto yield) {
            tTrialRunner(s, st, log, yield).FindBestTrial(false);
        });
        const tOutcome reference = run([](const tScenario &s, tSimulationState &st, tLogSink &log, auto yield) {
            ReferenceFindBestTrial(s, st, log, yield, false);
        });
        ASSERT_EQ(sweep.error, reference.error) << "round " << round;
        ASSERT_EQ(sweep.lines, reference.lines) << "round " << round;
    }
}

} // namespace
