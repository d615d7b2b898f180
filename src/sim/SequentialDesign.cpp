// SPDX-License-Identifier: GPL-3.0-or-later
#include "SequentialDesign.h"

#include "GroupSequential.h"
#include "GrowingArms.h"
#include "Power.h"
#include "SampleSize.h"
#include "Statistics.h"
#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

struct tStopped {};

tPathPoint PointOf(const tLedger &ledger, int32_t n, double margin, const tLogRankResult &logRank)
{
    double deaths = 0.0;
    for (int32_t d = 1; d <= n && d <= static_cast<int32_t>(ledger.size()); ++d)
        deaths += ledger[static_cast<size_t>(d - 1)].arm[ND].died + ledger[static_cast<size_t>(d - 1)].arm[OD].died;
    return {n, deaths, logRank.U, logRank.V, logRank.spread, margin};
}

const tPathPoint &At(const tLogRankPath &path, int32_t day) { return path[static_cast<size_t>(day - 1)]; }

std::string DayList(const std::vector<double> &values)
{
    std::string text;
    for (const double v : values)
        text += (text.empty() ? "" : ",") + StringFormat("%.15g", v);
    return text;
}

} // namespace

tPathPoint PathPointOf(const tTrialRow &row)
{
    if (row.margin != 1.0)
        return {row.length, row.deaths, row.UMargin, row.marginSpread.V, row.marginSpread, row.margin};
    return {row.length, row.deaths, row.U, row.V, row.logRankSpread, 1.0};
}

double tPathPoint::VarianceAt(double c) const
{
    if (!spread.Formed())
        return V;
    const double sd = spread.Sd(c);
    return sd * sd * V;
}

tLogRankPath PathOf(const tTrialSetup &setup, const std::function<bool()> &keepGoing, double margin)
{
    const int32_t T = setup.MaximumTrialLength;
    tLogRankPath path;
    path.reserve(static_cast<size_t>(std::max(0, T)));
    tTrialSweep sweep(setup, T);
    tGrowingLogRank logRank(margin);
    for (int32_t n = 1; n <= T; ++n) {
        if (keepGoing && n % 64 == 1 && !keepGoing())
            return {};
        sweep.SimulateTo(n);
        path.push_back(PointOf(sweep.Ledger(), n, margin, logRank.At(sweep.Ledger(), n, sweep.SettledDays())));
    }
    return path;
}

tTrialSetup NullSetupOf(const tTrialSetup &setup)
{
    tTrialSetup null = setup;
    null.eventMultiplier[ND] = 1.0;
    null.effect = {};
    null.early_ = {1.0, 1.0};
    return null;
}

tTrialSetup MarginSetupOf(const tTrialSetup &setup, double margin)
{
    tTrialSetup atMargin = NullSetupOf(setup);
    atMargin.eventMultiplier[ND] = margin;
    return atMargin;
}

bool HasNoEffect(const tTrialSetup &setup)
{
    return setup.eventMultiplier[ND] == 1.0 && (setup.effect.delay <= 0 || setup.effect.earlyRelativeRisk == 1.0);
}

std::vector<double> EventCounts(const std::vector<double> &at)
{
    std::vector<double> counts = at;
    for (size_t k = 0; k + 1 < counts.size(); ++k)
        if (counts[k] > 0.0 && counts[k] < 1.0)
            counts[k] *= counts.back();
    return counts;
}

namespace {

// The first day on which the path's deaths reach each count; the last
// count's day is the final analysis.
std::vector<int32_t> EventDays(const tLogRankPath &path, const std::vector<double> &given)
{
    const std::vector<double> counts = EventCounts(given);
    const auto T = static_cast<int32_t>(path.size());
    std::vector<int32_t> days;
    for (const double count : counts) {
        if (!(count > 0.0) || !std::isfinite(count))
            throw tError(StringFormat("a number of deaths for an analysis is above 0, not %.15g", count));
        if (!days.empty() && !(count > counts[days.size() - 1]))
            throw tError("the numbers of deaths of the analyses must increase");
        // The deaths grow with the trial's length: the first day by halving.
        if (!(path.back().deaths >= count))
            throw tError(StringFormat("%.15g deaths are not expected within the maximum trial length of %d days: "
                                      "%.1f are expected by then",
                                      count, T, path.back().deaths));
        int32_t low = 0, high = T; // deaths(low) < count <= deaths(high), deaths(0) = 0
        while (high - low > 1) {
            const int32_t middle = low + (high - low) / 2;
            (path[static_cast<size_t>(middle - 1)].deaths >= count ? high : low) = middle;
        }
        if (!days.empty() && high <= days.back())
            throw tError(StringFormat("%.15g and %.15g deaths are both first expected on day %d: the analyses need "
                                      "days of their own",
                                      counts[days.size() - 1], count, high));
        days.push_back(high);
    }
    if (days.size() > static_cast<size_t>(kMaxAnalyses))
        throw tError(StringFormat("at most %d analyses: %zu numbers of deaths are too many", kMaxAnalyses, days.size()));
    for (size_t k = 0; k < days.size(); ++k) {
        const double before = k ? path[static_cast<size_t>(days[k - 1] - 1)].V : 0.0;
        if (!(path[static_cast<size_t>(days[k] - 1)].V > before))
            throw tError(StringFormat("the information does not grow up to day %d", days[k]));
    }
    return days;
}

} // namespace

std::vector<int32_t> AnalysisDays(const tLogRankPath &path, const tInterimPlacement &placement)
{
    const auto T = static_cast<int32_t>(path.size());
    if (T < 1)
        throw tError("a group-sequential design needs a maximum trial length of at least 1 day");
    if (placement.byEvents)
        return EventDays(path, placement.at);
    if (placement.at.size() + 1 > static_cast<size_t>(kMaxAnalyses))
        throw tError(StringFormat("at most %d analyses: %zu interim analyses and the final one are too many",
                                  kMaxAnalyses, placement.at.size()));
    const double finalInformation = path.back().V;
    if (!(finalInformation > 0.0))
        throw tError(StringFormat("the final analysis at day %d has no information: no events by then", T));
    std::vector<int32_t> days;
    for (const double value : placement.at) {
        int32_t day = 0;
        if (placement.byInformation) {
            if (!(value > 0.0 && value < 1.0))
                throw tError("an information fraction lies strictly between 0 and 1, not " + StringFormat("%.15g", value));
            day = T;
            for (int32_t n = 1; n <= T; ++n) {
                if (At(path, n).V >= value * finalInformation) {
                    day = n;
                    break;
                }
            }
            if (day >= T)
                throw tError(StringFormat("the information fraction %.15g is reached only at the final analysis", value));
        } else {
            if (value != std::floor(value) || value < 1.0 || value >= T)
                throw tError(StringFormat("an interim analysis day is a whole number from 1 to %d, not %.15g", T - 1, value));
            day = static_cast<int32_t>(value);
        }
        if (!days.empty() && day <= days.back())
            throw tError("the interim analyses must fall on increasing days (" + DayList(placement.at) + " gives day " +
                         std::to_string(days.back()) + ", then day " + std::to_string(day) + ")");
        if (!(At(path, day).V > 0.0))
            throw tError(StringFormat("the interim analysis at day %d has no information: no events by then", day));
        days.push_back(day);
    }
    days.push_back(T);
    for (size_t k = 1; k < days.size(); ++k)
        if (!(At(path, days[k]).V > At(path, days[k - 1]).V))
            throw tError(StringFormat("the information does not grow from day %d to day %d", days[k - 1], days[k]));
    return days;
}

namespace {

// The score's variances under the trial's own hazards at the analysis days,
// each where it decides: at the bound on one side, +1 the upper (the new
// drug's favour), -1 the lower. The side is the test's, never the sign of
// the score: without an effect the score is 0 give or take rounding, and its
// sign would pick the other side's spread.
std::vector<double> VariancesAt(const tLogRankPath &path, const std::vector<int32_t> &days,
                                const std::vector<double> &bounds, double side)
{
    std::vector<double> variances;
    for (size_t k = 0; k < days.size(); ++k)
        variances.push_back(At(path, days[k]).VarianceAt(side * bounds[k]));
    return variances;
}

// The chances of a two-sided design, each side's with the spread where Z
// meets that side's bound.
tCrossing TwoSidedCrossing(const tLogRankPath &path, const std::vector<int32_t> &days,
                           const std::vector<double> &information, const std::vector<double> &means,
                           const std::vector<double> &bounds)
{
    std::vector<double> lower(bounds.size());
    for (size_t k = 0; k < bounds.size(); ++k)
        lower[k] = -bounds[k];
    const std::vector<double> above = VariancesAt(path, days, bounds, 1.0);
    const std::vector<double> below = VariancesAt(path, days, bounds, -1.0);
    tCrossing crossing = CrossingProbabilities(information, means, above, lower, bounds);
    if (below != above)
        crossing.lower = CrossingProbabilities(information, means, below, lower, bounds).lower;
    return crossing;
}

// The one-sided design: bounds from the information fractions, then the
// design's own path (the score test at the margin, for a margin) and the
// trial without an effect through them.
tSequentialDesign OneSidedDesign(const tLogRankPath &path, const std::vector<int32_t> &days, double alpha,
                                 const tSpending &spending, const tLogRankPath *nullPath, const tDesignTest &test,
                                 const std::vector<double> &information, const std::vector<double> &nullInformation,
                                 const tLogRankPath *marginPath, const std::vector<double> &times)
{
    const size_t K = days.size();
    std::vector<double> fractions, means;
    for (size_t k = 0; k < K; ++k) {
        fractions.push_back(information[k] / information.back());
        means.push_back(At(path, days[k]).U);
    }
    fractions.back() = 1.0;
    if (test.HasFutility() && K < 2)
        throw tError("futility bounds need interim analyses");
    if (!test.looks.empty() && test.looks.size() != K - 1)
        throw tError(StringFormat("what the analyses test is given for %zu interim analyses, not %zu",
                                  test.looks.size(), K - 1));
    if (!test.futilityZ.empty() && test.futilityZ.size() != K - 1)
        throw tError(StringFormat("fixed futility bounds are given for %zu interim analyses, not %zu",
                                  test.futilityZ.size(), K - 1));
    for (const tLook look : test.looks)
        if (look != tLook::Efficacy && !test.HasFutility())
            throw tError("an analysis testing futility needs futility bounds");
    const bool withNull = nullPath && nullPath->size() == path.size();
    // Against a margin the trial without an effect is one with a drift of
    // its own: its score at the margin, with its information and variance.
    std::vector<double> nullMeans(K, 0.0), nullVariances = nullInformation;
    if (test.margin != 1.0 && withNull) {
        for (size_t k = 0; k < K; ++k)
            nullMeans[k] = At(*nullPath, days[k]).U;
    }
    tOneSidedBounds bounds;
    tCrossing design, null;
    std::optional<tCrossing> atMargin;
    try {
        bounds = OneSidedBounds(fractions, alpha, spending, test.futility, test.beta, test.binding, test.looks,
                                test.futilityZ, times);
        design = CrossingProbabilities(information, means, VariancesAt(path, days, bounds.efficacy, 1.0),
                                       bounds.futility, bounds.efficacy);
        if (withNull)
            nullVariances = VariancesAt(*nullPath, days, bounds.efficacy, 1.0);
        null = CrossingProbabilities(nullInformation, nullMeans, nullVariances, bounds.futility, bounds.efficacy);
        if (test.margin != 1.0 && marginPath && marginPath->size() == path.size()) {
            std::vector<double> marginInformation, marginMeans;
            for (const int32_t day : days) {
                marginInformation.push_back(At(*marginPath, day).V);
                marginMeans.push_back(At(*marginPath, day).U);
            }
            atMargin = CrossingProbabilities(marginInformation, marginMeans,
                                             VariancesAt(*marginPath, days, bounds.efficacy, 1.0), bounds.futility,
                                             bounds.efficacy);
        }
    } catch (const std::invalid_argument &error) {
        throw tError(error.what());
    }
    tSequentialDesign result;
    result.spending = spending;
    result.test = test;
    double reached = 1.0, reachedNull = 1.0, cumulative = 0.0, spentBefore = 0.0;
    for (size_t k = 0; k < K; ++k) {
        const bool last = k + 1 == K;
        tAnalysis analysis;
        analysis.length = days[k];
        analysis.information = information[k];
        analysis.informationFraction = fractions[k];
        analysis.deaths = At(path, days[k]).deaths;
        analysis.Z = means[k] / std::sqrt(information[k]);
        // An analysis without an efficacy bound has spent what the one
        // before it had.
        const bool efficacy = bounds.efficacy[k] < kNoBound;
        analysis.bound = efficacy ? bounds.efficacy[k] : std::nan("");
        analysis.nominalP = efficacy ? 0.5 * std::erfc(bounds.efficacy[k] / std::sqrt(2.0)) : std::nan("");
        analysis.alphaSpent = last        ? alpha
                              : efficacy ? spending.OneSided(times.empty() ? fractions[k] : times[k], alpha)
                                         : spentBefore;
        analysis.spendingTime = times.empty() ? fractions[k] : times[k];
        spentBefore = analysis.alphaSpent;
        analysis.efficacyStop = design.upper[k];
        cumulative += design.upper[k];
        analysis.cumulativePower = cumulative;
        analysis.reach = reached;
        // At an interim the trial stops on either bound; at the end in any case.
        const double stop = last ? reached : design.upper[k] + (test.HasFutility() ? design.lower[k] : 0.0);
        const double stopNull = last ? reachedNull : null.upper[k] + (test.HasFutility() ? null.lower[k] : 0.0);
        analysis.stopProbability = stop;
        if (!last)
            result.earlyEfficacyNull += null.upper[k];
        if (test.HasFutility() && !last && bounds.futility[k] > -kNoBound) {
            analysis.futilityBound = bounds.futility[k];
            analysis.futilityStop = design.lower[k];
            result.futilityStopNull += null.lower[k];
        }
        reached -= stop;
        reachedNull -= stopNull;
        result.expectedLength += stop * days[k];
        result.expectedDeaths += stop * analysis.deaths;
        if (withNull) {
            result.expectedLengthNull += stopNull * days[k];
            result.expectedDeathsNull += stopNull * At(*nullPath, days[k]).deaths;
        }
        result.analyses.push_back(analysis);
    }
    result.power = cumulative;
    result.fixedPower =
        tPowerReader({alpha, 1, test.margin}).Power(result.analyses.back().Z, At(path, days.back()).spread);
    if (atMargin) {
        result.sizeAtMargin = 0.0;
        for (const double upper : atMargin->upper)
            result.sizeAtMargin += upper;
    }
    return result;
}

} // namespace

tSequentialDesign DesignAt(const tLogRankPath &path, const std::vector<int32_t> &days, double alpha,
                           const tSpending &spending, const tLogRankPath *nullPath, const tDesignTest &test,
                           const tLogRankPath *marginPath)
{
    // Against a margin the sums must be the score test's at that margin.
    for (const tLogRankPath *sums : {&path, nullPath, marginPath})
        if (sums && !sums->empty() && sums->front().margin != test.margin)
            throw tError(StringFormat("the log-rank sums were formed for a margin of %g, not %g",
                                      sums->front().margin, test.margin));
    std::vector<double> information, means, none(days.size(), 0.0);
    for (const int32_t day : days) {
        information.push_back(At(path, day).V);
        means.push_back(At(path, day).U);
    }
    // Without an effect the statistic at the same days has the null trial's
    // information, so its looks are correlated as that trial's are; where
    // that trial's information does not grow, the design's stands in.
    std::vector<double> nullInformation = information;
    bool nullOwn = false; // the null trial's own information, and so its spread
    if (nullPath && nullPath->size() == path.size()) {
        std::vector<double> candidate;
        for (const int32_t day : days)
            candidate.push_back(At(*nullPath, day).V);
        bool growing = candidate.front() > 0.0;
        for (size_t k = 1; k < candidate.size(); ++k)
            growing = growing && candidate[k] > candidate[k - 1];
        if (growing) {
            nullInformation = candidate;
            nullOwn = true;
        }
    }
    // Spending on deaths: each analysis's fraction of the final deaths.
    std::vector<double> times;
    if (test.spendOnDeaths) {
        const double final = At(path, days.back()).deaths;
        for (const int32_t day : days)
            times.push_back(final > 0.0 ? At(path, day).deaths / final : 0.0);
        times.back() = 1.0;
    }
    if (!test.IsDefault())
        return OneSidedDesign(path, days, alpha, spending, nullPath, test, information, nullInformation, marginPath,
                              times);
    std::vector<double> bounds;
    tCrossing design, null;
    try {
        bounds = SpendingBounds(information, alpha, spending, times);
        design = TwoSidedCrossing(path, days, information, means, bounds);
        null = nullOwn ? TwoSidedCrossing(*nullPath, days, nullInformation, none, bounds)
                       : CrossingProbabilities(nullInformation, none, bounds);
    } catch (const std::invalid_argument &error) {
        throw tError(error.what());
    }
    tSequentialDesign result;
    result.spending = spending;
    result.test = test;
    const double finalInformation = information.back();
    double reached = 1.0, reachedNull = 1.0, cumulative = 0.0;
    for (size_t k = 0; k < days.size(); ++k) {
        tAnalysis analysis;
        analysis.length = days[k];
        analysis.information = information[k];
        analysis.informationFraction = information[k] / finalInformation;
        analysis.deaths = At(path, days[k]).deaths;
        analysis.Z = means[k] / std::sqrt(information[k]);
        analysis.bound = bounds[k];
        analysis.nominalP = std::erfc(bounds[k] / std::sqrt(2.0));
        analysis.spendingTime = times.empty() ? analysis.informationFraction : times[k];
        analysis.alphaSpent = k + 1 == days.size() ? alpha : spending.Spent(analysis.spendingTime, alpha);
        cumulative += design.At(k);
        analysis.cumulativePower = cumulative;
        // The trial stops at the final analysis whatever it shows.
        const bool last = k + 1 == days.size();
        analysis.stopProbability = last ? reached : design.At(k);
        analysis.efficacyStop = design.At(k);
        analysis.reach = reached;
        const double stopNull = last ? reachedNull : null.At(k);
        if (!last)
            result.earlyEfficacyNull += null.At(k);
        reached -= design.At(k);
        reachedNull -= null.At(k);
        result.expectedLength += analysis.stopProbability * days[k];
        result.expectedDeaths += analysis.stopProbability * analysis.deaths;
        if (nullPath && nullPath->size() == path.size()) {
            result.expectedLengthNull += stopNull * days[k];
            result.expectedDeathsNull += stopNull * At(*nullPath, days[k]).deaths;
        }
        result.analyses.push_back(analysis);
    }
    result.power = design.Total();
    result.fixedPower = tPowerReader({alpha, 2, 1.0}).Power(result.analyses.back().Z, At(path, days.back()).spread);
    return result;
}

tSequentialDesign Design(const tLogRankPath &path, const tInterimPlacement &placement, double alpha,
                         const tSpending &spending, const tLogRankPath *nullPath, const tDesignTest &test,
                         const tLogRankPath *marginPath)
{
    return DesignAt(path, AnalysisDays(path, placement), alpha, spending, nullPath, test, marginPath);
}

std::optional<tBestInterim> BestInterim(const tLogRankPath &path, double alpha, double target,
                                        const tSpending &spending, const std::function<bool(int32_t day)> &keepGoing)
{
    const auto T = static_cast<int32_t>(path.size());
    if (T < 2 || !(path.back().V > 0.0))
        return std::nullopt;
    std::optional<tBestInterim> best;
    for (int32_t day = 1; day < T; ++day) {
        if (keepGoing && !keepGoing(day))
            break;
        const double v = At(path, day).V;
        if (!(v > 0.0) || !(v < path.back().V))
            continue;
        const std::vector<double> information = {v, path.back().V};
        const std::vector<double> means = {At(path, day).U, path.back().U};
        const std::vector<double> bounds = SpendingBounds(information, alpha, spending);
        const tCrossing crossing =
            TwoSidedCrossing(path, {day, static_cast<int32_t>(path.size())}, information, means, bounds);
        const double stopEarly = crossing.At(0);
        const tBestInterim candidate{day, crossing.Total(), stopEarly * day + (1.0 - stopEarly) * T,
                                     crossing.Total() >= target};
        const bool better =
            !best || (candidate.keepsTarget && !best->keepsTarget) ||
            (candidate.keepsTarget && best->keepsTarget && candidate.expectedLength < best->expectedLength) ||
            (!candidate.keepsTarget && !best->keepsTarget && candidate.power > best->power);
        if (better)
            best = candidate;
    }
    return best;
}

namespace {

// The sequential power of any arms from grown ledgers: the ledger of one
// trial length costs one pass over its days, so the days of the analyses
// by information are found by halving over lengths (the information grows
// with the length), and only the analyses' lengths are summed.
class tGrownDesigns {
public:
    tGrownDesigns(const tTrialSetup &setup, const tInterimPlacement &placement, double alpha, const tSpending &spending,
                  const tDesignTest &test)
        : setup_(setup), placement_(placement), alpha_(alpha), spending_(spending), test_(test)
    {
    }

    // 0 where the arms make no design (no information at an analysis).
    double Power(int32_t m)
    {
        points_.clear();
        m_ = m;
        const int32_t T = setup_.MaximumTrialLength;
        const double final = PointAt(T).V;
        if (!(final > 0.0))
            return 0.0;
        std::vector<int32_t> days;
        // The first length whose information, or deaths, reach a value.
        const auto first = [&](double value, bool deaths) {
            int32_t low = 0, high = T;
            while (high - low > 1) {
                const int32_t middle = low + (high - low) / 2;
                const tPathPoint &point = PointAt(middle);
                ((deaths ? point.deaths : point.V) >= value ? high : low) = middle;
            }
            return high;
        };
        for (const double at : placement_.byEvents ? EventCounts(placement_.at) : placement_.at) {
            int32_t day = static_cast<int32_t>(at);
            if (placement_.byEvents) {
                if (!(PointAt(T).deaths >= at))
                    return 0.0;
                day = first(at, true);
            } else if (placement_.byInformation) {
                day = first(at * final, false);
            }
            if ((day >= T && !placement_.byEvents) || day < 1 || (!days.empty() && day <= days.back()))
                return 0.0;
            days.push_back(day);
        }
        if (!placement_.byEvents)
            days.push_back(T);
        // A path that holds the analyses' lengths, all that a design reads.
        tLogRankPath path(static_cast<size_t>(T));
        path.front().margin = test_.margin;
        for (const int32_t day : days)
            path[static_cast<size_t>(day - 1)] = PointAt(day);
        for (size_t k = 0; k < days.size(); ++k)
            if (!(path[static_cast<size_t>(days[k] - 1)].V > (k ? path[static_cast<size_t>(days[k - 1] - 1)].V : 0.0)))
                return 0.0;
        try {
            return DesignAt(path, days, alpha_, spending_, nullptr, test_).power;
        } catch (const tError &) {
            return 0.0;
        }
    }

private:
    const tPathPoint &PointAt(int32_t n)
    {
        if (const auto found = points_.find(n); found != points_.end())
            return found->second;
        tGrowingArms arms(setup_, n);
        const tLedger &ledger =
            arms.LedgerFor(m_, NewDrugArmFor(m_, setup_.RandomizedOD, setup_.RandomizedND));
        const tLogRankResult logRank = ComputeLogRank(ledger, n, test_.margin);
        double deaths = 0.0;
        for (int32_t d = 1; d <= n; ++d)
            deaths += ledger[static_cast<size_t>(d - 1)].arm[ND].died + ledger[static_cast<size_t>(d - 1)].arm[OD].died;
        return points_.emplace(n, tPathPoint{n, deaths, logRank.U, logRank.V, logRank.spread, test_.margin})
            .first->second;
    }

    const tTrialSetup &setup_;
    const tInterimPlacement &placement_;
    double alpha_;
    const tSpending &spending_;
    const tDesignTest &test_;
    int32_t m_ = 0;
    std::map<int32_t, tPathPoint> points_;
};

} // namespace

std::optional<tSequentialSampleSize> SolveSequentialSampleSize(const tTrialSetup &setup, const tInterimPlacement &placement,
                                                               double alpha, double target, const tSpending &spending,
                                                               const std::function<bool()> &keepGoing,
                                                               const tDesignTest &test)
{
    const int32_t mMax = LargestArmToTry(setup);
    std::map<int32_t, tSequentialPoint> points;
    const auto point = [&](int32_t m) {
        if (const auto found = points.find(m); found != points.end())
            return found->second;
        if (keepGoing && !keepGoing())
            throw tStopped{};
        const tTrialSetup design = WithArmsFor(setup, m);
        const tLogRankPath path = PathOf(design, keepGoing, test.margin);
        if (path.empty() && design.MaximumTrialLength > 0)
            throw tStopped{};
        tSequentialPoint result{design.RandomizedOD, design.RandomizedND, 0.0, 0.0};
        // A design without information (no events at an interim) has no power.
        try {
            const tSequentialDesign sequential = Design(path, placement, alpha, spending, nullptr, test);
            result.power = sequential.power;
            result.expectedLength = sequential.expectedLength;
        } catch (const tError &) {
        }
        points.emplace(m, result);
        return result;
    };
    try {
        // The information fractions or days must make a design at the arms
        // given: that is where a fault in them is reported.
        Design(PathOf(setup, {}, test.margin), placement, alpha, spending, nullptr, test);
        const int32_t m0 = std::max(1, setup.RandomizedOD);
        const auto reaches = [&](int32_t m) { return point(m).power >= target; };
        // Halving on grown ledgers costs a few passes over the days per
        // design instead of a sweep of every trial length; the simulated
        // designs at the answer and one below decide, and where they do not
        // agree with it the halving runs on simulated designs.
        if (tGrowingArms(setup, 1).calendarFree()) {
            tGrownDesigns grown(setup, placement, alpha, spending, test);
            const int32_t proposed = BisectReaching(
                [&](int32_t m) {
                    if (keepGoing && !keepGoing())
                        throw tStopped{};
                    return grown.Power(m) >= target;
                },
                m0, mMax);
            if (proposed > 0 && reaches(proposed) && (proposed == 1 || !reaches(proposed - 1)))
                return SmallestArmsAt<tSequentialPoint>(point, proposed, mMax);
        }
        const int32_t answer = BisectReaching(reaches, m0, mMax);
        return SmallestArmsAt<tSequentialPoint>(point, answer, mMax);
    } catch (const tStopped &) {
        return std::nullopt;
    }
}

namespace {

// The design's name, short as the log and options write it, or in words.
std::string NameOfDesign(const tSpending &spending, const tDesignTest &test, bool words)
{
    std::string name = (words ? spending.Title() : spending.Name()) + " spending";
    if (test.spendOnDeaths)
        name += words ? " on the fraction of deaths" : " on deaths";
    if (test.IsDefault())
        return name;
    name += test.sided == 1 ? ", one-sided" : ", two-sided";
    if (test.futility)
        name += words ? ", futility by " + test.futility->Title() + (test.binding ? " (binding)" : " (non-binding)")
                      : ", futility " + test.futility->Name() + (test.binding ? " binding" : " non-binding");
    if (!test.futilityZ.empty()) {
        std::string bounds;
        for (const double z : test.futilityZ)
            bounds += (bounds.empty() ? "" : ",") + StringFormat("%g", z);
        name += words ? ", futility at Z " + bounds + (test.binding ? " (binding)" : " (non-binding)")
                      : ", futility Z " + bounds + (test.binding ? " binding" : " non-binding");
    }
    if (!test.looks.empty()) {
        std::string looks;
        for (const tLook look : test.looks)
            looks += (looks.empty() ? "" : ",") + std::string(LookName(look));
        name += (words ? ", interims testing " : ", interims test ") + looks;
    }
    if (test.margin != 1.0)
        name += StringFormat(", non-inferiority margin %g", test.margin);
    return name;
}

} // namespace

std::string DesignName(const tSpending &spending, const tDesignTest &test)
{
    return NameOfDesign(spending, test, false);
}

std::string DesignTitle(const tSpending &spending, const tDesignTest &test)
{
    return NameOfDesign(spending, test, true);
}

namespace {

// ", deaths fraction 0.504" where the bounds spend on deaths.
std::string DeathsFraction(const tDesignTest &test, const tAnalysis &analysis)
{
    return test.spendOnDeaths ? StringFormat(", deaths fraction %.3f", analysis.spendingTime) : std::string();
}

} // namespace

std::vector<std::string> SequentialLogLines(const tSequentialDesign &design)
{
    std::vector<std::string> lines;
    const size_t K = design.analyses.size();
    if (!design.test.IsDefault()) {
        for (size_t k = 0; k < K; ++k) {
            const tAnalysis &a = design.analyses[k];
            const bool futility = !std::isnan(a.futilityBound);
            const std::string efficacy =
                std::isnan(a.bound) ? std::string("no efficacy bound")
                                    : StringFormat("efficacy bound %.3f (nominal p %.5f)", a.bound, a.nominalP);
            lines.push_back(StringFormat(
                "%s analysis %zu of %zu: day %d, information fraction %.3f%s, %.0f deaths, Z %.3f, %s%s, alpha spent "
                "%.5f, reached %.4f, stops for efficacy %.4f%s, cumulative power %.4f",
                k + 1 == K ? "final" : "interim", k + 1, K, a.length, a.informationFraction,
                DeathsFraction(design.test, a).c_str(), a.deaths, a.Z,
                efficacy.c_str(), futility ? StringFormat(", futility bound %.3f", a.futilityBound).c_str() : "",
                a.alphaSpent, a.reach, a.efficacyStop,
                futility ? StringFormat(", stops for futility %.4f", a.futilityStop).c_str() : "", a.cumulativePower));
        }
        // Against a margin, "without an effect" is the trial at relative
        // risk 1, which the score at the margin sees with a drift of its own.
        const bool margin = design.test.margin != 1.0;
        std::string line = StringFormat(
            "group-sequential log-rank design (%s): power %.4f (fixed design %.4f); expected length %.1f days and "
            "%.1f deaths, without an effect%s %.1f days and %.1f deaths",
            DesignName(design.spending, design.test).c_str(), design.power, design.fixedPower, design.expectedLength,
            design.expectedDeaths, margin ? " (relative risk 1)" : "", design.expectedLengthNull,
            design.expectedDeathsNull);
        if (design.test.HasFutility())
            line += StringFormat("; a futility stop without an effect %.4f", design.futilityStopNull);
        if (margin && !std::isnan(design.sizeAtMargin))
            line += StringFormat("; at a relative risk of %g, the margin, non-inferiority is concluded with chance %.4f",
                                 design.test.margin, design.sizeAtMargin);
        lines.push_back(line);
        return lines;
    }
    for (size_t k = 0; k < K; ++k) {
        const tAnalysis &a = design.analyses[k];
        lines.push_back(StringFormat("%s analysis %zu of %zu: day %d, information fraction %.3f%s, %.0f deaths, Z "
                                     "%.3f, bound %.3f (nominal p %.5f), alpha spent %.5f, reached %.4f, stops for "
                                     "efficacy %.4f, cumulative power %.4f",
                                     k + 1 == K ? "final" : "interim", k + 1, K, a.length, a.informationFraction,
                                     DeathsFraction(design.test, a).c_str(), a.deaths, a.Z, a.bound, a.nominalP, a.alphaSpent, a.reach, a.efficacyStop,
                                     a.cumulativePower));
    }
    lines.push_back(StringFormat("group-sequential log-rank design (%s): power %.4f (fixed design %.4f); "
                                 "expected length %.1f days and %.1f deaths, without an effect %.1f days and %.1f deaths",
                                 DesignName(design.spending, design.test).c_str(), design.power, design.fixedPower, design.expectedLength,
                                 design.expectedDeaths, design.expectedLengthNull, design.expectedDeathsNull));
    return lines;
}

std::string SequentialSolveLine(const tSequentialSampleSize &solve, const tSpending &spending, double alpha,
                                double target, const tDesignTest &test)
{
    const tSequentialPoint &at = solve.at;
    const std::string level = StringFormat("%s level %g", test.sided == 1 ? "one-sided" : "two-sided", alpha);
    if (!solve.reachable)
        return StringFormat("group-sequential log-rank design (%s): power %s at %s is not reached with up to %d + "
                            "%d subjects (old drug + new drug); they give %s.",
                            DesignName(spending, test).c_str(), TargetPercent(target).c_str(), level.c_str(),
                            at.RandomizedOD, at.RandomizedND, PowerPercent(at.power, target).c_str());
    std::string line = StringFormat("group-sequential log-rank design (%s): %d + %d subjects (old drug + new drug) "
                                    "give power %s at %s, expected length %.1f days",
                                    DesignName(spending, test).c_str(), at.RandomizedOD, at.RandomizedND,
                                    PowerPercent(at.power, target).c_str(), level.c_str(), at.expectedLength);
    if (solve.below)
        line += StringFormat("; %d + %d give %s.", solve.below->RandomizedOD, solve.below->RandomizedND,
                             PowerPercent(solve.below->power, target).c_str());
    else
        line += "; no smaller trial is possible.";
    return line;
}

std::string BestInterimLine(const tBestInterim &best, double target)
{
    // Without a day that keeps the target, many days tie for the highest
    // power within rounding: none of them is named.
    if (!best.keepsTarget)
        return StringFormat("no interim day keeps the target power of %s: one interim analysis gives at most %s",
                            TargetPercent(target).c_str(), PowerPercent(best.power, target).c_str());
    return StringFormat("best interim analysis: day %d, power %s, expected length %.1f days", best.length,
                        PowerPercent(best.power, target).c_str(), best.expectedLength);
}
