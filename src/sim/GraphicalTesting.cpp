// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphicalTesting.h"

#include "GroupSequential.h"
#include "MultivariateNormal.h"

#include <pcg_random.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

std::vector<int32_t> CalendarOf(const std::vector<int32_t> &days1, const std::vector<int32_t> &days2)
{
    std::vector<int32_t> calendar(days1);
    calendar.insert(calendar.end(), days2.begin(), days2.end());
    std::sort(calendar.begin(), calendar.end());
    calendar.erase(std::unique(calendar.begin(), calendar.end()), calendar.end());
    return calendar;
}

namespace {

// Both hypotheses' correlation from each one's information on the calendar
// and what the two scores share up to a day, `shared(m)`.
template <class tShared>
std::vector<std::vector<double>> CalendarCorrelation(const std::array<const std::vector<double> *, 2> &information,
                                                     const std::array<std::vector<size_t>, 2> &given,
                                                     const tShared &shared)
{
    std::array<std::vector<size_t>, 2> at = given;
    for (size_t h = 0; h < 2; ++h)
        if (at[h].empty())
            for (size_t c = 0; c < information[h]->size(); ++c)
                at[h].push_back(c);
    const size_t K1 = at[0].size(), n = K1 + at[1].size();
    const auto hypothesis = [&](size_t i) { return i < K1 ? size_t{0} : size_t{1}; };
    const auto day = [&](size_t i) { return i < K1 ? at[0][i] : at[1][i - K1]; };
    const auto info = [&](size_t i) { return (*information[hypothesis(i)]).at(day(i)); };
    std::vector<std::vector<double>> R(n, std::vector<double>(n));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const size_t m = std::min(day(i), day(j));
            const double common = hypothesis(i) == hypothesis(j) ? (*information[hypothesis(i)]).at(m) : shared(m);
            R[i][j] = i == j ? 1.0 : common / std::sqrt(info(i) * info(j));
        }
    return R;
}

} // namespace

std::vector<std::vector<double>> EndpointCorrelation(const std::vector<double> &information1,
                                                     const std::vector<double> &information2, double rho,
                                                     const std::array<std::vector<size_t>, 2> &at)
{
    return CalendarCorrelation({&information1, &information2}, at, [&](size_t m) {
        return rho * std::sqrt(information1.at(m) * information2.at(m));
    });
}

std::vector<std::vector<double>> SubgroupCorrelation(const std::vector<double> &informationAll,
                                                     const std::vector<double> &informationSubgroup,
                                                     const std::array<std::vector<size_t>, 2> &at)
{
    return CalendarCorrelation({&informationAll, &informationSubgroup}, at,
                               [&](size_t m) { return informationSubgroup.at(m); });
}

namespace {

std::vector<std::vector<double>> Cholesky(const std::vector<std::vector<double>> &R)
{
    const size_t n = R.size();
    std::vector<std::vector<double>> L(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) {
        if (R[i].size() != n || std::abs(R[i][i] - 1.0) > 1e-9)
            throw std::invalid_argument("the hypotheses' correlation is not a correlation matrix");
        for (size_t j = 0; j <= i; ++j) {
            double s = R[i][j];
            for (size_t m = 0; m < j; ++m)
                s -= L[i][m] * L[j][m];
            if (i == j) {
                if (s < -1e-9)
                    throw std::invalid_argument("the hypotheses' correlation is not positive semi-definite");
                L[i][i] = s > 1e-12 ? std::sqrt(s) : 0.0;
            } else {
                L[i][j] = L[j][j] > 0.0 ? s / L[j][j] : 0.0;
            }
        }
    }
    return L;
}

std::vector<double> BoundsAt(const tHypothesisPlan &plan, double level)
{
    if (level <= 0.0)
        return std::vector<double>(plan.fractions.size(), kNoBound);
    return OneSidedBounds(plan.fractions, level, plan.spending).efficacy;
}

} // namespace

tGraphicalProcedure::tGraphicalProcedure(const std::array<tHypothesisPlan, 2> &plans, const tGraph &graph,
                                         double alpha, double inflation)
{
    for (size_t h = 0; h < 2; ++h) {
        const tHypothesisPlan &plan = plans[h];
        const size_t K = plan.fractions.size();
        if (K == 0 || (!plan.days.empty() && plan.days.size() != K))
            throw std::invalid_argument("each hypothesis needs its analyses");
        days_[h] = plan.days;
        if (days_[h].empty())
            for (size_t k = 0; k < K; ++k)
                days_[h].push_back(static_cast<int32_t>(k));
        if (!std::is_sorted(days_[h].begin(), days_[h].end()) ||
            std::adjacent_find(days_[h].begin(), days_[h].end()) != days_[h].end())
            throw std::invalid_argument("a hypothesis's analyses fall on increasing days");
    }
    if (plans[0].days.empty() != plans[1].days.empty() ||
        (plans[0].days.empty() && plans[0].fractions.size() != plans[1].fractions.size()))
        throw std::invalid_argument("analyses without days are the other's, one for one");
    if (std::abs(graph.weights[0] + graph.weights[1] - 1.0) > 1e-9 || graph.weights[0] < 0.0 || graph.weights[1] < 0.0)
        throw std::invalid_argument("the initial weights must be shares summing to 1");
    for (const double g : graph.pass)
        if (!(g >= 0.0 && g <= 1.0))
            throw std::invalid_argument("a passing share must be from 0 to 1");
    for (size_t h = 0; h < 2; ++h) {
        tHypothesisResult &out = levels_[h];
        out.levelAfter = graph.weights[h] * alpha + graph.pass[1 - h] * graph.weights[1 - h] * alpha;
        out.levelBefore = std::min(inflation * graph.weights[h] * alpha, out.levelAfter);
        out.boundsBefore = BoundsAt(plans[h], out.levelBefore);
        out.boundsAfter = BoundsAt(plans[h], out.levelAfter);
    }
    // How many of each one's analyses have been made by each calendar day.
    const std::vector<int32_t> calendar = CalendarOf(days_[0], days_[1]);
    seen_.resize(calendar.size());
    for (size_t c = 0; c < calendar.size(); ++c)
        for (size_t h = 0; h < 2; ++h)
            seen_[c][h] = static_cast<size_t>(std::upper_bound(days_[h].begin(), days_[h].end(), calendar[c]) -
                                              days_[h].begin());
}

std::array<bool, 2> tGraphicalProcedure::Rejects(const std::vector<double> &z) const
{
    const size_t K1 = days_[0].size();
    // Day by day: each hypothesis against the bounds of its present level,
    // at its analyses so far (after a level has risen, the earlier ones
    // too); a rejection passes its level on.
    std::array<bool, 2> done = {false, false};
    for (const std::array<size_t, 2> &made : seen_)
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t h = 0; h < 2; ++h) {
                if (done[h])
                    continue;
                const std::vector<double> &b = done[1 - h] ? levels_[h].boundsAfter : levels_[h].boundsBefore;
                const size_t offset = h == 0 ? 0 : K1;
                for (size_t m = 0; m < made[h] && !done[h]; ++m)
                    if (z[offset + m] >= b[m])
                        done[h] = changed = true;
            }
        }
    return done;
}

std::optional<double> SharpenedInflation(const std::array<tHypothesisPlan, 2> &plans, const tGraph &graph,
                                         double alpha, const std::vector<std::vector<double>> &correlation,
                                         const std::function<bool()> &keepGoing)
{
    struct tStopped {};
    // How far the chance under the global null that some analysis of either
    // crosses its bound before passing lies above alpha.
    const auto familywise = [&](double inflation) {
        if (keepGoing && !keepGoing())
            throw tStopped{};
        const tGraphicalProcedure procedure(plans, graph, alpha, inflation);
        std::vector<double> lower, upper;
        for (const tHypothesisResult &h : procedure.Levels())
            for (const double b : h.boundsBefore) {
                lower.push_back(-kNoBound);
                upper.push_back(b);
            }
        if (correlation.size() != upper.size())
            throw std::invalid_argument("the correlation must cover both hypotheses at every analysis");
        return 1.0 - MvnProbability(lower, upper, correlation, 1e-5).probability - alpha;
    };
    try {
        // Past the largest useful inflation both levels stand at their caps.
        double high = 1.0;
        for (size_t h = 0; h < 2; ++h)
            if (graph.weights[h] > 0.0)
                high = std::max(high,
                                (graph.weights[h] + graph.pass[1 - h] * graph.weights[1 - h]) / graph.weights[h]);
        double fHigh = familywise(high);
        if (fHigh <= 0.0)
            return high;
        // Regula falsi, Illinois's way: the familywise error is smooth and
        // growing in the inflation, so a handful of box probabilities (each
        // good to 1e-5) find it.
        double low = 1.0, fLow = familywise(low);
        if (fLow >= 0.0)
            return low;
        int side = 0;
        for (int i = 0; i < 40 && high - low > 1e-6; ++i) {
            const double x = (low * fHigh - high * fLow) / (fHigh - fLow);
            const double f = familywise(x);
            if (std::abs(f) < 1e-6)
                return x;
            if (f < 0.0) {
                low = x;
                fLow = f;
                if (side == -1)
                    fHigh /= 2.0;
                side = -1;
            } else {
                high = x;
                fHigh = f;
                if (side == 1)
                    fLow /= 2.0;
                side = 1;
            }
        }
        return low;
    } catch (const tStopped &) {
        return std::nullopt;
    }
}

tGraphicalResult GraphicalPower(const std::array<tHypothesisPlan, 2> &plans,
                                const std::vector<std::vector<double>> &correlation, const tGraph &graph,
                                double alpha, int64_t draws, uint64_t seed, double inflation,
                                const std::function<bool()> &keepGoing)
{
    const tGraphicalProcedure procedure(plans, graph, alpha, inflation);
    for (const tHypothesisPlan &plan : plans)
        if (plan.means.size() != plan.fractions.size())
            throw std::invalid_argument("each hypothesis needs its expected Z at each analysis");
    const size_t K1 = plans[0].fractions.size(), n = procedure.Size();
    if (correlation.size() != n)
        throw std::invalid_argument("the correlation must cover both hypotheses at every analysis");
    const auto L = Cholesky(correlation);
    // Each Z's standard deviation under the design's hazards, at the bound
    // it meets first; the correlations stay the information's.
    std::vector<double> sd(n, 1.0);
    for (size_t h = 0; h < 2; ++h) {
        const std::vector<tSpread> &spreads = plans[h].spreads;
        const std::vector<double> &bounds = procedure.Levels()[h].boundsBefore;
        for (size_t k = 0; k < spreads.size() && k < bounds.size(); ++k)
            sd[(h == 0 ? 0 : K1) + k] = spreads[k].Sd(bounds[k]);
    }

    tGraphicalResult result;
    result.hypotheses = procedure.Levels();
    result.inflation = inflation;
    pcg64 rng(seed);
    std::normal_distribution<double> normal;
    std::vector<double> e(n), z(n);
    int64_t rejected[2] = {0, 0}, both = 0, any = 0;
    for (int64_t draw = 0; draw < draws; ++draw) {
        if (keepGoing && draw % 8192 == 0 && draw > 0 && !keepGoing()) {
            draws = draw;
            break;
        }
        for (double &x : e)
            x = normal(rng);
        for (size_t i = 0; i < n; ++i) {
            double s = 0.0;
            for (size_t m = 0; m <= i; ++m)
                s += L[i][m] * e[m];
            z[i] = sd[i] * s + (i < K1 ? plans[0].means[i] : plans[1].means[i - K1]);
        }
        const std::array<bool, 2> done = procedure.Rejects(z);
        rejected[0] += done[0];
        rejected[1] += done[1];
        both += done[0] && done[1];
        any += done[0] || done[1];
    }
    const auto share = [&](int64_t count) { return static_cast<double>(count) / static_cast<double>(draws); };
    result.hypotheses[0].power = share(rejected[0]);
    result.hypotheses[1].power = share(rejected[1]);
    result.both = share(both);
    result.atLeastOne = share(any);
    result.draws = draws;
    for (const double p : {result.hypotheses[0].power, result.hypotheses[1].power, result.both, result.atLeastOne})
        result.standardError = std::max(result.standardError, std::sqrt(p * (1 - p) / static_cast<double>(draws)));
    return result;
}
