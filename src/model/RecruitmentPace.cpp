// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecruitmentPace.h"

#include "DayText.h"
#include "NumberText.h"
#include "StringFormat.h"

#include <algorithm>
#include <cmath>

std::vector<double> tRecruitmentPace::Shares(int32_t recruitmentPeriod) const
{
    if (parts.empty() || recruitmentPeriod < 1)
        return {};
    std::vector<double> shares(static_cast<size_t>(recruitmentPeriod), 0.0);
    size_t day = 0;
    for (const tPart &part : parts) {
        const size_t end = part.days > 0 ? std::min(shares.size(), day + static_cast<size_t>(part.days)) : shares.size();
        for (; day < end; ++day)
            shares[day] = part.rate;
    }
    double total = 0.0;
    for (const double rate : shares)
        total += rate;
    // One rate over the whole period is even entry, whatever its parts: one
    // statement, one answer. A pace with no recruitment within the period is
    // refused by Parse only when it has none at all: within a short period
    // the rates given may all fall after it. Then entry is even too.
    if (!(total > 0.0) || std::all_of(shares.begin(), shares.end(), [&](double rate) { return rate == shares.front(); }))
        return {};
    for (double &share : shares)
        share /= total;
    return shares;
}

std::string tRecruitmentPace::Text() const
{
    std::string text;
    for (const tPart &part : parts) {
        if (!text.empty())
            text += ",";
        text += StringFormat("%.15g", part.rate);
        if (part.days > 0)
            text += ":" + std::to_string(part.days);
    }
    return text;
}

std::string tRecruitmentPace::Words() const
{
    if (parts.empty())
        return "at an even pace";
    std::string rates, spans;
    int64_t from = 1;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string joint = k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ";
        rates += joint + StringFormat("%.15g", parts[k].rate);
        if (parts[k].days > 0) {
            const int64_t to = from + parts[k].days - 1;
            spans += joint + StringFormat("%lld-%lld", static_cast<long long>(from), static_cast<long long>(to));
            from = to + 1;
        } else {
            spans += joint + StringFormat("%lld to the end of recruitment", static_cast<long long>(from));
        }
    }
    if (parts.size() == 1)
        return "at an even pace";
    return "at relative rates " + rates + " over days " + spans;
}

std::optional<tRecruitmentPace> tRecruitmentPace::Parse(const std::string &text, std::string *why)
{
    const auto fail = [&](const std::string &reason) -> std::optional<tRecruitmentPace> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    tRecruitmentPace pace;
    if (text.empty())
        return pace;
    const std::string form = " (RATE:DAYS,...,RATE, e.g. 1:90,3:90,6)";
    size_t start = 0;
    bool positive = false;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const bool last = comma == std::string::npos;
        const size_t colon = item.find(':');
        tPart part;
        const auto rate = ParseReal(item.substr(0, colon), ".");
        if (!rate || !(*rate >= 0.0 && *rate <= kMostRate))
            return fail("a rate of recruitment is a number from 0 to 1000000, not " + item.substr(0, colon) + form);
        part.rate = *rate;
        if (colon != std::string::npos) {
            const auto days = ParseWholeDays(item.substr(colon + 1));
            if (!days || *days < 1)
                return fail("a part of the recruitment lasts a number of days from 1 (90, 3m), not " +
                            item.substr(colon + 1) + form);
            part.days = *days;
        } else if (!last) {
            return fail("every part of the recruitment but the last has its duration: " + item + form);
        }
        if (last && colon != std::string::npos)
            return fail("the last part of the recruitment fills the rest of the period and has no duration: " + item +
                        form);
        positive = positive || part.rate > 0.0;
        pace.parts.push_back(part);
        if (pace.parts.size() > kMostParts)
            return fail(StringFormat("at most %zu parts of the recruitment", kMostParts));
        if (last)
            break;
        start = comma + 1;
    }
    if (!positive)
        return fail("no part of the recruitment has a rate above 0: " + text);
    // One rate over the whole period is even entry, held one way only.
    if (pace.parts.size() == 1)
        pace.parts.clear();
    return pace;
}
