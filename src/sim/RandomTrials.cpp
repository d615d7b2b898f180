// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomTrials.h"

#include "Power.h"
#include "RandomModel.h"
#include "TrialBlocks.h"
#include "model/Error.h"
#include "model/StringFormat.h"

#include <pcg_random.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZUnit = 1099511627776.0; // 2^40

} // namespace

void tTestCounts::Add(double z, bool rejected)
{
    if (rejected)
        ++rejections;
    const auto units = static_cast<__int128>(std::llround(z * kZUnit));
    sumZ += units;
    sumZ2 += static_cast<__int128>(std::llround(z * z * kZUnit));
}

tTestCounts &tTestCounts::operator+=(const tTestCounts &other)
{
    rejections += other.rejections;
    sumZ += other.sumZ;
    sumZ2 += other.sumZ2;
    return *this;
}

double tTestCounts::MeanZ(int64_t trials) const
{
    return trials > 0 ? static_cast<double>(sumZ) / kZUnit / static_cast<double>(trials) : 0.0;
}

double tTestCounts::SdZ(int64_t trials) const
{
    if (trials < 2)
        return 0.0;
    const double n = static_cast<double>(trials);
    const double mean = static_cast<double>(sumZ) / kZUnit / n;
    const double squares = static_cast<double>(sumZ2) / kZUnit;
    return std::sqrt(std::max(0.0, (squares - n * mean * mean) / (n - 1.0)));
}

tSimulationCounts &tSimulationCounts::operator+=(const tSimulationCounts &other)
{
    trials += other.trials;
    gehan += other.gehan;
    logRank += other.logRank;
    fh += other.fh;
    combo += other.combo;
    weighted = weighted || other.weighted;
    for (auto [mine, theirs] : {std::pair{&stops, &other.stops}, std::pair{&futilityStops, &other.futilityStops}}) {
        if (mine->size() < theirs->size())
            mine->resize(theirs->size());
        for (size_t k = 0; k < theirs->size(); ++k)
            (*mine)[k] += (*theirs)[k];
    }
    return *this;
}

std::optional<tSimulationCounts> SimulateTrials(const tTrialSetup &setup, const tSimulationRequest &request, int threads,
                                                const std::function<bool(int64_t done)> &keepGoing)
{
    const tRandomModel model(setup);
    const int32_t T = setup.MaximumTrialLength;
    const tPowerReader reader(request.rule);
    const bool oneSided = request.rule.sided == 1;
    const int64_t count = std::max<int64_t>(0, request.last - request.first);
    tSimulationCounts blank;
    blank.weighted = request.weighted.has_value();
    blank.stops.assign(request.analysisDays.size(), 0);
    blank.futilityStops.assign(request.analysisDays.size(), 0);
    // Each thread's own subjects and ledger, reused from trial to trial.
    struct tScratch {
        std::vector<tSubject> subjects;
        tLedger ledger;
    };
    const auto trial = [&](int64_t k, tSimulationCounts &mine, tScratch &scratch) {
        std::vector<tSubject> &subjects = scratch.subjects;
        tLedger &ledger = scratch.ledger;
        pcg32 rng = TrialGenerator(request.seed, request.first + k);
        model.Simulate(rng, subjects);
        model.LedgerAt(subjects, T, ledger);
        // Each test's statistic as the rule tests it (the score test
        // at a margin); a test with no form under the rule is not
        // counted.
        const auto add = [&](tTestCounts &counts, tTest test, double z) {
            if (reader.Applies(test))
                counts.Add(z, reader.Rejects(reader.Z(test, z)));
        };
        add(mine.gehan, tTest::Gehan, ComputeGehan(ledger, T).signedZ);
        add(mine.logRank, tTest::LogRank, ComputeLogRank(ledger, T, request.rule.margin, false).Z);
        if (request.weighted && reader.Applies(tTest::FlemingHarrington))
            add(mine.fh, tTest::FlemingHarrington, ComputeFlemingHarrington(ledger, T, *request.weighted, false).Z);
        if (!request.combo.empty()) {
            const tComboResult combo = ComboStatistics(ledger, T, request.combo, request.rule.sided);
            mine.combo.Add(combo.Zcombo, ComboRejects(combo, request.rule.alpha, request.rule.sided));
        }
        // Interim analyses: the same subjects, the trial stopped at
        // each analysis day in turn, until a boundary is crossed.
        for (size_t a = 0; a < request.analysisDays.size(); ++a) {
            const int32_t day = request.analysisDays[a];
            if (day != T || a > 0)
                model.LedgerAt(subjects, day, ledger);
            const tLogRankResult at = ComputeLogRank(ledger, day, request.rule.margin, false);
            const double z = oneSided ? at.Z : std::fabs(at.Z);
            if (z >= request.bounds[a]) {
                ++mine.stops[a];
                break;
            }
            if (a < request.futilityBounds.size() && z <= request.futilityBounds[a]) {
                ++mine.futilityStops[a]; // stopped for futility: no rejection
                break;
            }
        }
        ++mine.trials;
    };
    return RunTrialBlocks<tScratch>(count, threads, blank, keepGoing, trial);
}

tLedger RandomLedger(const tTrialSetup &setup, uint64_t seed, int64_t trial)
{
    const tRandomModel model(setup);
    pcg32 rng = TrialGenerator(seed, trial);
    std::vector<tSubject> subjects;
    model.Simulate(rng, subjects);
    tLedger ledger;
    model.LedgerAt(subjects, setup.MaximumTrialLength, ledger);
    return ledger;
}

std::pair<double, double> WilsonInterval(int64_t successes, int64_t trials)
{
    if (trials <= 0)
        return {0.0, 1.0};
    const double z = 1.959963984540054, n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

std::string SimulationTestLine(tTest test, const tTestCounts &counts, int64_t trials, double expectedZ,
                               const tPowerReader &reader, const tSpread &expected)
{
    const char *method = test == tTest::Gehan     ? "Gehan-Wilcoxon method"
                         : test == tTest::LogRank ? "log-rank method"
                                                  : "weighted log-rank method";
    if (!reader.Applies(test))
        return StringFormat("%s: no non-inferiority form; its random trials are not counted against a margin", method);
    const auto [low, high] = WilsonInterval(counts.rejections, trials);
    return StringFormat("%s: empirical power %.2f %% (95 %% interval %.2f to %.2f %%) in %s, Z mean %.3f "
                        "and SD %.3f; the expected-value trial: Z %.3f, power %.2f %%",
                        method, trials > 0 ? 100.0 * counts.rejections / trials : 0.0, 100.0 * low, 100.0 * high,
                        PluralCount(trials, "random trial").c_str(), counts.MeanZ(trials), counts.SdZ(trials), expectedZ,
                        100.0 * reader.Power(expectedZ, expected));
}

std::string ComboSimulationLine(const tTestCounts &counts, int64_t trials, const tComboResult &expected)
{
    const auto [low, high] = WilsonInterval(counts.rejections, trials);
    return StringFormat("MaxCombo of %s: empirical power %.2f %% (95 %% interval %.2f to %.2f %%) in %s, each tested "
                        "by its own correlation, Z_combo mean %.3f and SD %.3f; the expected-value trial: Z_combo "
                        "%.3f, power %.2f %%",
                        ComboTestsText(expected.tests).c_str(),
                        trials > 0 ? 100.0 * counts.rejections / trials : 0.0, 100.0 * low, 100.0 * high,
                        PluralCount(trials, "random trial").c_str(), counts.MeanZ(trials), counts.SdZ(trials),
                        expected.Zcombo, 100.0 * expected.power);
}

std::vector<uint32_t> TrialDraws(uint64_t seed, int64_t trial, size_t count)
{
    pcg32 rng = TrialGenerator(seed, trial);
    std::vector<uint32_t> draws(count);
    for (uint32_t &draw : draws)
        draw = rng();
    return draws;
}
