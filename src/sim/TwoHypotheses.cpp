// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoHypotheses.h"

#include "Statistics.h"
#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Each arm is scaled by the share and rounded to the nearest whole subject, each part on its own:
// 400 subjects at 0.3 give 120, the rest at 0.7 give 280, and 5 subjects split at 0.5 give 3 and
// 3.
tTrialSetup WithShare(tTrialSetup setup, double share)
{
    setup.RandomizedOD = static_cast<int32_t>(std::lround(setup.RandomizedOD * share));
    setup.RandomizedND = static_cast<int32_t>(std::lround(setup.RandomizedND * share));
    return setup;
}

// The log-rank sums of every trial length 1..T of one or two pooled trials.
tLogRankPath PathOfTrials(const tTrialSetup &one, const tTrialSetup *other, const std::function<bool()> &keepGoing)
{
    // Both sweeps run to the first setup's maximum length T, so entry n - 1 of the path holds day
    // n; AnalysesAt and TwoHypothesesOf index it that way.
    const int32_t T = one.MaximumTrialLength;
    tTrialSweep first(one, T);
    std::optional<tTrialSweep> second;
    if (other)
        second.emplace(*other, T);
    tLogRankPath path;
    for (int32_t n = 1; n <= T; ++n) {
        // The stop is asked for at days 1, 65, 129 and so on, not every day; a stop gives an empty
        // path, which TwoHypothesesOf reads as a halt.
        if (keepGoing && n % 64 == 1 && !keepGoing())
            return {};
        first.SimulateTo(n);
        tLedger ledger = first.Ledger();
        if (second) {
            second->SimulateTo(n);
            // Pooling the two ledgers gives the log-rank sums of the combined trial, as with all
            // comers being the rest and the subgroup together.
            ledger = PooledLedger(ledger, second->Ledger());
        }
        const tLogRankResult sums = ComputeLogRank(ledger, n, 1.0, false);
        // The spread is left empty here; SpreadsAt fills it later for the analysis days only.
        path.push_back({n, sums.deaths, sums.U, sums.V, {}, 1.0});
    }
    return path;
}

// The score's spread under the design's hazards at each of the days, from
// trials run to them afresh: the path leaves it out, for speed.
struct tHalted {};

// The days are run in the order given on one pair of sweeps, each advanced from where the last day
// left it, and one spread is returned per day.
std::vector<tSpread> SpreadsAt(const tTrialSetup &one, const tTrialSetup *other, const std::vector<int32_t> &days,
                               const std::function<bool()> &keepGoing)
{
    const int32_t T = one.MaximumTrialLength;
    // A long trial asks for a stop within itself.
    const auto asked = [&] {
        // Throwing unwinds out of SimulateTo through the sweep; TwoHypothesesOf catches tHalted
        // and returns nothing.
        if (keepGoing && !keepGoing())
            throw tHalted{};
    };
    tTrialSweep first(one, T);
    // SetYield lets the sweep run the check while it simulates, so a stop need not wait for a long
    // day to finish.
    first.SetYield(asked);
    std::optional<tTrialSweep> second;
    if (other) {
        second.emplace(*other, T);
        second->SetYield(asked);
    }
    std::vector<tSpread> spreads;
    for (const int32_t day : days) {
        first.SimulateTo(day);
        tLedger ledger = first.Ledger();
        if (second) {
            second->SimulateTo(day);
            ledger = PooledLedger(ledger, second->Ledger());
        }
        spreads.push_back(ComputeLogRank(ledger, day, 1.0, true).spread);
    }
    return spreads;
}

// The fractions are information over the information at the last given day, so the last fraction
// is 1; with U = -12 and V = 36 the Z is -12 / 6 = -2. The days must be non-empty and lie within
// 1..path.size().
tHypothesisAnalyses AnalysesAt(const tLogRankPath &path, const std::vector<int32_t> &days)
{
    tHypothesisAnalyses a;
    a.days = days;
    const double last = path[static_cast<size_t>(days.back() - 1)].V;
    for (const int32_t day : days) {
        const tPathPoint &p = path[static_cast<size_t>(day - 1)];
        // The negated tests also reject a NaN information, and either a day without information or
        // a final day without it fails.
        if (!(p.V > 0.0) || !(last > 0.0))
            throw tError(StringFormat("no deaths are expected by day %d: an analysis needs information", day));
        a.deaths.push_back(p.deaths);
        a.information.push_back(p.V);
        a.fractions.push_back(p.V / last);
        a.Z.push_back(p.U / std::sqrt(p.V));
    }
    return a;
}

} // namespace

const tSpending &HypothesisSpending(const tTwoHypothesesRequest &request, size_t h)
{
    // Only H2 with its own spending gets it; H1, and H2 without one, use the design's spending.
    return h == 1 && request.secondSpending ? *request.secondSpending : request.spending;
}

std::array<tHypothesisPlan, 2> PlansOf(const tTwoHypothesesRequest &request, const tTwoHypotheses &result)
{
    std::array<tHypothesisPlan, 2> plans;
    for (size_t h = 0; h < 2; ++h) {
        const tHypothesisAnalyses &a = result.analyses[h];
        // The spreads are copied too, so they must already be filled by SpreadsAt.
        plans[h] = {a.fractions, a.Z, HypothesisSpending(request, h), a.days, a.spreads};
    }
    return plans;
}

std::array<tTrialSetup, 2> SubgroupParts(const tTwoHypothesesRequest &request)
{
    // The open interval leaves both parts some of the subjects; share 0 or 1 is refused.
    if (!(request.share > 0.0 && request.share < 1.0))
        throw tError("a subgroup's share of the subjects is above 0 and below 1");
    // The subgroup takes H2's setup at the share and the rest takes the design's setup at 1 -
    // share: with 100 + 100 at 0.25 the subgroup has 25 + 25 and the rest 75 + 75.
    const tTrialSetup part = WithShare(request.second, request.share);
    if (part.RandomizedOD < 1 || part.RandomizedND < 1)
        throw tError("the subgroup's share leaves an arm without subjects");
    return {WithShare(request.first, 1.0 - request.share), part};
}

std::optional<tTwoHypotheses> TwoHypothesesOf(const tTwoHypothesesRequest &request,
                                              const std::function<bool()> &keepGoing)
{
    const bool subgroup = request.kind == tSecondKind::Subgroup;
    tLogRankPath firstPath, secondPath;
    // With a subgroup, H1's path pools the rest with the subgroup and H2's path is the subgroup
    // alone; with two end points each path is its own trial on all subjects.
    if (subgroup) {
        const auto [rest, part] = SubgroupParts(request);
        firstPath = PathOfTrials(rest, &part, keepGoing);
        secondPath = PathOfTrials(part, nullptr, keepGoing);
    } else {
        firstPath = PathOfTrials(request.first, nullptr, keepGoing);
        secondPath = PathOfTrials(request.second, nullptr, keepGoing);
    }
    // An empty path only comes from a stop in PathOfTrials.
    if (firstPath.empty() || secondPath.empty())
        return std::nullopt;
    const auto daysOf = [](const tLogRankPath &path, const tInterimPlacement &placement) {
        // Without a placement there is one analysis, on the path's last day, the maximum length.
        return placement.empty() ? std::vector<int32_t>{static_cast<int32_t>(path.size())}
                                 : AnalysisDays(path, placement);
    };
    const std::vector<int32_t> days1 = daysOf(firstPath, request.placement);
    // Without its own placement H2 is analysed on H1's days.
    std::vector<int32_t> days2 = days1;
    if (request.secondPlacement) {
        try {
            days2 = daysOf(secondPath, *request.secondPlacement);
        } catch (const tError &error) {
            throw tError(std::string("H2's own analyses: ") + error.what());
        }
    }
    tTwoHypotheses result;
    // AnalysesAt throws tError when an analysis day has no information; that error passes to the
    // caller.
    result.analyses = {AnalysesAt(firstPath, days1), AnalysesAt(secondPath, days2)};
    try {
        if (subgroup) {
            // SubgroupParts is called again on the same request, so it gives the same parts as
            // above.
            const auto [rest, part] = SubgroupParts(request);
            result.analyses[0].spreads = SpreadsAt(rest, &part, days1, keepGoing);
            result.analyses[1].spreads = SpreadsAt(part, nullptr, days2, keepGoing);
        } else {
            result.analyses[0].spreads = SpreadsAt(request.first, nullptr, days1, keepGoing);
            result.analyses[1].spreads = SpreadsAt(request.second, nullptr, days2, keepGoing);
        }
    } catch (const tHalted &) {
        return std::nullopt;
    }
    // Both hypotheses' information on the calendar of every analysis day.
    const std::vector<int32_t> calendar = CalendarOf(days1, days2);
    std::array<std::vector<double>, 2> information;
    for (const int32_t day : calendar) {
        information[0].push_back(firstPath[static_cast<size_t>(day - 1)].V);
        information[1].push_back(secondPath[static_cast<size_t>(day - 1)].V);
    }
    // Each hypothesis's analyses are mapped to their positions in the sorted calendar: with days1
    // 200, 400, days2 300, 400 and a calendar 200, 300, 400, at is 0, 2 and 1, 2.
    std::array<std::vector<size_t>, 2> at;
    for (size_t h = 0; h < 2; ++h)
        for (const int32_t day : h == 0 ? days1 : days2)
            at[h].push_back(static_cast<size_t>(std::lower_bound(calendar.begin(), calendar.end(), day) -
                                                calendar.begin()));
    std::vector<std::vector<double>> R;
    if (subgroup) {
        // A subgroup's correlation is computed from the two information sequences; the end points'
        // correlation is the user's input.
        R = SubgroupCorrelation(information[0], information[1], at);
        result.correlationComputed = true;
        // The value reported is R's last entry in the row of H1's final analysis.
        result.correlation = R[days1.size() - 1].back();
    } else {
        R = EndpointCorrelation(information[0], information[1], request.correlation, at);
        result.correlation = request.correlation;
    }
    result.finalCorrelation = R[days1.size() - 1].back();
    const std::array<tHypothesisPlan, 2> plans = PlansOf(request, result);
    try {
        double inflation = 1.0;
        // Only a subgroup with useCorrelation sharpens the levels; otherwise the inflation stays
        // 1.
        if (subgroup && request.useCorrelation) {
            const std::optional<double> sharpened =
                SharpenedInflation(plans, request.graph, request.alpha, R, keepGoing);
            // An empty result from SharpenedInflation is taken as a stop.
            if (!sharpened)
                return std::nullopt;
            inflation = *sharpened;
        }
        if (keepGoing && !keepGoing())
            return std::nullopt;
        // The seed is fixed, so every call draws the same normals; SolveTwoHypotheses relies on
        // this for powers that grow with the arms.
        result.graphical =
            GraphicalPower(plans, R, request.graph, request.alpha, request.draws, 20261214, inflation, keepGoing);
        if (keepGoing && !keepGoing())
            return std::nullopt;
    } catch (const std::invalid_argument &error) {
        // Argument errors from the graphical procedure reach the caller as tError, like the other
        // failures here.
        throw tError(error.what());
    }
    return result;
}

std::optional<tTwoHypothesesSolve> SolveTwoHypotheses(const tTwoHypothesesRequest &request,
                                                      const std::array<double, 2> &targets,
                                                      const std::function<bool()> &keepGoing)
{
    struct tStopped {};
    // The search never goes past the smaller of the two setups' largest arms.
    const int32_t mMax = std::min(LargestArmToTry(request.first), LargestArmToTry(request.second));
    std::map<int32_t, tTwoHypothesesPoint> points;
    // Each arm size is evaluated at most once; BisectReaching and SmallestArmsAt may ask for the
    // same m again.
    const auto point = [&](int32_t m) {
        if (const auto found = points.find(m); found != points.end())
            return found->second;
        tTwoHypothesesRequest design = request;
        design.first = WithArmsFor(request.first, m);
        // The second trial is of the same subjects: the same arms.
        design.second = WithArmsFor(request.second, m);
        // The second trial takes the first's new-drug arm so both hypotheses count the same
        // subjects.
        design.second.RandomizedND = design.first.RandomizedND;
        const std::optional<tTwoHypotheses> result = TwoHypothesesOf(design, keepGoing);
        if (!result)
            throw tStopped{};
        const tTwoHypothesesPoint p{design.first.RandomizedOD, design.first.RandomizedND,
                                    {result->graphical.hypotheses[0].power, result->graphical.hypotheses[1].power}};
        points.emplace(m, p);
        return p;
    };
    try {
        const int32_t answer = BisectReaching(
            [&](int32_t m) {
                const tTwoHypothesesPoint p = point(m);
                // An arm size reaches the goal only when both powers meet their targets.
                return p.power[0] >= targets[0] && p.power[1] >= targets[1];
            },
            std::max(1, request.first.RandomizedOD), mMax);
        return SmallestArmsAt<tTwoHypothesesPoint>(point, answer, mMax);
    } catch (const tStopped &) {
        return std::nullopt;
    }
}

std::string TwoHypothesesSolveLine(const tTwoHypothesesSolve &solve, const std::array<double, 2> &targets)
{
    const tTwoHypothesesPoint &at = solve.at;
    // When the targets are not reached, the line reports the powers at the arms in solve.at.
    if (!solve.reachable)
        return StringFormat("two hypotheses: no arms up to %d + %d give each its target power (%.4g %% and %.4g %%) "
                            "with the level passed on: %.1f %% and %.1f %% there",
                            at.RandomizedOD, at.RandomizedND, 100.0 * targets[0], 100.0 * targets[1],
                            100.0 * at.power[0], 100.0 * at.power[1]);
    std::string line = StringFormat("two hypotheses: %d + %d subjects (old drug + new drug) give H1 %.1f %% and H2 "
                                    "%.1f %% with the level passed on (targets %.4g %% and %.4g %%)",
                                    at.RandomizedOD, at.RandomizedND, 100.0 * at.power[0], 100.0 * at.power[1],
                                    100.0 * targets[0], 100.0 * targets[1]);
    // The arms one step below, when given, show that they fall short.
    if (solve.below)
        line += StringFormat("; %d + %d give %.2f %% and %.2f %%", solve.below->RandomizedOD,
                             solve.below->RandomizedND, 100.0 * solve.below->power[0], 100.0 * solve.below->power[1]);
    return line;
}

std::string HypothesisNodeText(const tTwoHypotheses &result, const tTwoHypothesesRequest &request, size_t h)
{
    const bool subgroup = request.kind == tSecondKind::Subgroup;
    // The names follow the kind: all comers and the subgroup, or the design's end point and the
    // second end point.
    const char *name = h == 0 ? (subgroup ? "all comers" : "the design's end point")
                              : (subgroup ? "the subgroup" : "the second end point");
    const tHypothesisResult &r = result.graphical.hypotheses[h];
    return StringFormat("H%zu: %s\nlevel %.4g (weight %g)\npower %.1f %%", h + 1, name, r.levelBefore,
                        request.graph.weights[h], 100.0 * r.power);
}

std::vector<std::string> TwoHypothesesLines(const tTwoHypotheses &result, const tTwoHypothesesRequest &request)
{
    const bool subgroup = request.kind == tSecondKind::Subgroup;
    // Only the subgroup's name carries its share of the subjects.
    const std::array<std::string, 2> names = {subgroup ? "H1 (all comers)" : "H1 (the design's end point)",
                                              subgroup ? StringFormat("H2 (the subgroup, %g of the subjects)",
                                                                      request.share)
                                                       : std::string("H2 (the second end point)")};
    std::vector<std::string> lines;
    for (size_t h = 0; h < 2; ++h) {
        const tHypothesisResult &r = result.graphical.hypotheses[h];
        const tHypothesisAnalyses &a = result.analyses[h];
        const tSpending &spending = HypothesisSpending(request, h);
        // 2 - h names the other hypothesis: H2 for h = 0 and H1 for h = 1. The spending's title is
        // added only when there are interim analyses.
        lines.push_back(StringFormat("%s: one-sided level %.4g, %.4g once H%zu is rejected; power %.1f %% with "
                                     "the level passed on%s",
                                     names[h].c_str(), r.levelBefore, r.levelAfter, 2 - h, 100.0 * r.power,
                                     a.days.size() > 1 ? ("; " + spending.Title() + " spending").c_str() : ""));
        // One line per analysis gives the bounds at the initial level and at the level raised by
        // passing.
        for (size_t k = 0; k < a.days.size(); ++k)
            lines.push_back(StringFormat("  analysis %zu (day %d): %.1f deaths, information fraction %.3f, Z %.3f, "
                                         "bound %.3f (%.3f at the increased level)",
                                         k + 1, a.days[k], a.deaths[k], a.fractions[k], a.Z[k], r.boundsBefore[k],
                                         r.boundsAfter[k]));
    }
    const tGraphicalResult &g = result.graphical;
    // The source of the correlation depends on the kind: computed for a subgroup, and then used
    // for the bounds too only with useCorrelation.
    lines.push_back(StringFormat("familywise: at least one rejected %.1f %%, both %.1f %% (%lld draws of the joint "
                                 "normal, standard error at most %.2f points; %s)",
                                 100.0 * g.atLeastOne, 100.0 * g.both, static_cast<long long>(g.draws),
                                 100.0 * g.standardError,
                                 result.correlationComputed
                                     ? StringFormat("the correlation from the shared deaths, %.3f at the final "
                                                    "analyses, used for %s",
                                                    result.correlation,
                                                    request.useCorrelation ? "the bounds and the power"
                                                                           : "the power only")
                                           .c_str()
                                     : StringFormat("end points correlated %g, for the power only", result.correlation)
                                           .c_str()));
    lines.push_back(StringFormat(
        "multiplicity: H1 is tested at one-sided level %.4g and H2 at %.4g; when one is rejected, %g of its level "
        "(H1 to H2) or %g (H2 to H1) passes to the other, which is then tested at its increased level with bounds "
        "from its own spending function at that level, at every analysis so far and later; the familywise error "
        "is at most %.4g whatever the correlation of the two statistics",
        request.graph.weights[0] * request.alpha, request.graph.weights[1] * request.alpha, request.graph.pass[0],
        request.graph.pass[1], request.alpha));
    // With a sharpened inflation the plain rule line is replaced by one describing the weighted
    // parametric test.
    if (g.inflation > 1.0)
        lines.back() = StringFormat(
            "multiplicity: H1 and H2 are first tested together, at one-sided levels %.4g and %.4g: their shares %g "
            "and %g of %.4g raised %.4f times so that, by the correlation of the subgroup's and all comers' "
            "statistics from the shared deaths, the chance that either crosses its bounds without an effect is "
            "exactly %.4g (the weighted parametric test; in the trial the correlation comes from the deaths seen at "
            "each analysis); when one is rejected, %g of its level (H1 to H2) or %g (H2 to H1) passes to the "
            "other, which is then tested at its increased level (at most %.4g and %.4g) with bounds from its "
            "own spending function, at every analysis so far and later",
            g.hypotheses[0].levelBefore, g.hypotheses[1].levelBefore, request.graph.weights[0],
            request.graph.weights[1], request.alpha, g.inflation, request.alpha, request.graph.pass[0],
            request.graph.pass[1], g.hypotheses[0].levelAfter, g.hypotheses[1].levelAfter);
    return lines;
}
