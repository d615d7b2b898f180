// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How recruitment runs over its period: relative rates over consecutive parts
// of it, each but the last with its duration in days, the last filling the
// rest ("1:90,3:90,6" ramps up over six months; "60:180,15:365,5" front-loads).
// No parts: even entry. Stored with a set as RecruitmentRates only when there
// are parts; a set without them reads as even entry.
struct tRecruitmentPace {
    static constexpr const char *kName = "RecruitmentRates";
    static constexpr size_t kMostParts = 100;
    static constexpr double kMostRate = 1e6;

    struct tPart {
        double rate = 1.0;
        int32_t days = 0; // 0: the last part, to the end of the period
        bool operator==(const tPart &) const = default;
    };
    std::vector<tPart> parts;

    bool Even() const { return parts.empty(); }
    // Each recruitment day's share of the subjects, days 1..R, adding up to
    // 1; empty for even entry, which one rate over the whole period is too.
    std::vector<double> Shares(int32_t recruitmentPeriod) const;
    // "1:90,3:90,6", or "" for even entry.
    std::string Text() const;
    // In words for a paragraph: "at relative rates 1, 3 and 6 over days 1-90,
    // 91-180 and 181 to the end of recruitment".
    std::string Words() const;
    // Parses a text of the form above; an empty text is even entry. Fails
    // with the reason in `why`.
    static std::optional<tRecruitmentPace> Parse(const std::string &text, std::string *why);
    bool operator==(const tRecruitmentPace &) const = default;
};
