// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleSize.h"

#include "LogTexts.h"
#include "Statistics.h"
#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Both tests' readings of one design, simulated once.
struct tDesignRun {
    tDesignPoint gehan;
    tDesignPoint logRank;
};

class tDesignRunner {
public:
    tDesignRunner(const tTrialSetup &setup, double alpha, const std::function<bool()> &keepGoing)
        : setup_(setup), alpha_(alpha), keepGoing_(keepGoing)
    {
    }

    // nullopt when the caller stopped the search.
    std::optional<tDesignRun> Run(int32_t m)
    {
        if (const auto found = runs_.find(m); found != runs_.end())
            return found->second;
        if (!keepGoing_())
            return std::nullopt;
        tTrialSetup setup = setup_;
        setup.RandomizedOD = m;
        setup.RandomizedND = static_cast<int32_t>(NewDrugArmFor(m, setup_.RandomizedOD, setup_.RandomizedND));
        const int32_t T = setup.MaximumTrialLength;
        tTrialSweep sweep(setup, T);
        sweep.SimulateTo(T);
        const tGehanResult gehan = ComputeGehan(sweep.Ledger(), T, setup.RandomizedND, setup.RandomizedOD);
        const tLogRankResult logRank = ComputeLogRank(sweep.Ledger(), T);
        const tDesignRun run{
            {setup.RandomizedOD, setup.RandomizedND, T, gehan.Z, PowerFromZ(gehan.Z, alpha_), gehan.totalDeaths},
            {setup.RandomizedOD, setup.RandomizedND, T, logRank.Z, PowerFromZ(logRank.Z, alpha_), logRank.deaths}};
        runs_.emplace(m, run);
        return run;
    }

private:
    const tTrialSetup &setup_;
    double alpha_;
    const std::function<bool()> &keepGoing_;
    std::map<int32_t, tDesignRun> runs_;
};

const tDesignPoint &Of(const tDesignRun &run, tTest test) { return test == tTest::Gehan ? run.gehan : run.logRank; }

struct tStopped {};

// Smallest m in [1, mMax] reaching the target, bracketed from the estimate
// and closed in by halving; every answer is a run of its own.
tSampleSizeResult Solve(tDesignRunner &runner, tTest test, double target, int32_t estimate, int32_t mMax)
{
    const auto point = [&](int32_t m) {
        const auto run = runner.Run(m);
        if (!run)
            throw tStopped{};
        return Of(*run, test);
    };
    const auto reaches = [&](int32_t m) { return m >= 1 && point(m).power >= target; };

    tSampleSizeResult result;
    if (!reaches(mMax)) {
        result.at = point(mMax);
        return result;
    }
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
    result.reachable = true;
    result.at = point(static_cast<int32_t>(hi));
    if (lo >= 1)
        result.below = point(static_cast<int32_t>(lo));
    return result;
}

std::string Percent(double power) { return StringFormat("%.1f %%", power * 100.0); }

// A power short of the target never reads as reaching it: more decimals are
// shown until the rounded figure is below the target's.
std::string PercentShortOf(double power, double target)
{
    int decimals = 1;
    while (decimals < 6 && std::round(power * 100.0 * std::pow(10.0, decimals)) >=
                               std::round(target * 100.0 * std::pow(10.0, decimals)))
        ++decimals;
    return StringFormat("%.*f %%", decimals, power * 100.0);
}

} // namespace

int64_t NewDrugArmFor(int64_t m, int32_t randomizedOD, int32_t randomizedND)
{
    if (randomizedOD <= 0)
        return std::max<int64_t>(1, m);
    const double scaled = std::nearbyint(static_cast<double>(m) * randomizedND / randomizedOD);
    return std::max<int64_t>(1, static_cast<int64_t>(std::min(scaled, 9e18)));
}

std::optional<tSampleSizeSolution> SolveSampleSize(const tTrialSetup &setup, double alpha, double target,
                                                   const std::function<bool()> &keepGoing)
{
    // The largest old-drug arm whose new-drug arm still fits the program's
    // whole numbers.
    int32_t mMax = kMaxArmForSampleSize;
    while (mMax > 1 && NewDrugArmFor(mMax, setup.RandomizedOD, setup.RandomizedND) > INT32_MAX)
        mMax /= 2;

    tDesignRunner runner(setup, alpha, keepGoing);
    try {
        // Z grows with the square root of the arms: the design at hand says
        // roughly where the target lies.
        const int32_t m0 = std::max(1, setup.RandomizedOD);
        const auto here = runner.Run(std::min(m0, mMax));
        if (!here)
            return std::nullopt;
        const double zNeeded = CriticalValue(alpha) + CriticalValue(2.0 * (1.0 - target));
        const auto estimate = [&](tTest test) {
            const double z = std::fabs(Of(*here, test).Z);
            if (!(z > 0.0) || !std::isfinite(z))
                return mMax;
            const double m = std::ceil(m0 * (zNeeded / z) * (zNeeded / z));
            return static_cast<int32_t>(std::clamp(m, 1.0, static_cast<double>(mMax)));
        };
        tSampleSizeSolution solution;
        solution.gehan = Solve(runner, tTest::Gehan, target, estimate(tTest::Gehan), mMax);
        solution.logRank = Solve(runner, tTest::LogRank, target, estimate(tTest::LogRank), mMax);
        return solution;
    } catch (const tStopped &) {
        return std::nullopt;
    }
}

std::string SampleSizeLine(tTest test, const tSampleSizeResult &result, double alpha, double target)
{
    const std::string method = test == tTest::Gehan ? "Gehan-Wilcoxon method" : logtext::kLogRankMethod;
    const tDesignPoint &at = result.at;
    if (!result.reachable)
        return StringFormat("%s: power %s at two-sided level %g is not reached with up to %d + %d subjects "
                            "(old drug + new drug) in a %d-day trial; they give %s (Z %.3f).",
                            method.c_str(), Percent(target).c_str(), alpha, at.RandomizedOD, at.RandomizedND,
                            at.length, PercentShortOf(at.power, target).c_str(), at.Z);
    std::string line = StringFormat("%s: %d + %d subjects (old drug + new drug) give power %s at two-sided level %g "
                                    "(Z %.3f, %.0f events) in a %d-day trial",
                                    method.c_str(), at.RandomizedOD, at.RandomizedND, Percent(at.power).c_str(),
                                    alpha, at.Z, at.deaths, at.length);
    if (result.below)
        line += StringFormat("; %d + %d give %s.", result.below->RandomizedOD, result.below->RandomizedND,
                             PercentShortOf(result.below->power, target).c_str());
    else
        line += "; no smaller trial is possible.";
    return line;
}
