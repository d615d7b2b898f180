// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BatchOptions.h"
#include "Output.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Every combination of the axes' values, the last axis varying fastest.
class tGrid {
public:
    explicit tGrid(std::vector<tAssignment> axes) : axes_(std::move(axes)) {}

    size_t Size() const;
    std::vector<std::string> Names() const;
    tGridPlace Place(size_t index) const;

private:
    std::vector<tAssignment> axes_;
};

// The K-th of N equal slices of [0, size), K counted from 1.
std::pair<size_t, size_t> Slice(size_t size, int k, int n);

// The cores this process may run on.
int UsableCores();

struct tTaskResult {
    std::string text;
    bool failed = false;
    std::string note; // for standard error, once per run
};

// Runs task(i) for every i in [begin, end) on `jobs` threads, handing each
// result to `consume` on the calling thread in index order, as soon as it and
// every one before it are done. `progress` is called on the calling thread
// now and then with the number done.
void RunInOrder(size_t begin, size_t end, int jobs, const std::function<tTaskResult(size_t)> &task,
                const std::function<void(size_t, tTaskResult &&)> &consume,
                const std::function<void(size_t done)> &progress);
