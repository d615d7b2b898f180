// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridRun.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>

size_t tGrid::Size() const
{
    size_t size = 1;
    for (const tAssignment &axis : axes_)
        size *= axis.values.size();
    return size;
}

std::vector<std::string> tGrid::Names() const
{
    std::vector<std::string> names;
    for (const tAssignment &axis : axes_)
        names.push_back(axis.name);
    return names;
}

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
    const auto bound = [&](int part) { return static_cast<size_t>((static_cast<unsigned __int128>(size) * part) / n); };
    return {bound(k - 1), bound(k)};
}

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RunInOrder(size_t begin, size_t end, int jobs, const std::function<tTaskResult(size_t)> &task,
                const std::function<void(size_t, tTaskResult &&)> &consume,
                const std::function<void(size_t done)> &progress)
{
    const size_t count = end > begin ? end - begin : 0;
    std::vector<std::optional<tTaskResult>> results(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    size_t done = 0;

    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            tTaskResult result = task(begin + i);
            const std::lock_guard lock(mutex);
            results[i] = std::move(result);
            ++done;
            ready.notify_one();
        }
    };
    std::vector<std::thread> threads;
    const size_t workers = std::min<size_t>(static_cast<size_t>(std::max(1, jobs)), std::max<size_t>(count, 1));
    for (size_t t = 0; t < workers; ++t)
        threads.emplace_back(work);

    for (size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        while (!results[i]) {
            const size_t seen = done;
            lock.unlock();
            progress(seen);
            lock.lock();
            ready.wait_for(lock, std::chrono::milliseconds(200), [&] { return results[i].has_value(); });
        }
        tTaskResult result = std::move(*results[i]);
        results[i].reset();
        const size_t seen = done;
        lock.unlock();
        consume(begin + i, std::move(result));
        progress(seen);
    }
    for (std::thread &thread : threads)
        thread.join();
    progress(count);
}
