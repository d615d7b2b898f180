// SPDX-License-Identifier: GPL-3.0-or-later
// Two hypotheses along a graph: a subgroup design with interims (its two
// expected-value trials and 400000 draws of the joint normal), the same with
// the bounds sharpened by the subgroup's correlation (a handful of box
// probabilities), and a thousand random trials of the subgroup design.

#include "sim/DelayedEffectSetup.h"
#include "sim/TwoHypothesesTrials.h"

#include <benchmark/benchmark.h>

namespace {

tTwoHypothesesRequest Request(size_t analyses)
{
    tTwoHypothesesRequest request{.kind = tSecondKind::Subgroup, .first = DelayedEffectSetup(300, 300, 0.7),
                                  .second = DelayedEffectSetup(300, 300, 0.55)};
    request.first.effect = {};
    request.second.effect = {};
    request.share = 0.4;
    request.placement.byInformation = true;
    for (size_t k = 1; k < analyses; ++k)
        request.placement.at.push_back(static_cast<double>(k) / static_cast<double>(analyses));
    request.alpha = 0.025;
    return request;
}

void Design(benchmark::State &state, bool sharpen)
{
    tTwoHypothesesRequest request = Request(static_cast<size_t>(state.range(0)));
    request.useCorrelation = sharpen;
    for (auto _ : state)
        benchmark::DoNotOptimize(TwoHypothesesOf(request));
}

void Trials(benchmark::State &state)
{
    const tTwoHypothesesRequest request = Request(2);
    const tTwoHypotheses design = *TwoHypothesesOf(request);
    for (auto _ : state)
        benchmark::DoNotOptimize(SimulateTwoHypotheses(request, design, 1000, 1, 1));
}

} // namespace

BENCHMARK_CAPTURE(Design, plain, false)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Design, sharpened, true)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Trials)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
