// SPDX-License-Identifier: GPL-3.0-or-later
#include "Scenario.h"

#include "StringFormat.h"

bool tScenario::HasAllHazards() const
{
    for (const auto &hazard : hazards)
        if (!hazard)
            return false;
    return true;
}

std::string OneTrialCaption(int32_t maximumTrialLength)
{
    return StringFormat("one %d-day trial", maximumTrialLength);
}

namespace {

tHazardFunction BuildHazard(const tScenario &s, const tParameterSource &in, tHazardKind kind)
{
    // Given in plain terms, the hazard is that, whatever its curve's inputs.
    const tPlainRisks plain = in.PlainRisks();
    if (kind == tHazardKind::Primary && plain.event.Given())
        return plain.event.Hazard();
    if (kind == tHazardKind::LTFU && plain.loss.Given())
        return plain.loss.Hazard();
    switch (kind) {
    case tHazardKind::Primary:
        return tHazardFunction::Create(in.WholeValue(tParam::HazardInitialLead),
                                       in.RealValue(tParam::HazardFinalMagnitude),
                                       in.RealValue(tParam::HazardFinalSteepness),
                                       in.RealValue(tParam::HazardInitialMagnitude),
                                       in.RealValue(tParam::HazardInitialSteepness), s.followUpLength);
    case tHazardKind::DropIn:
        return tHazardFunction::CreateRising(s.MaximumTrialLength, in.RealValue(tParam::DropInMagnitude),
                                             in.RealValue(tParam::DropInSteepness));
    case tHazardKind::DropOut:
        return tHazardFunction::CreateRising(s.followUpLength, in.RealValue(tParam::DropOutMagnitude),
                                             in.RealValue(tParam::DropOutSteepness));
    case tHazardKind::LTFU:
        return tHazardFunction::CreateRising(s.followUpLength, in.RealValue(tParam::LTFUMagnitude),
                                             in.RealValue(tParam::LTFUSteepness));
    }
    return tHazardFunction::CreateRising(1, 0.0, 0.0);
}

} // namespace

void CaptureHazard(tScenario &scenario, const tParameterSource &inputs, tHazardKind kind,
                   tCaptureListener &listener)
{
    // Built before the old one is let go, so a failure leaves the previous
    // hazard in place rather than a dangling or missing one.
    auto hazard = std::make_unique<const tHazardFunction>(BuildHazard(scenario, inputs, kind));
    scenario.hazards[static_cast<int>(kind)] = std::move(hazard);
    ++scenario.generation;
    listener.HazardRebuilt(kind);
}

void CaptureBasicData(tScenario &scenario, const tParameterSource &inputs, tCaptureListener &listener)
{
    scenario.RecruitmentPeriod = inputs.WholeValue(tParam::RecruitmentPeriod);
    scenario.RandomizedND = inputs.WholeValue(tParam::RandomizedND);
    scenario.RandomizedOD = inputs.WholeValue(tParam::RandomizedOD);
    scenario.eventMultiplier[ND] = inputs.RealValue(tParam::RelativeRisk);
    scenario.eventMultiplier[OD] = 1.0;
    scenario.effect = inputs.EffectSettings();
    scenario.pace = inputs.RecruitmentPace();
    scenario.MaximumTrialLength = inputs.WholeValue(tParam::MaximumTrialLength);
    scenario.CensorAfter = inputs.WholeValue(tParam::CensorAfter);
    scenario.followUpLength =
        scenario.CensorAfter < scenario.MaximumTrialLength ? scenario.CensorAfter : scenario.MaximumTrialLength;
    ++scenario.generation;
    listener.OneTrialCaptionChanged(OneTrialCaption(scenario.MaximumTrialLength));
    for (tHazardKind kind : kHazardKinds)
        CaptureHazard(scenario, inputs, kind, listener);
}
