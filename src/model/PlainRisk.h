// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HazardFunction.h"

#include <optional>
#include <string>
#include <vector>

// A hazard given as a trial statistician states it, instead of its curve:
// the median time to the event, over consecutive periods of participation
// ("14m", or "10m:6m,14m": a median of 10 months for the first 6 months, then
// 14), or the share having the event by a time ("0.3@2y"). Times take units
// (see DayText.h); neither depends on the follow-up span.
struct tPlainRisk {
    struct tMedianPiece {
        double median = 0.0; // days
        int32_t days = 0;    // the period's length; 0: to the end (the last)
        bool operator==(const tMedianPiece &) const = default;
    };
    std::vector<tMedianPiece> medians; // empty: no median given
    double share = 0.0;                // with `by`: the share having the event by then
    double by = 0.0;                   // days; 0: no share given

    bool Given() const { return !medians.empty() || by > 0.0; }
    // The constant daily fractions: 1 - 2^(-1/M) for a median M, 1 - (1 - S)^(1/T) for a share S by T.
    std::vector<tHazardFunction::tPiece> Pieces() const;
    tHazardFunction Hazard() const { return tHazardFunction::CreatePieces(Pieces(), Words()); }

    // Fails (none, `why` saying so) on text that is no median list or share.
    static std::optional<tPlainRisk> ParseMedians(const std::string &text, std::string *why = nullptr);
    static std::optional<tPlainRisk> ParseShare(const std::string &text, std::string *why = nullptr);
    // The text that reads back, times in days: "426.125", "304.375:183,426.125", "0.3@730.5".
    std::string MediansText() const;
    std::string ShareText() const;
    // For the log's header: "a median of 426 days", "30 % by day 731".
    std::string Words() const;

    bool operator==(const tPlainRisk &) const = default;
};

// The primary-event and loss-to-follow-up hazards as given in plain terms;
// each given replaces its curve's inputs. Stored with a set under these
// names only when given.
struct tPlainRisks {
    static constexpr const char *kEventMedianName = "EventMedian";
    static constexpr const char *kEventShareName = "EventShare";
    static constexpr const char *kLossMedianName = "LossMedian";
    static constexpr const char *kLossShareName = "LossShare";

    tPlainRisk event; // the primary event
    tPlainRisk loss;  // loss to follow-up

    // Each name with its text as it reads back, empty when not given, in
    // the order above: EventMedian, EventShare, LossMedian, LossShare.
    struct tNamedText {
        const char *name;
        std::string text;
    };
    std::vector<tNamedText> Texts() const
    {
        return {{kEventMedianName, event.MediansText()},
                {kEventShareName, event.ShareText()},
                {kLossMedianName, loss.MediansText()},
                {kLossShareName, loss.ShareText()}};
    }
    bool operator==(const tPlainRisks &) const = default;
};
