// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cores this process may run on (its CPU affinity, as taskset and
// container limits set it), at least 1: the threads every parallel run uses
// unless told otherwise.
int UsableCores();
