// SPDX-License-Identifier: GPL-3.0-or-later
// Reading stores of the two shapes that once took time growing with the
// square of their size: 100,000 values in one key (2.7 MB), and a 2 MiB value
// name with hex data continued over 400,000 lines. Both must read in time
// proportional to their size: well under a second.

#include "settings/LargeStores.h"
#include "settings/RegFormat.h"

#include <benchmark/benchmark.h>

namespace {

void Read(benchmark::State &state, const std::string &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseRegFile(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ManyValues(benchmark::State &state)
{
    Read(state, largestores::ManyValues(static_cast<size_t>(state.range(0))));
}
BENCHMARK(ManyValues)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void ManyDeletions(benchmark::State &state)
{
    Read(state, largestores::ManyDeletions(static_cast<size_t>(state.range(0))));
}
BENCHMARK(ManyDeletions)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void LongContinuedValue(benchmark::State &state)
{
    Read(state, largestores::LongContinuedValue(2 << 20, static_cast<size_t>(state.range(0))));
}
BENCHMARK(LongContinuedValue)->Arg(40'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

} // namespace
