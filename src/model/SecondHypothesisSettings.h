// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

// A second hypothesis beside the design's own, as given: its kind, its own
// inputs by name (H2.NAME in a set and on the command line, H2.Share a
// subgroup's share) and the graph's texts. Kept as written, checked where a
// run reads them; stored with a set only when there is one.
struct tSecondSettings {
    static constexpr const char *kKindName = "SecondHypothesis"; // "endpoint" or "subgroup"
    static constexpr const char *kPrefix = "H2.";
    static constexpr const char *kAlphaSplitName = "AlphaSplit";
    static constexpr const char *kPassName = "Pass";
    static constexpr const char *kCorrelationName = "EndpointCorrelation";
    static constexpr const char *kUseCorrelationName = "UseCorrelation"; // "yes": a subgroup's sharpens the bounds

    std::string kind{}; // empty: no second hypothesis
    std::vector<std::pair<std::string, std::string>> inputs{};
    std::string alphaSplit{}; // "W1,W2"; empty: 0.5,0.5
    std::string pass{};       // "G12,G21"; empty: 1,1
    std::string correlation{}; // two end points'; empty: 0.5
    std::string useCorrelation{}; // "yes" or empty
    bool operator==(const tSecondSettings &) const = default;
};
