// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwoHypothesesTrials.h"

#include "RandomTrials.h"
#include "model/StringFormat.h"

// The paired trials use the same parts as the design: the rest and the subgroup drawn apart, or
// two end points on the same subjects, on each hypothesis's analysis days. Each simulated trial's
// Z's go to a procedure built from the design's plans, graph, alpha and inflation, which decides
// what is rejected.
std::optional<tPairedCounts> SimulateTwoHypotheses(const tTwoHypothesesRequest &request, const tTwoHypotheses &design,
                                                   int64_t trials, uint64_t seed, int threads,
                                                   const std::function<bool(int64_t done)> &keepGoing)
{
    const bool subgroup = request.kind == tSecondKind::Subgroup;
    tPairedTrialsRequest paired{.pairing = subgroup ? tPairing::Subgroup : tPairing::Endpoints,
                                .first = request.first,
                                .second = request.second};
    if (subgroup) {
        // SubgroupParts may throw tError for a share the model refuses.
        const auto [rest, part] = SubgroupParts(request);
        paired.first = rest;
        paired.second = part;
    }
    paired.days = {design.analyses[0].days, design.analyses[1].days};
    paired.seed = seed;
    paired.trials = trials;
    const tGraphicalProcedure procedure(PlansOf(request, design), request.graph, request.alpha,
                                        design.graphical.inflation);
    return SimulatePairedTrials(
        paired, [&](const std::vector<double> &z) { return procedure.Rejects(z); }, threads, keepGoing);
}

std::string TwoHypothesesTrialsLine(const tPairedCounts &counts, const tTwoHypotheses &design, tSecondKind kind,
                                    uint64_t seed)
{
    // Each share is shown with its 95 % Wilson interval over all trials.
    const auto share = [&](int64_t n) {
        const auto [low, high] = WilsonInterval(n, counts.trials);
        return StringFormat("%.1f %% (95 %% interval %.1f-%.1f)", 100.0 * counts.Share(n), 100.0 * low, 100.0 * high);
    };
    const tGraphicalResult &g = design.graphical;
    // The simulated rates are set beside the joint normal's powers and the two final correlations,
    // so the model can be checked against the trials.
    return StringFormat("random trials (%lld, seed %llu; %s): H1 rejected in %s, H2 in %s, both in %s, at least one "
                        "in %s; the joint normal says %.1f %%, %.1f %%, %.1f %% and %.1f %%; the final Z's "
                        "correlate %.3f in these trials, %.3f in the joint normal",
                        static_cast<long long>(counts.trials), static_cast<unsigned long long>(seed),
                        kind == tSecondKind::Subgroup ? "the subgroup's subjects and the rest's drawn apart"
                                                      : "the second end point's event at or after the first",
                        share(counts.rejected[0]).c_str(), share(counts.rejected[1]).c_str(),
                        share(counts.both).c_str(), share(counts.atLeastOne).c_str(), 100.0 * g.hypotheses[0].power,
                        100.0 * g.hypotheses[1].power, 100.0 * g.both, 100.0 * g.atLeastOne,
                        counts.FinalCorrelation(), design.finalCorrelation);
}
