// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "model/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Keeps every caption and hazard notice as text, in the order received, so a test can compare the
// whole sequence of calls.
struct tRecordingListener : tCaptureListener {
    std::vector<std::string> events;
    void OneTrialCaptionChanged(const std::string &caption) override { events.push_back(caption); }
    void HazardRebuilt(tHazardKind kind) override { events.push_back("hazard " + std::to_string(int(kind))); }
};

// StoredOrder yields the stored names in ascending byte order, with "Maximum,TrialLength" among
// them as it stands.
TEST(Parameters, TableMatchesTheStoredLayout)
{
    std::vector<std::string> names;
    for (tParam id : StoredOrder())
        names.push_back(ParameterInfo(id).storedName);
    const std::vector<std::string> expected = {
        "CensorAfter",          "DropInMagnitude",        "DropInSteepness",   "DropOutMagnitude",
        "DropOutSteepness",     "HazardFinalMagnitude",   "HazardFinalSteepness", "HazardInitialLead",
        "HazardInitialMagnitude", "HazardInitialSteepness", "LTFUMagnitude",   "LTFUSteepness",
        "Maximum,TrialLength",  "RandomizedND",           "RandomizedOD",      "RecruitmentPeriod",
        "RelativeRisk"};
    EXPECT_EQ(names, expected);
    // Each stored name must lead back to its own parameter, which also means no two parameters
    // share a name.
    for (const auto &info : Parameters())
        EXPECT_EQ(ParameterByStoredName(info.storedName), info.id);
}

// Follow-up is the smaller of CensorAfter and MaximumTrialLength: 400 against 1000 gives 400, and
// 100000 against 730 gives 730. The Primary, DropOut and LTFU hazards are anchored at follow-up,
// while DropIn is anchored at the trial's maximum length.
TEST(Capture, FollowUpLengthAndSpans)
{
    struct Case {
        int censor, maximum, followUp;
    };
    for (const auto c : {Case{400, 1000, 400}, Case{100000, 730, 730}, Case{365, 365, 365}}) {
        const auto s = MakeScenario({{tParam::CensorAfter, c.censor}, {tParam::MaximumTrialLength, c.maximum},
                                     {tParam::LTFUMagnitude, 1}, {tParam::DropInMagnitude, 1},
                                     {tParam::DropOutMagnitude, 1}, {tParam::HazardFinalMagnitude, 1}});
        EXPECT_EQ(s.followUpLength, c.followUp);
        EXPECT_EQ(s.Hazard(tHazardKind::Primary)->riseAnchorDay(), c.followUp);
        EXPECT_EQ(s.Hazard(tHazardKind::DropOut)->riseAnchorDay(), c.followUp);
        EXPECT_EQ(s.Hazard(tHazardKind::LTFU)->riseAnchorDay(), c.followUp);
        EXPECT_EQ(s.Hazard(tHazardKind::DropIn)->riseAnchorDay(), c.maximum);
    }
}

TEST(Capture, DerivedValuesAndOrderOfSteps)
{
    tScenario s;
    tRecordingListener listener;
    CaptureBasicData(s, MakeValues({{tParam::MaximumTrialLength, 365}, {tParam::RelativeRisk, 0.7}}), listener);
    // The relative risk scales events in the ND arm only; OD keeps 1.0.
    EXPECT_EQ(s.eventMultiplier[ND], 0.7);
    EXPECT_EQ(s.eventMultiplier[OD], 1.0);
    // The caption is announced before the four hazards, which are rebuilt in the order of their
    // kind numbers.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"one 365-day trial", "hazard 0", "hazard 1", "hazard 2", "hazard 3"}));

    // A final magnitude of 0.5 over 500 days gives 0.5 / 500 = 0.001 on the first, middle and last
    // day.
    const auto flat = MakeScenario({{tParam::HazardFinalMagnitude, 0.5}, {tParam::MaximumTrialLength, 500},
                                    {tParam::CensorAfter, 500}});
    for (int day : {1, 250, 500})
        EXPECT_DOUBLE_EQ(flat.Hazard(tHazardKind::Primary)->Evaluate(day), 0.001);
}

TEST(Capture, ZeroSpanKeepsWhatWasCapturedAndThePreviousHazards)
{
    auto s = MakeScenario({{tParam::MaximumTrialLength, 100}, {tParam::CensorAfter, 100}});
    const tHazardFunction *previousDropIn = s.Hazard(tHazardKind::DropIn);
    const std::string previousText = s.Hazard(tHazardKind::Primary)->AsText();

    struct Case {
        double finalMagnitude;
        const char *error;
    };
    // Over a zero span, a final magnitude of 0 raises invalid and 0.5 raises divide-by-zero. The
    // same scenario takes both failures in turn.
    for (const auto c : {Case{0.0, msg::kFloatInvalid}, Case{0.5, msg::kFloatDivideByZero}}) {
        tRecordingListener listener;
        try {
            CaptureBasicData(s, MakeValues({{tParam::MaximumTrialLength, 0}, {tParam::RandomizedOD, 77},
                                            {tParam::HazardFinalMagnitude, c.finalMagnitude}}),
                             listener);
            FAIL() << "capture with a span of 0 succeeded";
        } catch (const tError &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // The caption was sent before the rebuild failed, and no hazard notice followed it.
        EXPECT_EQ(listener.events, std::vector<std::string>{"one 0-day trial"});
        // The new values were captured even though the capture failed.
        EXPECT_EQ(s.RandomizedOD, 77);
        EXPECT_EQ(s.MaximumTrialLength, 0);
        // The hazards keep their previous, still valid versions.
        EXPECT_EQ(s.Hazard(tHazardKind::Primary)->AsText(), previousText);
        EXPECT_EQ(s.Hazard(tHazardKind::DropIn), previousDropIn);
        EXPECT_EQ(s.Hazard(tHazardKind::DropIn)->riseAnchorDay(), 100);
    }
}

// A listener that throws on the DropIn notice ends the capture there. DropIn's new hazard,
// anchored at day 20, is already stored, while DropOut, not yet rebuilt, keeps its old object.
TEST(Capture, FailingRedrawEndsTheCaptureAfterItsHazardIsStored)
{
    struct tFailingView : tCaptureListener {
        std::vector<tHazardKind> rebuilt;
        void HazardRebuilt(tHazardKind kind) override
        {
            rebuilt.push_back(kind);
            if (kind == tHazardKind::DropIn)
                throw tError(msg::kFloatOverflow);
        }
    } view;
    tScenario s = MakeScenario({{tParam::MaximumTrialLength, 10}, {tParam::CensorAfter, 10}});
    const tHazardFunction *oldDropOut = s.Hazard(tHazardKind::DropOut);
    EXPECT_THROW(CaptureBasicData(s, MakeValues({{tParam::MaximumTrialLength, 20}, {tParam::CensorAfter, 20}}), view),
                 tError);
    EXPECT_EQ(s.Hazard(tHazardKind::DropIn)->riseAnchorDay(), 20);
    EXPECT_EQ(s.Hazard(tHazardKind::DropOut), oldDropOut);
}

} // namespace
