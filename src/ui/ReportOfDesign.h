// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class tDesignState;

// Writes the report of the design's current results to a PDF or HTML file
// by its suffix, with figures drawn afresh from the design's own inputs, so
// a report of given inputs is the same from the window and without one.
// Fails with tError when the design lacks a whole search of its inputs, and
// with std::runtime_error when the file cannot be written.
// `name` titles the report (a stored set's name); empty: none.
void WriteReportOf(const QString &path, const tDesignState &state, const QString &version, const QString &name = {});
