// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecondHypothesis.h"

#include "design/DesignDescription.h"
#include "model/Error.h"
#include "model/NumberText.h"

#include <cmath>

namespace {

// "A,B": two numbers from 0 to 1.
std::array<double, 2> PairOfShares(const std::string &option, const std::string &text)
{
    const size_t comma = text.find(',');
    const auto a = comma == std::string::npos ? std::nullopt : ParseReal(text.substr(0, comma), ".");
    const auto b = comma == std::string::npos ? std::nullopt : ParseReal(text.substr(comma + 1), ".");
    if (!a || !b || *a < 0.0 || *a > 1.0 || *b < 0.0 || *b > 1.0)
        throw tError(option + " is two numbers from 0 to 1, A,B, not " + text);
    return {*a, *b};
}

// Inputs of the trial itself, which both hypotheses share.
constexpr const char *kShared[] = {"RandomizedOD",        "RandomizedND",  "RecruitmentPeriod",
                                   "RecruitmentRates",    "Maximum,TrialLength", "CensorAfter",
                                   "LossMedian",          "LossShare",     "LTFUMagnitude",
                                   "LTFUSteepness",       "SignificanceLevel", "Sided",
                                   "NonInferiorityMargin"};

} // namespace

tSecondParts ParseSecond(const tSecondSettings &settings)
{
    tSecondParts parts;
    if (settings.kind != "endpoint" && settings.kind != "subgroup")
        throw tError("--second is endpoint or subgroup, not " + settings.kind);
    parts.kind = settings.kind == "endpoint" ? tSecondKind::Endpoint : tSecondKind::Subgroup;
    bool shareGiven = false;
    for (const auto &[name, text] : settings.inputs) {
        const std::string given = std::string(tSecondSettings::kPrefix) + name;
        if (name == "Share") {
            const auto share = ParseReal(text, ".");
            if (!share || !(*share > 0.0 && *share < 1.0))
                throw tError("H2.Share is the subgroup's share of the subjects, above 0 and below 1, not " + text);
            parts.share = *share;
            shareGiven = true;
            continue;
        }
        if (name == "Analyses") {
            try {
                parts.placement = ParsePlacementText(text);
            } catch (const tError &error) {
                throw tError(given + ": " + error.what() + " (days:400,800, information:0.5, events:120,200 or none)");
            }
            continue;
        }
        if (name == "Spending") {
            std::string why;
            parts.spending = ParseSpending(text, &why);
            if (!parts.spending)
                throw tError(given + ": " + why);
            continue;
        }
        for (const char *shared : kShared)
            if (name == shared)
                throw tError(given + ": both hypotheses share the trial's subjects, recruitment, losses, calendar "
                                     "and level; give " + name + " without H2.");
        tAssignment assignment;
        try {
            assignment = ParseAssignment(name + "=" + text);
        } catch (const tError &error) {
            throw tError(given + ": " + error.what());
        }
        if (assignment.grid || assignment.values.size() != 1)
            throw tError(given + "=" + text + ": the second hypothesis's inputs take one value each");
        parts.inputs.push_back(std::move(assignment));
    }
    if (parts.kind == tSecondKind::Subgroup && !shareGiven)
        throw tError("--second subgroup needs the subgroup's share of the subjects: H2.Share=S");
    if (parts.kind == tSecondKind::Endpoint && shareGiven)
        throw tError("H2.Share is a subgroup's: --second subgroup");
    if (!settings.alphaSplit.empty()) {
        parts.graph.weights = PairOfShares("--alpha-split", settings.alphaSplit);
        if (std::abs(parts.graph.weights[0] + parts.graph.weights[1] - 1.0) > 1e-9)
            throw tError("--alpha-split: the two shares of the level sum to 1, not " +
                         ShortestText(parts.graph.weights[0] + parts.graph.weights[1]));
    }
    if (!settings.pass.empty())
        parts.graph.pass = PairOfShares("--pass", settings.pass);
    if (!settings.useCorrelation.empty()) {
        if (settings.useCorrelation != "yes")
            throw tError("UseCorrelation is yes or not given, not " + settings.useCorrelation);
        if (parts.kind == tSecondKind::Endpoint)
            throw tError("--use-correlation is a subgroup's: two end points' correlation is assumed, not known, so "
                         "it serves the power only");
        parts.useCorrelation = true;
    }
    if (!settings.correlation.empty()) {
        if (parts.kind == tSecondKind::Subgroup)
            throw tError("--correlation is two end points'; a subgroup's comes from the shared deaths");
        const auto rho = ParseReal(settings.correlation, ".");
        if (!rho || *rho < -1.0 || *rho > 1.0)
            throw tError("--correlation is from -1 to 1, not " + settings.correlation);
        parts.correlation = *rho;
    }
    return parts;
}
