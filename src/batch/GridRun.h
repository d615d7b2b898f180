// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "Output.h"
#include "sim/UsableCores.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Every combination of the axes' values, the last axis varying fastest.
class tGrid {
public:
    explicit tGrid(std::vector<tAssignment> axes) : axes_(std::move(axes)) {}

    // nullopt when the number of combinations does not fit 64 bits.
    std::optional<size_t> Size() const;
    std::vector<std::string> Names() const;
    tGridPlace Place(size_t index) const;

private:
    std::vector<tAssignment> axes_;
};

// The K-th of N equal slices of [0, size), K counted from 1.
std::pair<size_t, size_t> Slice(size_t size, int k, int n);


struct tTaskResult {
    std::string text;
    bool failed = false;
    std::string error; // the scenario's error, for standard error
};

struct tRunControl {
    int jobs = 1;
    // Asked between rows and while waiting for one: true ends the run.
    std::function<bool()> stopRequested;
    // Told when fewer threads than asked for could be started.
    std::function<void(const std::string &)> warn;
};

// Runs task(i) for every i in [begin, end) on up to control.jobs threads and
// hands each result to consume in index order, as soon as it and every
// earlier one are done. Only a bounded window of results waits. consume
// returning false, or a stop request, ends the run after the rows consumed;
// the tasks still running are then waited for. Returns whether every result
// was consumed.
bool RunInOrder(size_t begin, size_t end, const tRunControl &control, const std::function<tTaskResult(size_t)> &task,
                const std::function<bool(size_t, tTaskResult &&)> &consume,
                const std::function<void(size_t done)> &progress);
