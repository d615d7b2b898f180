// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// quarvel --report FILE.pdf|FILE.html with the options of quarvel-batch that
// shape a design (--set, --store, --scenario, NAME=VALUE, --alpha, --power,
// --fh, --interim, --interim-information, --spending, --sided, --futility,
// --binding, --margin, --simulate, --seed): the
// design report of those inputs, written without a window, a display or the
// instance lock, after what the report needs has run to its end. Returns the
// exit status: 0, 1 with the error on standard error, 2 for bad arguments.
int RunHeadlessReport(int argc, char **argv);

// The report's synopsis, "quarvel --report FILE..." and its continuation
// lines, for the usage texts.
const char *ReportSynopsis();
