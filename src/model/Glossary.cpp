// SPDX-License-Identifier: GPL-3.0-or-later
#include "Glossary.h"

// The list is built once, on the first call, as a function-local static. The returned reference
// therefore stays valid for the rest of the program, and each caller sees the same entries in the
// same order.
const std::vector<tGlossaryEntry> &Glossary()
{
    // In the annualized entry's example, 0.73 / 1460 = 0.0005 a day, and with a constant daily
    // hazard h the median is ln 2 / h, so ln 2 / 0.0005 ≈ 1386 days. In the relative risk entry,
    // the hazard ratio formula turns a daily event fraction p into a hazard through −ln(1 − p).
    // The entries keep two time scales apart: drop-in counts days since the trial's start, and the
    // hazards count days of participation.
    static const std::vector<tGlossaryEntry> entries = {
        {"old drug, new drug",
         "the control arm (\"OD\") and the experimental arm (\"ND\")."},
        {"relative risk",
         "the new drug's daily event fraction divided by the old drug's, the same on every day of participation "
         "(after an effect's delay). For a daily fraction p on the old drug the hazard ratio is "
         "ln(1 - RR p) / ln(1 - p); with the small daily fractions of most trials (below 0.002) the two differ by "
         "less than 0.1 %."},
        {"\"annualized\" mortality",
         "not per year: a magnitude M spread over the follow-up span, the smaller of \"censor surviving subjects "
         "after\" and the maximum trial length. A flat hazard gives each subject the daily event fraction "
         "M / span; the rising part is (M / span) exp(s (t - span)) and the declining part (M0 / span) "
         "exp(s0 (lead - t)), t the day of participation (for drop-in, the day of the trial). So M = 0.73 "
         "over 1460 days is 0.0005 a day, a median of 1386 days (ln 2 span / M); a daily fraction above 1 is "
         "refused."},
        {"drop-in",
         "a subject on the old drug switching to the new drug: crossover into the new arm, by days since the "
         "trial's start. Not a subject entering the trial."},
        {"drop-out",
         "a subject on the new drug switching to the old drug: crossover, not what the peers call dropout."},
        {"loss to follow-up",
         "a subject leaving the trial, censored from that day: what the peers call dropout."},
        {"censor surviving subjects after",
         "a fixed follow-up per subject: each is followed this many days from entry at most, then censored alive. "
         "It also sets the span the hazards' magnitudes are spread over."},
        {"maximum trial length",
         "the calendar day of the final analysis, counted from the trial's start (the first day of recruitment)."},
    };
    return entries;
}

// Each text is a string literal, so the returned view never dangles. The switch has no default,
// which lets a compiler warn when a tParam value has no case. The drop-in texts speak of days of
// the trial, while the drop-out and loss texts speak of days of participation, the same split the
// glossary makes.
std::string_view InputMeaning(tParam id)
{
    switch (id) {
    case tParam::RandomizedOD:
        return "subjects in the control arm, on the old drug";
    case tParam::RandomizedND:
        return "subjects in the experimental arm, on the new drug";
    case tParam::RecruitmentPeriod:
        return "days over which the subjects enter, at an even pace unless a recruitment pace is set";
    case tParam::RelativeRisk:
        return "the new drug's daily event fraction over the old drug's; near the hazard ratio for small fractions";
    case tParam::MaximumTrialLength:
        return "the calendar day of the final analysis, counted from the trial's start";
    case tParam::CensorAfter:
        return "a fixed follow-up: each subject is censored alive this many days after entry; it also sets the "
               "span the hazards are spread over";
    case tParam::HazardInitialMagnitude:
        return "the event hazard's declining part, spread over the follow-up span (not per year)";
    case tParam::HazardInitialSteepness:
        return "how fast the declining part falls with the days of participation";
    case tParam::HazardInitialLead:
        return "the day of participation on which the declining part is its magnitude over the span";
    case tParam::HazardFinalMagnitude:
        return "the event hazard's flat or rising part, spread over the follow-up span (not per year): M / span a day";
    case tParam::HazardFinalSteepness:
        return "how fast the rising part grows with the days of participation; 0 keeps it flat";
    case tParam::DropInMagnitude:
        return "old-drug subjects switching to the new drug (crossover), by days of the trial, spread over the "
               "follow-up span";
    case tParam::DropInSteepness:
        return "how fast switching to the new drug grows with the days of the trial";
    case tParam::DropOutMagnitude:
        return "new-drug subjects switching to the old drug (crossover, not dropout), spread over the follow-up span";
    case tParam::DropOutSteepness:
        return "how fast switching to the old drug grows with the days of participation";
    case tParam::LTFUMagnitude:
        return "subjects lost and censored (what the peers call dropout), spread over the follow-up span";
    case tParam::LTFUSteepness:
        return "how fast loss to follow-up grows with the days of participation";
    }
    // This is reached only for an id outside the listed cases, and it gives an empty meaning.
    return {};
}
