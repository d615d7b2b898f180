// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestScenario.h"
#include "controls/LineChart.h"
#include "model/Error.h"
#include "ui/HazardView.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// With 1000 subjects the second series counts those not yet lost: 1000 × (1 − 0.001) = 999 on day
// 1, then 999 × 0.999 = 998.001 on day 2. The daily hazard of 0.001 is also what the hazard series
// and the title show.
TEST(HazardView, NotYetLostCurve)
{
    QWidget parent;
    tHazardView view(tHazardKind::LTFU, &parent);
    const auto s = MakeScenario({{tParam::LTFUMagnitude, 0.002}, {tParam::CensorAfter, 2},
                                 {tParam::MaximumTrialLength, 10}, {tParam::RandomizedND, 1000}});
    view.Redraw(s);
    EXPECT_EQ(view.secondSeries()->XValues(), (std::vector<double>{1, 2}));
    EXPECT_DOUBLE_EQ(view.secondSeries()->YValues()[0], 999);
    EXPECT_DOUBLE_EQ(view.secondSeries()->YValues()[1], 998.001);
    EXPECT_DOUBLE_EQ(view.hazardSeries()->YValues()[1], 0.001);
    EXPECT_EQ(view.chart()->TitleLines(), QStringList{QStringLiteral("0.001")});
    // Small magnitudes keep four significant digits.
    view.Redraw(MakeScenario({{tParam::LTFUMagnitude, 0.0000365}, {tParam::LTFUSteepness, 0.002},
                              {tParam::MaximumTrialLength, 10}}));
    // With a nonzero steepness, the title takes the exponential form.
    EXPECT_EQ(view.chart()->TitleLines(), QStringList{QStringLiteral("3.65e-05 * exp(0.002 * (t-1))")});
}

TEST(HazardView, ExpectedEventsSentenceAndDayCounts)
{
    QWidget parent;
    // The label starts out holding the format, and the primary view writes the finished sentence
    // into it.
    QLabel label(tHazardView::ConsequenceFormat());
    tHazardView primary(tHazardKind::Primary, &parent, &label);
    tHazardView dropIn(tHazardKind::DropIn, &parent);
    auto s = MakeScenario({{tParam::HazardFinalMagnitude, 0.365}, {tParam::CensorAfter, 365},
                           {tParam::MaximumTrialLength, 1000}, {tParam::RandomizedOD, 1000}});
    primary.Redraw(s);
    dropIn.Redraw(s);
    EXPECT_EQ(label.text(), QStringLiteral("With 1000 subjects followed on old drug for 1000 days, expect 306 events"));
    // The primary hazard series has 365 points, matching CensorAfter, while the drop-in series
    // below has 1000, matching the maximum length. Only the drop-in view has a second series.
    EXPECT_EQ(primary.hazardSeries()->Count(), 365u);
    EXPECT_EQ(primary.secondSeries(), nullptr);
    EXPECT_EQ(dropIn.hazardSeries()->Count(), 1000u);
    EXPECT_EQ(dropIn.secondSeries()->YValues().back(), 1000.0) << "drop-in magnitude 0 keeps everyone on OD";
    EXPECT_EQ(dropIn.chart()->TitleLines(), QStringList{QStringLiteral("0")});

    // A negative span leaves the series empty and expects no events.
    s.followUpLength = -5;
    primary.Redraw(s);
    EXPECT_EQ(primary.hazardSeries()->Count(), 0u);
    EXPECT_EQ(label.text(), QStringLiteral("With 1000 subjects followed on old drug for 1000 days, expect 0 events"));
}

// Redraw throws kFloatOverflow part way through. The title and the points computed before the
// overflow remain, and the label keeps "before", so a failed redraw writes no sentence.
TEST(HazardView, OverflowKeepsTitlePointsSoFarAndTheSentence)
{
    QWidget parent;
    QLabel label(QStringLiteral("before"));
    tHazardView view(tHazardKind::Primary, &parent, &label);
    auto bigger = MakeScenario({{tParam::HazardFinalMagnitude, 1.0}, {tParam::HazardFinalSteepness, 1.0},
                                {tParam::CensorAfter, 2}, {tParam::MaximumTrialLength, 2}});
    // The hazard 0.5 exp(t - 2) grows so fast that the remaining count passes
    // the double range within a few dozen days.
    bigger.followUpLength = 1000;
    try {
        view.Redraw(bigger);
        // This line is reached only if Redraw returned without throwing.
        FAIL() << "no overflow";
    } catch (const tError &e) {
        EXPECT_STREQ(e.what(), msg::kFloatOverflow);
    }
    EXPECT_FALSE(view.chart()->TitleLines().isEmpty());
    EXPECT_GT(view.hazardSeries()->Count(), 10u);
    EXPECT_LT(view.hazardSeries()->Count(), 1000u);
    EXPECT_EQ(label.text(), QStringLiteral("before"));
}

TEST(HazardView, RenderedCurvesStandWhereTheDataPutThem)
{
    QWidget parent;
    tHazardView view(tHazardKind::DropOut, &parent);
    // The fixed size makes the scanned columns fall at known fractions of the plot.
    view.chart()->resize(600, 400);
    const auto s = MakeScenario({{tParam::DropOutMagnitude, 30}, {tParam::DropOutSteepness, 0.02},
                                 {tParam::CensorAfter, 300}, {tParam::MaximumTrialLength, 300},
                                 {tParam::RandomizedND, 1000}});
    view.Redraw(s);
    QImage image(view.chart()->size(), QImage::Format_ARGB32);
    // A white background matches neither colour test, so only drawn pixels are found.
    image.fill(Qt::white);
    view.chart()->render(&image);
    // Scans one pixel column from the top and returns the first row whose colour passes the test,
    // or -1 if none does.
    auto find = [&](int x, auto colourTest) {
        for (int y = 0; y < image.height(); ++y)
            if (colourTest(image.pixel(x, y)))
                return y;
        return -1;
    };
    // The blue test picks out the hazard line and the red test the count remaining on the new
    // drug.
    auto blue = [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 110 && qGreen(p) < 140; };
    auto red = [](QRgb p) { return qRed(p) > 150 && qBlue(p) < 110 && qGreen(p) < 110; };
    const int early = image.width() / 4, late = image.width() * 3 / 5;
    // The hazard rises: its blue line is higher (smaller y) late than early.
    const int blueEarly = find(early, blue), blueLate = find(late, blue);
    const int redEarly = find(early, red), redLate = find(late, red);
    ASSERT_GE(blueEarly, 0);
    ASSERT_GE(blueLate, 0);
    ASSERT_GE(redEarly, 0);
    ASSERT_GE(redLate, 0);
    EXPECT_LT(blueLate, blueEarly);
    EXPECT_GT(redLate, redEarly) << "fewer subjects remain on the new drug later";
}

} // namespace
