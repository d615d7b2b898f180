// SPDX-License-Identifier: GPL-3.0-or-later
#include "PowerMethod.h"

#include "model/StringFormat.h"

std::string PowerMethodNote(bool unicode)
{
    const char *phi = unicode ? "\u03a6" : "Phi";
    const char *minus = unicode ? "\u2212" : "-";
    return StringFormat(
        "Power is read from the one simulated trial with expected numbers of subjects. For the log-rank and the "
        "weighted log-rank test it is the chance that Z = U/sqrt(V) passes the critical value c of the chosen level, "
        "with the score U and the information V varying as the design's own hazards make them: their means, "
        "variances and covariance come from the same day-by-day numbers (the delta method over independent "
        "subjects, counting how deaths deplete an arm). Against a margin M the log-rank statistic is the score test "
        "of the hazard ratio M. Gehan's test keeps the normal approximation %s(|Z| %s c) + %s(%s|Z| %s c) with Z "
        "taken to have unit variance. On random trials of the same design the log-rank power agrees within about a "
        "point: one-sided at 0.025, 90.4 %% said and 90.0 %% real with 48 + 16 subjects (new + old drug) at relative "
        "risk 0.3, 84.9 %% and 85.3 %% with 16 + 48, 87.4 %% and 87.8 %% with 24 + 24, 79.4 %% and 79.5 %% with "
        "300 + 300 at relative risk 0.7. With unequal arms and some 200 deaths the one-sided test's own level "
        "differs from the nominal one (3.0 %% at 3:1, 2.2 %% at 1:3 for 2.5 %%), and the power without an effect "
        "says so. An arm with fewer subjects than recruitment days enters n/R subjects each day, "
        "expected numbers like the rest of the model.",
        phi, minus, phi, minus, minus);
}
