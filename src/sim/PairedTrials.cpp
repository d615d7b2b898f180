// SPDX-License-Identifier: GPL-3.0-or-later
#include "PairedTrials.h"

#include "RandomModel.h"
#include "Statistics.h"
#include "TrialBlocks.h"
#include "model/Error.h"
#include "model/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// The daily chance of an event on day of participation d of a setup's
// primary hazard, on drug g, as the random model takes it.
double DailyChance(const tTrialSetup &setup, int32_t d, tDrug g)
{
    return Probability(setup.primary.Evaluate(d + 0.5) * setup.MultiplierOn(d)[g]);
}

bool Switches(const tTrialSetup &setup)
{
    for (int32_t d = 1; d <= setup.MaximumTrialLength; ++d)
        if (setup.dropIn.Evaluate(d + 1.0) > 0.0 || setup.dropOut.Evaluate(d + 1.0) > 0.0)
            return true;
    return false;
}

// For each arm, entry d - 1 holds the log chance of no H1-only event over
// days 1..d - 1 of participation (entry 0 is 0).
std::array<std::vector<double>, 2> OwnEventTables(const tTrialSetup &first, const tTrialSetup &second)
{
    if (Switches(first) || Switches(second))
        throw tError("random trials of two end points take no switch of drug: drop-in and drop-out hazards 0");
    const int32_t T = first.MaximumTrialLength;
    std::array<std::vector<double>, 2> tables;
    for (tDrug g : kDrugs) {
        std::vector<double> &table = tables[g];
        table.assign(static_cast<size_t>(T) + 1, 0.0);
        for (int32_t d = 1; d <= T; ++d) {
            const double p1 = DailyChance(first, d, g), p2 = DailyChance(second, d, g);
            if (p1 < p2 - 1e-12)
                throw tError(StringFormat(
                    "random trials of two end points take the second event at or after the first: H1's daily chance "
                    "of an event (%.6g) is below H2's (%.6g) on day %d of participation on the %s",
                    p1, p2, d, g == ND ? "new drug" : "old drug"));
            const double q = p2 >= 1.0 ? 0.0 : std::clamp(1.0 - (1.0 - p1) / (1.0 - p2), 0.0, 1.0);
            table[static_cast<size_t>(d)] = table[static_cast<size_t>(d - 1)] + LogNoEvent(q);
        }
    }
    return tables;
}

} // namespace

tPairedCounts &tPairedCounts::operator+=(const tPairedCounts &other)
{
    trials += other.trials;
    rejected[0] += other.rejected[0];
    rejected[1] += other.rejected[1];
    both += other.both;
    atLeastOne += other.atLeastOne;
    for (size_t i = 0; i < finalSums.size(); ++i)
        finalSums[i] += other.finalSums[i];
    return *this;
}

namespace {
constexpr double kUnit = 1099511627776.0; // 2^40
}

void tPairedCounts::AddFinal(double z1, double z2)
{
    const double terms[] = {z1, z2, z1 * z1, z2 * z2, z1 * z2};
    for (size_t i = 0; i < finalSums.size(); ++i)
        finalSums[i] += static_cast<__int128>(std::llround(terms[i] * kUnit));
}

double tPairedCounts::FinalCorrelation() const
{
    if (trials < 2)
        return 0.0;
    const double n = static_cast<double>(trials);
    double m[5];
    for (size_t i = 0; i < 5; ++i)
        m[i] = static_cast<double>(finalSums[i]) / kUnit / n;
    const double v1 = m[2] - m[0] * m[0], v2 = m[3] - m[1] * m[1];
    return v1 > 0.0 && v2 > 0.0 ? (m[4] - m[0] * m[1]) / std::sqrt(v1 * v2) : 0.0;
}

std::optional<tPairedCounts> SimulatePairedTrials(
    const tPairedTrialsRequest &request, const std::function<std::array<bool, 2>(const std::vector<double> &)> &decide,
    int threads, const std::function<bool(int64_t done)> &keepGoing)
{
    const bool endpoints = request.pairing == tPairing::Endpoints;
    const int32_t T = request.first.MaximumTrialLength;
    for (const auto &days : request.days)
        if (days.empty() || days.front() < 1 || days.back() > T)
            throw tError(StringFormat("each hypothesis's analyses fall on days 1 to %d", T));
    // End points: the subjects are H2's, each given its H1 event; a
    // subgroup: the rest's subjects and the subgroup's.
    const tRandomModel firstModel(endpoints ? request.second : request.first);
    const std::optional<tRandomModel> subgroupModel =
        endpoints ? std::nullopt : std::optional<tRandomModel>(std::in_place, request.second);
    const std::array<std::vector<double>, 2> own =
        endpoints ? OwnEventTables(request.first, request.second) : std::array<std::vector<double>, 2>{};

    // Each thread's own subjects and statistics, reused from trial to trial.
    struct tScratch {
        std::vector<tSubject> subjects, others;
        std::vector<double> z;
        tLedger first, second;
    };
    const auto trial = [&](int64_t k, tPairedCounts &mine, tScratch &scratch) {
        std::vector<tSubject> &subjects = scratch.subjects, &others = scratch.others;
        std::vector<double> &z = scratch.z;
        tLedger &first = scratch.first, &second = scratch.second;
        pcg32 rng = TrialGenerator(request.seed, k);
        firstModel.Simulate(rng, subjects);
        if (endpoints) {
            // Each subject's H1 event: its own, when it comes by its H2
            // event or the end of its follow-up, else the H2 event.
            others = subjects;
            for (tSubject &s : others) {
                const std::vector<double> &table = own[s.arm];
                const int32_t last = firstModel.LastDay(s.entry, T);
                const double threshold = std::log(Uniform(rng));
                const auto found = std::partition_point(table.begin() + 1, table.begin() + last + 1,
                                                        [&](double c) { return c >= threshold; });
                const auto day = static_cast<int32_t>(found - table.begin());
                if (day <= std::min(s.end, last)) {
                    s.end = day;
                    s.died = true;
                }
            }
            std::swap(subjects, others); // H1's subjects first
        } else {
            subgroupModel->Simulate(rng, others);
        }
        z.clear();
        for (size_t h = 0; h < 2; ++h)
            for (const int32_t day : request.days[h]) {
                if (endpoints) {
                    firstModel.LedgerAt(h == 0 ? subjects : others, day, first);
                } else {
                    firstModel.LedgerAt(subjects, day, first);
                    subgroupModel->LedgerAt(others, day, second);
                    if (h == 0)
                        first = PooledLedger(first, second);
                    else
                        first = second;
                }
                z.push_back(ComputeLogRank(first, day, 1.0, false).Z);
            }
        const std::array<bool, 2> rejected = decide(z);
        mine.AddFinal(z[request.days[0].size() - 1], z.back());
        ++mine.trials;
        mine.rejected[0] += rejected[0];
        mine.rejected[1] += rejected[1];
        mine.both += rejected[0] && rejected[1];
        mine.atLeastOne += rejected[0] || rejected[1];
    };
    return RunTrialBlocks<tScratch>(request.trials, threads, tPairedCounts{}, keepGoing, trial);
}
