// SPDX-License-Identifier: GPL-3.0-or-later
#include "PowerMethod.h"

#include "model/StringFormat.h"

std::string PowerMethodNote(bool unicode)
{
    const char *phi = unicode ? "\u03a6" : "Phi";
    const char *minus = unicode ? "\u2212" : "-";
    return StringFormat(
        "Power is the normal approximation %s(|Z| %s c) + %s(%s|Z| %s c), where Z is the statistic of the one "
        "simulated trial with expected numbers of subjects, taken to have unit variance, and c is the two-sided "
        "critical value at the chosen level. On random trials of the same design the real tests agree with it "
        "within about 1.5 points for ordinary designs; it is conservative for very strong effects (relative risk "
        "0.3 or below) and for allocations weighted to the old drug, where the real standard deviation of Z is "
        "below 1. Recruitment gives each day the whole-number share of the subjects still to enter, so with "
        "fewer subjects than recruitment days entry starts late: with 100 per arm over 365 days the first "
        "subject enters on day 266.",
        phi, minus, phi, minus, minus);
}

std::string LateEntryNote(int32_t randomizedOD, int32_t randomizedND, int32_t recruitmentPeriod)
{
    std::string arms;
    const auto add = [&](int32_t subjects, const char *drug) {
        if (subjects < 1 || subjects >= recruitmentPeriod)
            return;
        arms += StringFormat("%sthe first of %d on %s enters on day %d", arms.empty() ? "" : ", ", subjects, drug,
                             FirstEntryDay(subjects, recruitmentPeriod));
    };
    add(randomizedOD, "old drug");
    add(randomizedND, "new drug");
    if (arms.empty())
        return {};
    return StringFormat("note: fewer subjects than the %d recruitment days, so entry starts late: %s.",
                        recruitmentPeriod, arms.c_str());
}

int32_t FirstEntryDay(int32_t subjects, int32_t recruitmentPeriod)
{
    return subjects >= 1 && subjects < recruitmentPeriod ? recruitmentPeriod - subjects + 1 : 1;
}
