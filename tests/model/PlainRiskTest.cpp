// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/PlainRisk.h"
#include "sim/ArmSurvival.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The share having had the event by a day, as the model takes a day's chance
// of the primary event (at the day's middle) and of loss (at its end).
double Reached(const tPlainRisk &risk, int32_t day, double offset = 0.5)
{
    return ShareReachedBy(risk.Hazard(), day, offset);
}

// A median: half of the subjects have had the event on the median day, the
// day's rounding aside; for 1000 subjects that is 500 on the day, with no
// other hazard and no censoring. A share by a time likewise. Piecewise
// medians against a hand calculation: 2^(-5/10) free after the first 5
// days of a median of 10, and half of that again after 20 more days of a
// median of 20.
TEST(PlainRisk, MediansAndSharesAreWhatTheySay)
{
    const auto median = tPlainRisk::ParseMedians("14m");
    ASSERT_TRUE(median);
    EXPECT_DOUBLE_EQ(median->medians[0].median, 14 * 30.4375);
    EXPECT_LT(1000 * Reached(*median, 426), 500.0);
    EXPECT_GE(1000 * Reached(*median, 427), 500.0);
    EXPECT_NEAR(Reached(*tPlainRisk::ParseMedians("300"), 300), 0.5, 1e-12);
    EXPECT_NEAR(Reached(*tPlainRisk::ParseMedians("300"), 300, 1.0), 0.5, 1e-12) << "loss is read at the day's end";

    const auto share = tPlainRisk::ParseShare("0.05@1y");
    ASSERT_TRUE(share);
    EXPECT_NEAR(Reached(*share, 365), 1 - std::pow(0.95, 365 / 365.25), 1e-12);
    EXPECT_NEAR(Reached(*tPlainRisk::ParseShare("0.3@100"), 100), 0.3, 1e-12);

    const auto pieces = tPlainRisk::ParseMedians("10:5,20");
    ASSERT_TRUE(pieces);
    EXPECT_NEAR(1 - Reached(*pieces, 5), std::pow(2.0, -0.5), 1e-12);
    EXPECT_NEAR(1 - Reached(*pieces, 25), std::pow(2.0, -0.5) / 2, 1e-12);
    EXPECT_NEAR(1 - Reached(*pieces, 25, 1.0), std::pow(2.0, -0.5) / 2, 1e-12) << "the same days at the day's end";
}

// Texts that read back, and texts refused with their cause.
TEST(PlainRisk, TextsReadBackOrAreRefused)
{
    for (const char *text : {"426.125", "304.375:183,426.125", "10:5,20:10,30"}) {
        const auto risk = tPlainRisk::ParseMedians(text);
        ASSERT_TRUE(risk) << text;
        EXPECT_EQ(risk->MediansText(), text);
        EXPECT_EQ(tPlainRisk::ParseMedians(risk->MediansText()), risk);
    }
    EXPECT_EQ(tPlainRisk::ParseShare("0.3@2y")->ShareText(), "0.3@730.5");
    const struct {
        const char *text;
        bool share;
        const char *cause;
    } refused[] = {{"14m:6m", false, "each but the last"},   {"14m,10m", false, "each but the last"},
                   {"0.5", false, "a median is a time from 1 day"}, {"10:0,20", false, "a period lasts"},
                   {"0.3", true, "a share is S@T"},           {"1.2@1y", true, "strictly between 0 and 1"},
                   {"0.3@0", true, "the time of a share"},      {"x@1y", true, "strictly between 0 and 1"}};
    for (const auto &r : refused) {
        std::string why;
        const auto risk = r.share ? tPlainRisk::ParseShare(r.text, &why) : tPlainRisk::ParseMedians(r.text, &why);
        EXPECT_FALSE(risk) << r.text;
        EXPECT_NE(why.find(r.cause), std::string::npos) << r.text << ": " << why;
    }
    EXPECT_EQ(tPlainRisk::ParseMedians("14m")->Words(), "a median of 426 days (14 months)");
    EXPECT_EQ(tPlainRisk::ParseMedians("90:30,200")->Words(), "medians of 90 days for 30 days, then 200 days");
    EXPECT_EQ(tPlainRisk::ParseShare("0.05@1y")->Words(), "5 % by day 365 (12 months)");
}

} // namespace
