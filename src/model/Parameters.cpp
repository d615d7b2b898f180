// SPDX-License-Identifier: GPL-3.0-or-later
#include "Parameters.h"

#include <algorithm>
#include <cctype>

namespace {

using K = tParamKind;
using T = tInputTab;
using H = tHazardKind;

// ParameterInfo indexes this table by the enum's value, so row i must describe the tParam whose
// value is i. The columns follow tParameterInfo: stored name, control name, tab, group, caption,
// kind, minimum, maximum, step, page step, initial and rebuilt hazard. For example, RandomizedOD
// runs from 10 to 15000 in steps of 1, with page step 100 and initial value 10.
const std::array<tParameterInfo, kParamCount> kTable = {{
    {tParam::RandomizedOD, "RandomizedOD", "spinRandomizedToOldDrug", T::Basics, "subjects",
     "randomized to old drug", K::Whole, 10, 15000, 1, 100, 10, std::nullopt},
    {tParam::RandomizedND, "RandomizedND", "spinRandomizedToNewDrug", T::Basics, "subjects",
     "randomized to new drug", K::Whole, 10, 15000, 1, 100, 10, std::nullopt},
    {tParam::RecruitmentPeriod, "RecruitmentPeriod", "spinRecruitingDays", T::Basics, "subjects",
     "recruitment period (days)", K::Whole, 1, 1000, 1, 10, 1, std::nullopt},
    {tParam::RelativeRisk, "RelativeRisk", "spinRelativeRisk", T::Basics, nullptr,
     "relative risk, new drug/old drug", K::Real, 0.0, 10.0, 0.1, 1.0, 0.0, std::nullopt},
    {tParam::MaximumTrialLength, "Maximum,TrialLength", "spinDuration", T::Basics, nullptr,
     "maximum trial length (days)", K::Whole, 1, 10000, 30, 365, 1, std::nullopt},
    {tParam::CensorAfter, "CensorAfter", "spinCensor", T::Basics, nullptr,
     "censor surviving subjects after (days)", K::Whole, 1, 100000, 1, 10, 1, std::nullopt},
    {tParam::HazardInitialMagnitude, "HazardInitialMagnitude", "spinAnnualizedInitialMortality", T::Hazard,
     "initial decline", "annualized initial mortality", K::Real, 0.0, 100.0, 0.01, 0.1, 0.0, H::Primary},
    {tParam::HazardInitialSteepness, "HazardInitialSteepness", "spinSteepnessOfDecline", T::Hazard,
     "initial decline", "steepness of decline", K::Real, 0.0, 1000.0, 0.001, 0.1, 0.0, H::Primary},
    {tParam::HazardInitialLead, "HazardInitialLead", "spinDeclineLeadTime", T::Hazard, "initial decline",
     "lead time (days)", K::Whole, -1000, 1000, 1, 10, -1000, H::Primary},
    {tParam::HazardFinalMagnitude, "HazardFinalMagnitude", "spinAnnualizedFinalMortality", T::Hazard, "late rise",
     "annualized final mortality", K::Real, 0.0, 100.0, 0.01, 0.1, 0.0, H::Primary},
    {tParam::HazardFinalSteepness, "HazardFinalSteepness", "spinSteepnessOfRise", T::Hazard, "late rise",
     "steepness of rise", K::Real, 0.0, 1000.0, 0.001, 0.1, 0.0, H::Primary},
    {tParam::DropInMagnitude, "DropInMagnitude", "spinDropInMagnitude", T::DropIn, nullptr, "magnitude", K::Real,
     0.0, 100.0, 0.1, 1.0, 0.0, H::DropIn},
    {tParam::DropInSteepness, "DropInSteepness", "spinDropInSteepness", T::DropIn, nullptr, "steepness", K::Real,
     0.0, 1000.0, 0.0001, 0.01, 0.0, H::DropIn},
    {tParam::DropOutMagnitude, "DropOutMagnitude", "spinDropOutMagnitude", T::DropOut, nullptr, "magnitude",
     K::Real, 0.0, 100.0, 0.01, 0.1, 0.0, H::DropOut},
    {tParam::DropOutSteepness, "DropOutSteepness", "spinDropOutSteepness", T::DropOut, nullptr, "steepness",
     K::Real, 0.0, 1000.0, 0.001, 0.1, 0.0, H::DropOut},
    {tParam::LTFUMagnitude, "LTFUMagnitude", "spinLTFUMagnitude", T::LTFU, nullptr, "magnitude", K::Real, 0.0,
     100.0, 0.01, 0.1, 0.0, H::LTFU},
    {tParam::LTFUSteepness, "LTFUSteepness", "spinLTFUSteepness", T::LTFU, nullptr, "steepness", K::Real, 0.0,
     1000.0, 0.001, 0.1, 0.0, H::LTFU},
}};

bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    // Characters are compared by their upper-case forms, so "Drop" and "DROP" order the same. Each
    // is cast to unsigned char first so that bytes above 127 are valid arguments for toupper.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

const std::array<tParameterInfo, kParamCount> &Parameters() { return kTable; }

const tParameterInfo &ParameterInfo(tParam id) { return kTable[static_cast<std::size_t>(id)]; }

const std::array<tParam, kParamCount> &StoredOrder()
{
    // The lambda runs once, on the first call, as the initializer of a function-local static,
    // which C++ initializes in a thread-safe way. Every later call returns the same sorted array.
    static const std::array<tParam, kParamCount> order = [] {
        std::array<tParam, kParamCount> ids{};
        for (std::size_t i = 0; i < kParamCount; ++i)
            ids[i] = kTable[i].id;
        // The sort goes by stored name, ignoring case, not by enum order: "CensorAfter" comes
        // first and "RelativeRisk" last. std::sort is not stable, so two names that differ only in
        // case would come out in an unspecified order.
        std::sort(ids.begin(), ids.end(), [](tParam a, tParam b) {
            return LessIgnoringCase(ParameterInfo(a).storedName, ParameterInfo(b).storedName);
        });
        return ids;
    }();
    return order;
}

std::optional<tParam> ParameterByStoredName(std::string_view storedName)
{
    // Unlike the sort order, this lookup is exact and case-sensitive. It scans all seventeen rows,
    // and an unknown name gives none.
    for (const auto &info : kTable)
        if (storedName == info.storedName)
            return info.id;
    return std::nullopt;
}

double HoldToLimits(tParam id, double value)
{
    const auto &info = ParameterInfo(id);
    // Whole inputs come back unchanged, since their minimum and maximum are spin-edit limits, not
    // a held range. Equal limits also count as no range. For real ones, RelativeRisk 12.5 becomes
    // 10.0 and -1 becomes 0.0.
    if (info.kind != tParamKind::Real || info.minimum == info.maximum)
        return value;
    return std::clamp(value, info.minimum, info.maximum);
}
