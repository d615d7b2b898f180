// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// quarvel --report FILE [--set NAME] [--store FILE] [--scenario FILE]
// [NAME=VALUE ...]: the design report of a scenario (the values' sources and
// order as quarvel-batch takes them), written without a window, a display or
// the instance lock, after the search and the sample-size search. Returns
// the exit status: 0, 1 with the error on standard error, 2 for bad arguments.
int RunHeadlessReport(int argc, char **argv);
