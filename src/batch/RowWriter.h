// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Standard output, written a whole row at a time and checked.
//
// A row goes out in one write(2) (continued only where the system took part
// of it), so a reader sees each row as soon as it is done and a run stopped
// by a signal never leaves half a row. A failed write throws tWriteError with
// the cause. A reader that went away ends the process as SIGPIPE always
// does, also when SIGPIPE is ignored, instead of computing on for nobody.
class tWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WriteRow(std::string_view row);

// Where standard output stands in a regular file, or -1 (a pipe, a terminal).
long long OutputOffset();

// After a failed write of a JSON array to a regular file: the file is cut
// back to the last whole rows that leave room for the closing bracket, so that
// what stays is valid JSON, or, where not even "[]" fits, nothing of it.
// `start` is the offset before "[", `rowEnds` the offsets after "[" and
// after each whole row.
void CloseCutJsonArray(long long start, const std::vector<long long> &rowEnds);

// SIGTERM, SIGINT and SIGHUP only ask the run to stop, between rows; a second
// one ends the process at once.
void InstallStopSignals();

// The signal that asked the run to stop, or 0. Read by any thread.
int StopSignal();
