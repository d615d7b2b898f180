// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// How power is computed and what it means, for the notes, --help and the
// manual pages. With `unicode` false it uses plain ASCII for a terminal.
std::string PowerMethodNote(bool unicode);

// When an arm is smaller than the recruitment period its subjects enter only
// on the last days: says when each such arm's first subject enters. Empty
// when every arm has at least one subject a day.
std::string LateEntryNote(int32_t randomizedOD, int32_t randomizedND, int32_t recruitmentPeriod);

// The day an arm's first subject enters: 1, or later when the arm has fewer
// subjects than the recruitment period has days.
int32_t FirstEntryDay(int32_t subjects, int32_t recruitmentPeriod);
