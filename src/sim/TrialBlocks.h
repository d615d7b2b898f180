// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// Random trials 0..count - 1 in blocks of 64 over `threads` threads: each
// thread starts from `blank` and adds its trials with `run(k, mine,
// scratch)`, `scratch` a tScratch of its own that its trials reuse, the
// threads' tallies added up with +=, so (with tallies whose sum does not
// hang on the order) the result is the same for any number of threads.
// `keepGoing` is asked now and then with the trials done; when it says no,
// nullopt. A worker's failure (out of memory) ends the run and is thrown on
// the caller's thread, never std::terminate.
template <class tScratch, class tTally, class tRun>
std::optional<tTally> RunTrialBlocks(int64_t count, int threads, const tTally &blank,
                                     const std::function<bool(int64_t done)> &keepGoing, const tRun &run)
{
    constexpr int64_t kBlock = 64;
    std::atomic<int64_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    tTally total = blank;
    // `polls`: the caller's own thread carries the run (no thread could be
    // started beside it), so it asks keepGoing between blocks itself.
    const auto work = [&](bool polls) {
        tTally mine = blank;
        tScratch scratch{};
        for (int64_t block = next.fetch_add(kBlock); block < count && !stop; block = next.fetch_add(kBlock)) {
            if (polls && keepGoing && !keepGoing(done))
                stop = true;
            for (int64_t k = block; k < std::min(count, block + kBlock); ++k) {
                run(k, mine, scratch);
                ++done;
            }
        }
        const std::lock_guard lock(mutex);
        total += mine;
    };
    std::vector<std::thread> pool;
    std::exception_ptr failure;
    // Called in a catch block: the first failure is the run's, and it stops the rest.
    const auto keepFailure = [&] {
        const std::lock_guard lock(mutex);
        if (!failure)
            failure = std::current_exception();
        stop = true;
    };
    const auto guarded = [&] {
        try {
            work(false);
        } catch (...) {
            keepFailure();
        }
    };
    // No more threads than blocks of trials; as many as the system gives.
    const int64_t blocks = (count + kBlock - 1) / kBlock;
    const auto wanted = static_cast<int>(std::clamp<int64_t>(threads, 1, std::max<int64_t>(1, blocks)));
    const auto start = [&] {
        try {
            pool.emplace_back(guarded);
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    };
    for (int t = 1; t < wanted && start();)
        ++t;
    try {
        if (keepGoing && start()) {
            // The caller's thread answers the user: it polls while the pool works.
            while (done < count && !stop) {
                if (!keepGoing(done))
                    stop = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else {
            work(true);
        }
    } catch (...) {
        keepFailure();
    }
    for (std::thread &thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    if (stop)
        return std::nullopt;
    if (keepGoing)
        keepGoing(done);
    return total;
}
