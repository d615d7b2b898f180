// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

// SIGTERM, SIGINT and SIGHUP only ask the run to stop, between rows; a second
// one ends the process at once.
void InstallStopSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();
