// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleSize.h"

#include "GrowingArms.h"
#include "LogTexts.h"
#include "Statistics.h"
#include "TestReading.h"
#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <array>
#include <vector>
#include <climits>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Both tests' readings of one design, simulated once.
struct tDesignRun {
    tDesignPoint gehan;
    tDesignPoint logRank;
    tDesignPoint fh;
};

class tDesignRunner {
public:
    tDesignRunner(const tTrialSetup &setup, const tPowerReader &reader, const std::function<bool()> &keepGoing,
                  std::optional<tWeightedTest> weighted)
        : setup_(setup), reader_(reader), keepGoing_(keepGoing), weighted_(weighted)
    {
    }

    // nullopt when the caller stopped the search.
    std::optional<tDesignRun> Run(int32_t m)
    {
        if (const auto found = runs_.find(m); found != runs_.end())
            return found->second;
        if (!keepGoing_())
            return std::nullopt;
        const tTrialSetup setup = WithArmsFor(setup_, m);
        const int32_t T = setup.MaximumTrialLength;
        tTrialSweep sweep(setup, T);
        // One large trial takes long enough that a stop is asked within it.
        struct tHalted {};
        sweep.SetYield([this] {
            if (!keepGoing_())
                throw tHalted{};
        });
        try {
            sweep.SimulateTo(T);
        } catch (const tHalted &) {
            return std::nullopt;
        }
        const auto point = [&](tTest test) {
            const tTestReading reading = ReadTest(sweep.Ledger(), T, test, weighted_, reader_);
            return tDesignPoint{setup.RandomizedOD, setup.RandomizedND, T,       reading.z,
                                reading.Power(reader_), reading.deaths, reading.spread};
        };
        tDesignRun run{point(tTest::Gehan), point(tTest::LogRank), {}};
        if (weighted_)
            run.fh = point(tTest::FlemingHarrington);
        runs_.emplace(m, run);
        return run;
    }

private:
    const tTrialSetup &setup_;
    const tPowerReader &reader_;
    const std::function<bool()> &keepGoing_;
    std::optional<tWeightedTest> weighted_;
    std::map<int32_t, tDesignRun> runs_;
};

const tDesignPoint &Of(const tDesignRun &run, tTest test)
{
    return test == tTest::Gehan ? run.gehan : test == tTest::LogRank ? run.logRank : run.fh;
}

struct tStopped {};

} // namespace

int32_t BisectReaching(const std::function<bool(int32_t)> &reaches, int32_t estimate, int32_t mMax)
{
    if (!reaches(mMax))
        return 0;
    // lo never reaches (0 stands for no subjects at all), hi always does.
    int64_t lo = 0, hi = mMax;
    const int32_t start = std::clamp(estimate, 1, mMax);
    int64_t step = std::max<int64_t>(1, start / 64);
    if (reaches(start)) {
        hi = start;
        for (int64_t probe = start - step; probe > 0; probe = hi - step) {
            if (!reaches(static_cast<int32_t>(probe))) {
                lo = probe;
                break;
            }
            hi = probe;
            step *= 2;
        }
    } else {
        lo = start;
        for (int64_t probe = start + step; probe < mMax; probe = lo + step) {
            if (reaches(static_cast<int32_t>(probe))) {
                hi = probe;
                break;
            }
            lo = probe;
            step *= 2;
        }
    }
    while (hi - lo > 1) {
        const int64_t middle = lo + (hi - lo) / 2;
        (reaches(static_cast<int32_t>(middle)) ? hi : lo) = middle;
    }
    return static_cast<int32_t>(hi);
}

namespace {

// The grown ledger's sums are the simulated ones formed in another order:
// they agree to rounding, some 1e-12 of Z here (sums of up to a few 10^4
// terms). A Z this far, relatively, below what the target needs cannot reach
// it in the simulated trial either.
constexpr double kRoundingMargin = 1e-8;
// Near 2 at risk the log-rank sums stop; a grown ledger whose number at risk
// lies this close to 2 on some day may stop a day apart from the simulated
// one, so such a design is simulated afresh.
constexpr double kCutoffBand = 1e-6;

bool NearTheCutoff(const tLedger &ledger, int32_t T)
{
    for (int32_t t = 1; t <= T && t <= static_cast<int32_t>(ledger.size()); ++t) {
        const tDayOfParticipation &day = ledger[static_cast<size_t>(t - 1)];
        const double n = day.arm[ND].start + day.arm[OD].start;
        if (std::fabs(n - 2.0) <= kCutoffBand)
            return true;
        if (n < 2.0)
            break;
    }
    return false;
}

// Whole-number daily shares of the recruitment make power dip now and then as
// the arms grow, so halving can stop above the smallest answer. Every smaller
// m is looked at on a ledger grown one subject at a time, which costs one
// cohort's days per subject instead of a whole trial per design. Only a
// design whose Z, with the rounding margin, could reach the target (or whose
// number at risk sits at the log-rank cutoff) is simulated afresh, and that
// run decides: so the answer is the smallest m whose simulated trial reaches
// the target, at the cost of one scan of the grown ledgers and a run for
// each m that truly straddles the target. Lowers each test's answer to it.
// Whether the grown ledger of m leaves test k's simulated trial a chance of
// reaching the target.
bool MayReach(const tLedger &ledger, int32_t T, tTest test, const std::optional<tWeightedTest> &weighted,
              const tPowerReader &reader, double target, bool nearCutoff)
{
    // z nudged away from the null by the rounding margin: one-sided up,
    // two-sided away from 0.
    const auto nudged = [&](double z) {
        const double nudge = kRoundingMargin * std::max(1.0, std::fabs(z));
        return reader.rule().sided == 1 || z >= 0.0 ? z + nudge : z - nudge;
    };
    // A Z that no spread lets reach needs no spread formed: most designs of
    // a scan below the answer are ruled out so.
    const double plain = ReadTest(ledger, T, test, weighted, reader, false).z;
    if (test != tTest::Gehan && reader.MostPower(nudged(plain)) < target)
        return test != tTest::Gehan && nearCutoff;
    const tTestReading reading = ReadTest(ledger, T, test, weighted, reader);
    if (reader.Power(nudged(reading.z), reading.spread) >= target)
        return true;
    return test != tTest::Gehan && nearCutoff; // Gehan's sums have no cutoff at 2 at risk
}

// Returns, per test, whether a direct run confirmed its answer.
std::vector<bool> LowerToSmallest(tDesignRunner &runner, const tTrialSetup &setup, const tPowerReader &reader,
                                  double target, const std::vector<tTest> &tests, std::vector<int32_t> &answer,
                                  const std::optional<tWeightedTest> &weighted, const std::function<bool()> &keepGoing)
{
    const int32_t T = setup.MaximumTrialLength;
    tGrowingArms arms(setup, T);
    std::vector<bool> confirmed(tests.size());
    std::vector<bool> settled(tests.size());
    int32_t last = 0;
    for (size_t k = 0; k < tests.size(); ++k) {
        settled[k] = answer[k] <= 1;
        last = std::max(last, answer[k]);
    }
    const auto allSettled = [&] { return std::all_of(settled.begin(), settled.end(), [](bool s) { return s; }); };
    for (int32_t m = 1; m < last && !allSettled(); ++m) {
        if (m % 16 == 0 && !keepGoing())
            throw tStopped{};
        const tLedger &ledger =
            arms.LedgerFor(m, NewDrugArmFor(m, setup.RandomizedOD, setup.RandomizedND));
        const bool nearCutoff = NearTheCutoff(ledger, T);
        for (size_t k = 0; k < tests.size(); ++k) {
            if (settled[k] || m >= answer[k] || !MayReach(ledger, T, tests[k], weighted, reader, target, nearCutoff))
                continue;
            const auto run = runner.Run(m);
            if (!run)
                throw tStopped{};
            if (Of(*run, tests[k]).power >= target) {
                answer[k] = m;
                settled[k] = confirmed[k] = true;
            }
        }
        for (size_t k = 0; k < tests.size(); ++k)
            settled[k] = settled[k] || m + 1 >= answer[k];
    }
    return confirmed;
}

// An answer the grown ledgers proposed and no smaller m reached: the
// simulated trial decides, and where it falls short of the target the next
// m that may reach is tried, up to mMax (0: none).
int32_t ConfirmUpward(tDesignRunner &runner, const tTrialSetup &setup, const tPowerReader &reader, double target,
                      tTest test, int32_t answer, int32_t mMax, const std::optional<tWeightedTest> &weighted)
{
    const int32_t T = setup.MaximumTrialLength;
    tGrowingArms arms(setup, T);
    for (int32_t m = answer; m > 0 && m <= mMax; ++m) {
        const tLedger &ledger = arms.LedgerFor(m, NewDrugArmFor(m, setup.RandomizedOD, setup.RandomizedND));
        if (m != answer && !MayReach(ledger, T, test, weighted, reader, target, NearTheCutoff(ledger, T)))
            continue;
        const auto run = runner.Run(m);
        if (!run)
            throw tStopped{};
        if (Of(*run, test).power >= target)
            return m;
    }
    return 0;
}

tSampleSizeResult ResultAt(tDesignRunner &runner, tTest test, int32_t answer, int32_t mMax)
{
    const auto point = [&](int32_t m) {
        const auto run = runner.Run(m);
        if (!run)
            throw tStopped{};
        return Of(*run, test);
    };
    return SmallestArmsAt<tDesignPoint>(point, answer, mMax);
}

} // namespace

int64_t NewDrugArmFor(int64_t m, int32_t randomizedOD, int32_t randomizedND)
{
    if (randomizedOD <= 0)
        return std::max<int64_t>(1, m);
    const double scaled = std::nearbyint(static_cast<double>(m) * randomizedND / randomizedOD);
    return std::max<int64_t>(1, static_cast<int64_t>(std::min(scaled, 9e18)));
}

tTrialSetup WithArmsFor(const tTrialSetup &setup, int32_t m)
{
    tTrialSetup with = setup;
    with.RandomizedOD = m;
    with.RandomizedND = static_cast<int32_t>(NewDrugArmFor(m, setup.RandomizedOD, setup.RandomizedND));
    return with;
}

int32_t LargestArmToTry(const tTrialSetup &setup)
{
    int32_t mMax = kMaxArmForSampleSize;
    while (mMax > 1 && NewDrugArmFor(mMax, setup.RandomizedOD, setup.RandomizedND) > INT32_MAX)
        mMax /= 2;
    return mMax;
}

std::optional<tSampleSizeSolution> SolveSampleSize(const tTrialSetup &setup, const tPowerRule &rule, double target,
                                                   const std::function<bool()> &keepGoing,
                                                   std::optional<tWeightedTest> weighted)
{
    const int32_t mMax = LargestArmToTry(setup);
    const tPowerReader reader(rule);
    tDesignRunner runner(setup, reader, keepGoing, weighted);
    try {
        // Z grows with the square root of the arms: the design at hand says
        // roughly where the target lies.
        const int32_t m0 = std::max(1, setup.RandomizedOD);
        const auto here = runner.Run(std::min(m0, mMax));
        if (!here)
            return std::nullopt;
        const double zNeeded = reader.critical() + CriticalValue(2.0 * (1.0 - target));
        const auto estimate = [&](tTest test) {
            const double z = rule.sided == 1 ? Of(*here, test).Z : std::fabs(Of(*here, test).Z);
            if (!(z > 0.0) || !std::isfinite(z))
                return mMax;
            const double m = std::ceil(m0 * (zNeeded / z) * (zNeeded / z));
            return static_cast<int32_t>(std::clamp(m, 1.0, static_cast<double>(mMax)));
        };
        // A test with no form under the rule (against a margin) is not solved.
        std::vector<tTest> tests;
        for (const tTest test : {tTest::Gehan, tTest::LogRank, tTest::FlemingHarrington})
            if (reader.Applies(test) && (test != tTest::FlemingHarrington || weighted))
                tests.push_back(test);
        std::vector<int32_t> answer(tests.size());
        // Without drop-in a grown ledger of any arms costs one pass over the
        // days, against a whole simulated trial: the halving runs on those,
        // and simulated trials confirm its answer below.
        tGrowingArms grown(setup, setup.MaximumTrialLength);
        for (size_t k = 0; k < tests.size(); ++k) {
            const tTest test = tests[k];
            const auto reaches = [&](int32_t m) {
                if (grown.calendarFree()) {
                    if (!keepGoing())
                        throw tStopped{};
                    const tLedger &ledger =
                        grown.LedgerFor(m, NewDrugArmFor(m, setup.RandomizedOD, setup.RandomizedND));
                    return MayReach(ledger, setup.MaximumTrialLength, test, weighted, reader, target,
                                    NearTheCutoff(ledger, setup.MaximumTrialLength));
                }
                const auto run = runner.Run(m);
                if (!run)
                    throw tStopped{};
                return Of(*run, test).power >= target;
            };
            answer[k] = BisectReaching(reaches, estimate(test), mMax);
        }
        const std::vector<bool> confirmed =
            LowerToSmallest(runner, setup, reader, target, tests, answer, weighted, keepGoing);
        if (grown.calendarFree())
            for (size_t k = 0; k < tests.size(); ++k)
                if (!confirmed[k])
                    answer[k] = ConfirmUpward(runner, setup, reader, target, tests[k], answer[k], mMax, weighted);
        tSampleSizeSolution solution;
        solution.rule = rule;
        if (weighted)
            solution.fh.emplace(); // answered below, or left empty when the rule gives it no form
        for (size_t k = 0; k < tests.size(); ++k) {
            const tSampleSizeResult result = ResultAt(runner, tests[k], answer[k], mMax);
            if (tests[k] == tTest::Gehan)
                solution.gehan = result;
            else if (tests[k] == tTest::LogRank)
                solution.logRank = result;
            else
                solution.fh = result;
        }
        return solution;
    } catch (const tStopped &) {
        return std::nullopt;
    }
}

std::string SampleSizeLine(tTest test, const tSampleSizeResult &result, const tPowerRule &rule, double target)
{
    const std::string method = test == tTest::Gehan     ? "Gehan-Wilcoxon method"
                               : test == tTest::LogRank ? std::string(logtext::kLogRankMethod)
                                                        : "weighted log-rank method";
    if (!tPowerReader(rule).Applies(test))
        return method + ": no non-inferiority form; not solved against a margin.";
    const std::string level = RuleText(rule);
    const tDesignPoint &at = result.at;
    if (!result.reachable)
        return StringFormat("%s: power %s at %s is not reached with up to %d + %d subjects "
                            "(old drug + new drug) in a %d-day trial; they give %s (Z %.3f).",
                            method.c_str(), TargetPercent(target).c_str(), level.c_str(), at.RandomizedOD,
                            at.RandomizedND, at.length, PowerPercent(at.power, target).c_str(), at.Z);
    std::string line = StringFormat("%s: %d + %d subjects (old drug + new drug) give power %s at %s "
                                    "(Z %.3f, %.0f events) in a %d-day trial",
                                    method.c_str(), at.RandomizedOD, at.RandomizedND, PowerPercent(at.power, target).c_str(),
                                    level.c_str(), at.Z, at.deaths, at.length);
    if (result.below)
        line += StringFormat("; %d + %d give %s.", result.below->RandomizedOD, result.below->RandomizedND,
                             PowerPercent(result.below->power, target).c_str());
    else
        line += "; no smaller trial is possible.";
    return line;
}

std::vector<std::string> SampleSizeLines(const tSampleSizeSolution &solution, double target)
{
    std::vector<std::string> lines = {SampleSizeLine(tTest::Gehan, solution.gehan, solution.rule, target),
                                      SampleSizeLine(tTest::LogRank, solution.logRank, solution.rule, target)};
    if (solution.fh)
        lines.push_back(SampleSizeLine(tTest::FlemingHarrington, *solution.fh, solution.rule, target));
    return lines;
}
