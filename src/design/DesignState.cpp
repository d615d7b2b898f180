// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesignState.h"

tLogRankPath tSearchResult::Path() const
{
    tLogRankPath path;
    path.reserve(static_cast<size_t>(std::max(maximumLength, 0)));
    for (const tTrialRow &row : rows)
        path.push_back(PathPointOf(row));
    while (!path.empty() && static_cast<int32_t>(path.size()) < maximumLength) {
        tPathPoint next = path.back();
        ++next.length;
        path.push_back(next);
    }
    return path;
}

bool tDesignState::IsCurrent(tResultKind kind, const tStamp &stamp) const
{
    return stamp.complete() && InputsKey(stamp.inputs, kind) == InputsKey(inputs_, kind);
}

std::optional<tLogRankPath> tDesignState::CurrentPath() const
{
    if (search && IsCurrent(tResultKind::Path, search->stamp))
        return search->value.Path();
    if (interim && IsCurrent(tResultKind::Path, interim->stamp))
        return interim->value.path;
    return std::nullopt;
}

std::optional<tLogRankPath> tDesignState::CurrentNullPath() const
{
    if (interim && IsCurrent(tResultKind::Path, interim->stamp) && !interim->value.nullPath.empty())
        return interim->value.nullPath;
    return std::nullopt;
}

void tDesignState::ClearResults()
{
    search.reset();
    sampleSize.reset();
    sequentialSampleSize.reset();
    interim.reset();
    bestInterim.reset();
    simulation.reset();
    timing.reset();
    twoHypotheses.reset();
    twoHypothesesTrials.reset();
}
