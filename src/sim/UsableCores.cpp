// SPDX-License-Identifier: GPL-3.0-or-later
#include "UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may use; if the call fails or counts none,
    // hardware_concurrency is used, at least 1 since it may return 0.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
