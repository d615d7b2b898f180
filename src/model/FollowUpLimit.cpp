// SPDX-License-Identifier: GPL-3.0-or-later
#include "FollowUpLimit.h"

#include "PlainRisk.h"
#include "StringFormat.h"

std::string ShortFollowUpNote(const tParameterSource &inputs)
{
    const tPlainRisks plain = inputs.PlainRisks();
    // The note is only for inputs where the event or loss risk is given in plain terms; otherwise
    // the limit is the span that the magnitudes are spread over.
    if (!plain.event.Given() && !plain.loss.Given())
        return {};
    const int64_t limit = inputs.WholeValue(tParam::CensorAfter);
    const int64_t length = inputs.WholeValue(tParam::MaximumTrialLength);
    // With a 1460-day trial, a limit of 145 gives 1450 < 1460 and a note, while 146 gives exactly
    // 1460 and no note.
    if (limit * 10 >= length)
        return {};
    return StringFormat("CensorAfter censors every subject after %lld day%s in the trial, under a tenth of the "
                        "%lld-day trial: with risks in plain terms nothing needs a per-subject limit, and this one "
                        "cuts each subject's follow-up and the power with it. Set it to %lld or more to follow "
                        "every subject to the end of the trial.",
                        static_cast<long long>(limit), limit == 1 ? "" : "s", static_cast<long long>(length),
                        static_cast<long long>(length));
}
