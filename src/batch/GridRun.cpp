// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

std::optional<size_t> tGrid::Size() const
{
    // With no axes the product is 1, a single combination, and an axis with no values makes it 0.
    size_t size = 1;
    for (const tAssignment &axis : axes_)
        if (__builtin_mul_overflow(size, axis.values.size(), &size))
            return std::nullopt;
    return size;
}

std::vector<std::string> tGrid::Names() const
{
    std::vector<std::string> names;
    for (const tAssignment &axis : axes_)
        names.push_back(axis.name);
    return names;
}

// Decodes the index as a mixed-radix number, the last axis the lowest digit. With axis sizes 2 and
// 3, index 4 gives 4 % 3 = 1, the second value of the last axis, and leaves 1. That then gives 1 %
// 2 = 1, the second value of the first axis.
tGridPlace tGrid::Place(size_t index) const
{
    tGridPlace place{index, {}};
    place.varied.resize(axes_.size());
    size_t rest = index;
    for (size_t a = axes_.size(); a-- > 0;) {
        const auto &values = axes_[a].values;
        place.varied[a] = {axes_[a].name, values[rest % values.size()]};
        rest /= values.size();
    }
    return place;
}

std::pair<size_t, size_t> Slice(size_t size, int k, int n)
{
    // The 128-bit product keeps size * part from overflowing before the division. Rounding down
    // makes neighbouring slices share their bound with no gap. With size 10 and n 3, the slices
    // are [0,3), [3,6) and [6,10).
    const auto bound = [&](int part) { return static_cast<size_t>((static_cast<unsigned __int128>(size) * part) / n); };
    return {bound(k - 1), bound(k)};
}

bool RunInOrder(size_t begin, size_t end, const tRunControl &control, const std::function<tTaskResult(size_t)> &task,
                const std::function<bool(size_t, tTaskResult &&)> &consume,
                const std::function<void(size_t done)> &progress)
{
    const size_t count = end > begin ? end - begin : 0;
    // At least one thread and never more than there are tasks: jobs 8 with 3 tasks start 3
    // threads.
    const size_t wanted = std::min<size_t>(static_cast<size_t>(std::max(1, control.jobs)), std::max<size_t>(count, 1));
    // Results wait only in this window ahead of the next row to print, so
    // memory does not grow with the grid or with a reader that stalls.
    const size_t window = std::max<size_t>(16, 4 * wanted);
    std::vector<std::optional<tTaskResult>> slots(window);
    std::mutex mutex;
    std::condition_variable ready, space;
    size_t next = 0, consumed = 0, done = 0;
    bool stop = false;

    // Only exceptions derived from std::exception are caught. A failing scenario becomes a failed
    // row in its place, instead of escaping a worker thread.
    const auto safeTask = [&](size_t i) {
        try {
            return task(begin + i);
        } catch (const std::exception &e) {
            tTaskResult failed;
            failed.failed = true;
            failed.error = e.what();
            return failed;
        }
    };
    const auto work = [&] {
        for (;;) {
            std::unique_lock lock(mutex);
            // A worker waits while the next index is a full window ahead of the last consumed one.
            // That way slot i % window has already been emptied of index i - window before it is
            // reused.
            space.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
            if (stop || next >= count)
                return;
            const size_t i = next++;
            // The task runs unlocked, so workers overlap; only taking an index and storing the
            // result hold the mutex.
            lock.unlock();
            tTaskResult result = safeTask(i);
            lock.lock();
            slots[i % window] = std::move(result);
            ++done;
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            // If no thread starts, the main loop runs each task itself, in order, on this thread.
            break; // the threads started carry the run, or this one does
        }
    }
    if (threads.size() < wanted && control.warn)
        control.warn("only " + std::to_string(threads.size()) + " of " + std::to_string(wanted) +
                     " threads could be started; " +
                     (threads.empty() ? std::string("the scenarios run one at a time on the main thread")
                                      : "the run goes on with those"));
    // Setting stop under the lock and notifying makes waiting workers return. join then waits for
    // any task still running, so no worker outlives the call.
    const auto finish = [&](bool completed) {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        space.notify_all();
        for (std::thread &thread : threads)
            thread.join();
        return completed;
    };

    for (size_t i = 0; i < count; ++i) {
        std::optional<tTaskResult> result;
        size_t finished = i + 1; // scenarios done, as read under the lock
        if (threads.empty()) {
            result = safeTask(i);
        } else {
            std::unique_lock lock(mutex);
            // Waiting in 100 ms steps lets progress be reported and a stop request be seen even
            // while a slow scenario holds the next row.
            while (!slots[i % window]) {
                const size_t seen = done;
                lock.unlock();
                progress(seen);
                if (control.stopRequested && control.stopRequested())
                    return finish(false);
                lock.lock();
                ready.wait_for(lock, std::chrono::milliseconds(100), [&] { return slots[i % window].has_value(); });
            }
            result = std::move(slots[i % window]);
            // Emptying the slot and advancing `consumed` opens one place in the window. The notify
            // at the next step wakes a worker waiting for it.
            slots[i % window].reset();
            consumed = i + 1;
            // `done` can exceed i + 1, since workers finish rows ahead of the one being printed.
            finished = done;
        }
        space.notify_all();
        bool goOn = false;
        try {
            goOn = consume(begin + i, std::move(*result));
        } catch (...) {
            // finish joins the threads before the exception is rethrown.
            finish(false); // no thread may outlive the run, whatever ends it
            throw;
        }
        if (!goOn)
            return finish(false);
        progress(finished);
        if (control.stopRequested && control.stopRequested())
            return finish(false);
    }
    // A final report with the full count, whatever the last progress said.
    progress(count);
    return finish(true);
}
