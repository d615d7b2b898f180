// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimingSolve.h"

#include "TestReading.h"
#include "TrialSweep.h"
#include "model/Error.h"
#include "model/Scenario.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Thrown to unwind a search when keepGoing says no; Solve catches it and returns nullopt.
struct tStopped {};

class tQuiet : public tCaptureListener {};

// Each call captures a fresh scenario from the values, so a candidate's hazards are built for its
// own length and period. tTrialSetup::From may throw tError or tHazardRangeError for those inputs.
tTrialSetup SetupOf(const tParameterValues &values)
{
    tScenario scenario;
    tQuiet quiet;
    CaptureBasicData(scenario, values, quiet);
    return tTrialSetup::From(scenario);
}

// A sequential design's power, final day and deaths at each analysis.
// Arms or timings without information at an analysis have no power.
void SetSequential(tTimingPoint &point, const tLogRankPath &path, const tInterimPlacement &placement,
                   const tTimingDesign &design)
{
    // A tError from Design leaves power at 0 and keeps whatever length and deaths the caller put
    // in the point.
    try {
        const tSequentialDesign sequential =
            Design(path, placement, design.rule.alpha, design.spending, nullptr, design.test);
        point.power = sequential.power;
        point.length = sequential.analyses.back().length;
        point.deaths = sequential.analyses.back().deaths;
        for (const tAnalysis &analysis : sequential.analyses)
            point.analysisDeaths.push_back(analysis.deaths);
    } catch (const tError &) {
    }
}

// The design's power on a setup, with its final analysis's day and deaths.
tTimingPoint PointOf(const tTrialSetup &setup, const tTimingDesign &design, const std::function<bool()> &keepGoing)
{
    // Starts from the setup's length, recruitment and arms, with power and deaths 0 until a
    // reading fills them.
    tTimingPoint point{setup.MaximumTrialLength, setup.RecruitmentPeriod, setup.RandomizedOD, setup.RandomizedND,
                       0.0, 0.0, {}};
    const int32_t T = setup.MaximumTrialLength;
    // No placement means the fixed design: one log-rank reading on the trial of exactly T days.
    if (design.placement.empty()) {
        tTrialSweep sweep(setup, T);
        // One long trial takes long enough that a stop is asked within it.
        sweep.SetYield([&] {
            if (keepGoing && !keepGoing())
                throw tStopped{};
        });
        sweep.SimulateTo(T);
        const tPowerReader reader(design.rule);
        const tTestReading reading = ReadTest(sweep.Ledger(), T, tTest::LogRank, std::nullopt, reader);
        point.power = reading.Power(reader);
        point.deaths = reading.deaths;
        return point;
    }
    // An empty path for a positive length is taken as a stop: it throws tStopped rather than
    // giving a point with zero power.
    const tLogRankPath path = PathOf(setup, keepGoing, design.rule.margin);
    if (path.empty() && T > 0)
        throw tStopped{};
    SetSequential(point, path, design.placement, design);
    return point;
}

// Halving from the value at hand to the first that reaches (the one below
// not reaching), each value's point read once.
std::optional<tTimingSolve> Solve(const std::function<tTimingPoint(int32_t)> &at, int32_t start, int32_t most,
                                  double target, std::string bound)
{
    // Memo by value, so the bisection and the confirmation after it read each value's point only
    // once.
    std::map<int32_t, tTimingPoint> points;
    const auto point = [&](int32_t value) {
        if (const auto found = points.find(value); found != points.end())
            return found->second;
        return points.emplace(value, at(value)).first->second;
    };
    try {
        // The start is clamped to 1..most. For example, a start of 0 becomes 1, and a start of
        // 20000 with most 10000 becomes 10000.
        const int32_t answer = BisectReaching([&](int32_t value) { return point(value).power >= target; },
                                              std::clamp(start, 1, most), most);
        // The answer and its neighbour are read through the same memo.
        tTimingSolve solve{SmallestArmsAt<tTimingPoint>(point, answer, most), std::move(bound)};
        return solve;
    } catch (const tStopped &) {
        return std::nullopt;
    }
}

// The parameter's maximum, truncated to a whole number of days.
int32_t Limit(tParam id) { return static_cast<int32_t>(ParameterInfo(id).maximum); }

std::string LongestTrial() { return StringFormat("the maximum trial length of %d days", Limit(tParam::MaximumTrialLength)); }

} // namespace

std::optional<tTimingSolve> SolveLength(const tParameterValues &values, const tTimingDesign &design,
                                        const std::function<bool()> &keepGoing)
{
    // This search moves the trial length, so a final analysis placed at an event count cannot
    // follow it.
    if (design.placement.byEvents)
        throw tError("the shortest trial length has its final analysis at that length, not at a number of events");
    // Read once: its arms are put back into every candidate, so all lengths are searched with the
    // same arms.
    const tTrialSetup given = SetupOf(values);
    return Solve(
        [&](int32_t length) {
            if (keepGoing && !keepGoing())
                throw tStopped{};
            // A copy of the inputs in which only the maximum trial length changes.
            tParameterValues candidate = values;
            candidate.SetWhole(tParam::MaximumTrialLength, length);
            tTrialSetup setup = SetupOf(candidate);
            setup.RandomizedOD = given.RandomizedOD;
            setup.RandomizedND = given.RandomizedND;
            return PointOf(setup, design, keepGoing);
        },
        given.MaximumTrialLength, Limit(tParam::MaximumTrialLength), design.target, LongestTrial());
}

std::optional<tTimingSolve> SolveRecruitment(const tParameterValues &values, const tTimingDesign &design,
                                             const std::function<bool()> &keepGoing)
{
    if (design.placement.byEvents)
        throw tError("the shortest recruitment keeps the follow-up after it, not analyses at numbers of events");
    const tTrialSetup given = SetupOf(values);
    // Held at least 1, because periodFor and arm divide by it.
    const int32_t R = std::max(1, given.RecruitmentPeriod);
    // This follow-up is added to every candidate period, so the time after recruitment ends stays
    // as given.
    const int32_t followUp = given.MaximumTrialLength - R;
    if (followUp < 0)
        throw tError(StringFormat("the recruitment period of %d days is longer than the trial of %d days: there is no "
                                  "follow-up after it to keep",
                                  R, given.MaximumTrialLength));
    // The longest period with that follow-up after it: the longest trial
    // the inputs allow, or arms of the most subjects a search tries. A
    // period past the recruitment input's own range is a longer trial, not
    // a different one: a direct run takes it too.
    const int64_t larger = std::max(given.RandomizedOD, given.RandomizedND);
    // The period at which the larger arm reaches `arms` subjects at the given pace. For example, R
    // 100 and a larger arm of 300 give floor(600.5 * 100 / 300) = 200 for arms of 600.5.
    const auto periodFor = [&](double arms) { return static_cast<int64_t>(std::floor(arms * R / std::max<int64_t>(1, larger))); };
    int32_t most = Limit(tParam::MaximumTrialLength) - followUp;
    std::string bound = LongestTrial();
    // The half keeps the rounding in `arm` near kMaxArmForSampleSize. When this period is below
    // the length limit, it becomes the search's upper end and is named as the bound.
    if (const int64_t armsMost = periodFor(kMaxArmForSampleSize + 0.5); armsMost < most) {
        most = static_cast<int32_t>(std::max<int64_t>(1, armsMost));
        bound = StringFormat("arms of at most %d subjects", kMaxArmForSampleSize);
    }
    // The arms' pace per day, kept: whole subjects, at least one.
    const auto arm = [&](int32_t subjects, int32_t period) {
        // Scales the given arm by period / R and rounds to a whole subject. For example, 300
        // subjects with R 100 and period 150 gives 450.
        const double grown = std::nearbyint(static_cast<double>(subjects) * period / R);
        // At least one subject and at most kMaxArmForSampleSize per arm.
        return static_cast<int32_t>(std::clamp(grown, 1.0, static_cast<double>(kMaxArmForSampleSize)));
    };
    return Solve(
        [&](int32_t period) {
            if (keepGoing && !keepGoing())
                throw tStopped{};
            tParameterValues candidate = values;
            candidate.SetWhole(tParam::RecruitmentPeriod, period);
            // The length grows with the period, so the follow-up stays fixed.
            candidate.SetWhole(tParam::MaximumTrialLength, period + followUp);
            tTrialSetup setup = SetupOf(candidate);
            setup.RandomizedOD = arm(given.RandomizedOD, period);
            setup.RandomizedND = arm(given.RandomizedND, period);
            return PointOf(setup, design, keepGoing);
        },
        R, most, design.target, std::move(bound));
}

std::optional<tTimingSolve> SolveEvents(const tParameterValues &values, const tTimingDesign &design,
                                        const std::function<bool()> &keepGoing)
{
    // Needs analyses placed at event counts, with at least one count.
    if (!design.placement.byEvents || design.placement.at.empty())
        throw tError("the fewest deaths are found for analyses at numbers of events: --events");
    const tTrialSetup setup = SetupOf(values);
    // The path is built once for the given setup. Each candidate only re-places the analyses on
    // it, and an empty path gives nullopt.
    const tLogRankPath path = PathOf(setup, keepGoing, design.rule.margin);
    if (path.empty())
        return std::nullopt;
    const std::vector<double> &counts = design.placement.at;
    // Whole deaths up to those the maximum length expects.
    const auto most = static_cast<int32_t>(std::min(std::floor(path.back().deaths), 1e9));
    if (most < 1)
        throw tError(StringFormat("no death is expected within the maximum trial length of %d days",
                                  setup.MaximumTrialLength));
    return Solve(
        [&](int32_t deaths) {
            if (keepGoing && !keepGoing())
                throw tStopped{};
            // Only the final count moves; the interims stay as given.
            tInterimPlacement placement = design.placement;
            placement.at.back() = deaths;
            // Length stays 0 until SetSequential sets it from the final analysis; if Design fails,
            // the length stays 0 and the power stays 0.
            tTimingPoint point{0, setup.RecruitmentPeriod, setup.RandomizedOD, setup.RandomizedND, 0.0,
                               static_cast<double>(deaths), {}};
            SetSequential(point, path, placement, design);
            // The counts the analyses are placed at, not the deaths expected
            // on their days, which overshoot them by a day's share.
            point.deaths = deaths;
            // EventCounts turns the placement's counts into the numbers shown, including any
            // interims given as fractions of the final count.
            point.analysisDeaths = EventCounts(placement.at);
            return point;
        },
        static_cast<int32_t>(std::min<double>(counts.back(), most)), most, design.target,
        StringFormat("the %d deaths expected by the maximum trial length of %d days", most,
                     setup.MaximumTrialLength));
}

std::string TimingSolveLine(const char *what, const tTimingSolve &solve, const tTimingDesign &design)
{
    const std::string level = RuleText(design.rule);
    const std::string name = design.placement.empty() ? "log-rank method" : "group-sequential log-rank design";
    const auto describe = [&](const tTimingPoint &p) {
        std::string text = StringFormat("%d + %d subjects (old drug + new drug) recruited over %d days, a %d-day "
                                        "trial with %.0f deaths",
                                        p.RandomizedOD, p.RandomizedND, p.RecruitmentPeriod, p.length, p.deaths);
        // A single analysis lists no counts. Three, for example 100, 200 and 300, read "100, 200
        // and 300".
        if (p.analysisDeaths.size() > 1) {
            std::string counts;
            for (size_t k = 0; k < p.analysisDeaths.size(); ++k)
                counts += (k == 0 ? "" : k + 1 == p.analysisDeaths.size() ? " and " : ", ") +
                          StringFormat("%.0f", p.analysisDeaths[k]);
            text += " (analyses at " + counts + " deaths)";
        }
        return text;
    };
    const tTimingPoint &at = solve.at;
    // Not reached: the line names the bound and shows the point at the search's upper end.
    if (!solve.reachable)
        return StringFormat("%s, the %s: power %s at %s is not reached within %s; the most it allows, %s, give %s.",
                            name.c_str(), what, TargetPercent(design.target).c_str(), level.c_str(),
                            solve.bound.c_str(), describe(at).c_str(), PowerPercent(at.power, design.target).c_str());
    std::string line = StringFormat("%s, the %s: %s give power %s at %s", name.c_str(), what,
                                    describe(at).c_str(), PowerPercent(at.power, design.target).c_str(), level.c_str());
    // When a point one step below exists, the line shows its lower power; otherwise it says no
    // smaller value is possible.
    if (solve.below)
        line += StringFormat("; %s give %s.", describe(*solve.below).c_str(),
                             PowerPercent(solve.below->power, design.target).c_str());
    else
        line += "; no smaller one is possible.";
    return line;
}
