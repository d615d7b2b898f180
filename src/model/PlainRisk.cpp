// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainRisk.h"

#include "DayText.h"
#include "NumberText.h"
#include "StringFormat.h"

#include <cmath>

namespace {

std::optional<tPlainRisk> Fail(std::string *why, const std::string &text)
{
    // The message is written only when the caller passed somewhere to put it. The result is always
    // none, so a parser can return it directly.
    if (why)
        *why = text;
    return std::nullopt;
}

} // namespace

std::vector<tHazardFunction::tPiece> tPlainRisk::Pieces() const
{
    std::vector<tHazardFunction::tPiece> pieces;
    for (const tMedianPiece &piece : medians)
        pieces.push_back({piece.days, -std::expm1(-std::log(2.0) / piece.median)});
    // A share is used only when no medians are given, as one piece whose days of 0 run to the end.
    // For S = 0.3 by T = 730, -expm1(log1p(-0.3) / 730) is about 0.000489 per day.
    if (medians.empty() && by > 0.0)
        pieces.push_back({0, -std::expm1(std::log1p(-share) / by)});
    return pieces;
}

std::optional<tPlainRisk> tPlainRisk::ParseMedians(const std::string &text, std::string *why)
{
    tPlainRisk risk;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t colon = item.find(':');
        const bool last = comma == std::string::npos;
        // Every item but the last must be "M:D" and the last must be a bare median. "10m:6m,14m"
        // passes, while "14m,10m" and a lone "10m:6m" fail.
        if (last != (colon == std::string::npos))
            return Fail(why, "medians are M1:D1,M2:D2,...,Mk: each but the last with its period's days, not " + text);
        // For the last item the colon is npos, so substr takes the whole item as the median.
        const auto median = ParseDays(item.substr(0, colon));
        // The negated range test also rejects a NaN. Medians run from 1 day to 1e7 days.
        if (!median || !(*median >= 1.0 && *median <= 1e7))
            return Fail(why, "a median is a time from 1 day (14m, 426), not " + item.substr(0, colon));
        tMedianPiece piece{*median, 0};
        if (!last) {
            const auto days = ParseWholeDays(item.substr(colon + 1));
            if (!days || *days < 1)
                return Fail(why, "a period lasts a number of days from 1 (6m, 183), not " + item.substr(colon + 1));
            piece.days = *days;
        }
        risk.medians.push_back(piece);
        if (last)
            break;
        start = comma + 1;
    }
    return risk;
}

std::optional<tPlainRisk> tPlainRisk::ParseShare(const std::string &text, std::string *why)
{
    // The text splits at the first '@'. The share before it is read with "." as separator, and the
    // time after it is read with units.
    const size_t at = text.find('@');
    if (at == std::string::npos)
        return Fail(why, "a share is S@T, the share S having the event by the time T (0.3@2y), not " + text);
    const auto share = ParseReal(text.substr(0, at), ".");
    const auto by = ParseDays(text.substr(at + 1));
    // Both ends are excluded, so 0 and 1 fail while 0.3 passes. A time fails the same way outside
    // 1 to 1e7 days.
    if (!share || !(*share > 0.0 && *share < 1.0))
        return Fail(why, "a share lies strictly between 0 and 1, not " + text.substr(0, at));
    if (!by || !(*by >= 1.0 && *by <= 1e7))
        return Fail(why, "the time of a share is from 1 day (2y, 730), not " + text.substr(at + 1));
    tPlainRisk risk;
    risk.share = *share;
    risk.by = *by;
    return risk;
}

std::string tPlainRisk::MediansText() const
{
    std::string text;
    for (size_t i = 0; i < medians.size(); ++i) {
        // Medians are written in days as shortest texts. Days are written only where they are
        // nonzero, so the last piece gets no colon: {304.375, 183} then {426.125, 0} gives
        // "304.375:183,426.125".
        text += (i ? "," : "") + ShortestText(medians[i].median);
        if (medians[i].days > 0)
            text += ":" + std::to_string(medians[i].days);
    }
    return text;
}

// The text is empty when by is 0, the same test Given() uses for a share.
std::string tPlainRisk::ShareText() const { return by > 0.0 ? ShortestText(share) + "@" + ShortestText(by) : ""; }

std::string tPlainRisk::Words() const
{
    if (!medians.empty()) {
        std::string text = medians.size() == 1 ? "a median of " : "medians of ";
        for (size_t i = 0; i < medians.size(); ++i) {
            // Each median is written in days, with months where MonthsAreNatural allows. " for "
            // and a period length follow only pieces with days that are not the last.
            text += (i ? ", then " : "") + DaysText(medians[i].median, MonthsAreNatural(medians[i].median));
            if (medians[i].days > 0 && i + 1 < medians.size())
                text += " for " + DaysText(medians[i].days, false);
        }
        return text;
    }
    // Medians take precedence over a share. With neither given the words are empty.
    if (by <= 0.0)
        return "";
    // "%.4g" keeps at most four significant digits of the percentage. A share of 0.3 by day 731
    // gives "30 % by day 731", followed by months in brackets when they are natural.
    std::string text = StringFormat("%.4g %% by day %.0f", 100.0 * share, by);
    return MonthsAreNatural(by) ? text + " (" + MonthsText(by) + ")" : text;
}
