// SPDX-License-Identifier: GPL-3.0-or-later
#include "HazardView.h"

#include "controls/LineChart.h"
#include "model/Error.h"
#include "model/Scenario.h"
#include "model/StringFormat.h"
#include "sim/Ledger.h"

#include <QLabel>

#include <cmath>

namespace {

// Sizes in the window's layout are at 120 pixels per inch.
int LayoutPixels(int pixels) { return static_cast<int>(std::lround(pixels * 96.0 / 120.0)); }

// Sizes are given in layout pixels: Arial(17) asks for lround(17 * 96 / 120) = 14 pixels,
// Arial(13) for 10.
QFont Arial(int layoutPixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(LayoutPixels(layoutPixels));
    font.setBold(false);
    return font;
}

// Filled in order with the subjects, the days and the expected events.
constexpr const char *kConsequence = "With %d subjects followed on old drug for %d days, expect %.0f events";

// The text of one kind of hazard chart: object names, axis titles and series titles.
struct tViewSettings {
    const char *chartName;
    const char *bottomTitle;
    const char *leftTitle;
    const char *hazardName;
    const char *hazardTitle;
    const char *secondName; // nullptr: no second series
    const char *secondTitle;
};

// LTFU, and any value outside the four listed, reaches the last return.
tViewSettings SettingsOf(tHazardKind kind)
{
    switch (kind) {
    case tHazardKind::Primary:
        return {"chartHazardFunction", "day of participation in trial (subject day)",
                "hazard (events per subject per day)", "seriesHazardFunction", "hazard function", nullptr, nullptr};
    case tHazardKind::DropIn:
        return {"chartDropInHazard", "day of trial (calendar day)", "hazard (OD subject's daily risk of drop-in)",
                "seriesDropInHazard", "hazard", "seriesStillOnOD", "still on old drug"};
    case tHazardKind::DropOut:
        return {"chartDropOutHazard", "day of participation in trial (subject day)",
                "hazard (ND subject's daily risk of drop-out)", "seriesDropOutHazard", "hazard", "seriesStillOnND",
                "still on new drug"};
    case tHazardKind::LTFU:
        break;
    }
    return {"chartLTFU", "day of participation in trial (subject day)", "hazard (subject's daily risk of disappearance)",
            "seriesLTFUHazard", "hazard", "seriesNotLost", "not yet lost"};
}

// Up to this many days every day is a point of its own.
constexpr int64_t kEveryDayLimit = 20'000;
// Beyond it the days are taken in this many runs, each drawn by its lowest and
// highest point: more runs than a screen has pixel columns, so the curve looks
// as it does with every day, from a bounded number of points.
constexpr int64_t kRuns = 4'000;

// Feeds one chart series day by day, thinning long spans. Example: 100,000 days give run_ =
// ceil(100000 / 4000) = 25, so 4,000 runs of 25 days, each adding its lowest and highest point: at
// most 8,000 points plus the last day.
class tThinnedSeries {
public:
    tThinnedSeries(tLineChart &chart, tLineChartSeries *series, int64_t days)
        : chart_(chart), series_(series), days_(days), run_(days > kEveryDayLimit ? (days + kRuns - 1) / kRuns : 1)
    {
    }

    void Add(int64_t day, double y)
    {
        // A null series, the primary view's missing second one, takes nothing.
        if (!series_)
            return;
        if (run_ == 1) {
            chart_.AddXY(series_, static_cast<double>(day), y);
            return;
        }
        // count_ of 0 marks a run's first day, which starts both extremes afresh.
        if (count_ == 0 || y < low_.y)
            low_ = {day, y};
        if (count_ == 0 || y > high_.y)
            high_ = {day, y};
        ++count_;
        // A run closes on each multiple of run_, and on the last day even when it is short.
        if (day % run_ == 0 || day == days_)
            flush();
        // The curve always reaches the last day.
        if (day == days_ && low_.day != day && high_.day != day)
            add({day, y});
    }

private:
    struct tPoint {
        int64_t day = 0;
        double y = 0.0;
    };

    void flush()
    {
        // Low and high go in by day, so the line never runs backward; a run whose low and high
        // fall on one day adds one point.
        const tPoint first = low_.day <= high_.day ? low_ : high_;
        const tPoint second = low_.day <= high_.day ? high_ : low_;
        add(first);
        if (second.day != first.day)
            add(second);
        // low_ and high_ keep their values; the last-day check in Add reads them after this flush.
        count_ = 0;
    }

    void add(tPoint point) { chart_.AddXY(series_, static_cast<double>(point.day), point.y); }

    tLineChart &chart_;
    tLineChartSeries *series_;
    int64_t days_;
    int64_t run_;
    int64_t count_ = 0;
    tPoint low_, high_;
};

} // namespace

namespace {
const QColor kHazardColor(0x33, 0x77, 0xee);
const QColor kSecondColor(0xe0, 0x44, 0x33);
} // namespace

QString tHazardView::ConsequenceFormat() { return QString::fromLatin1(kConsequence); }

tHazardView::tHazardView(tHazardKind kind, QWidget *parent, QLabel *consequence)
    : kind_(kind), chart_(new tLineChart(parent)), consequence_(consequence)
{
    const tViewSettings settings = SettingsOf(kind);
    tLineChart &c = *chart_;
    c.setObjectName(QString::fromLatin1(settings.chartName));
    c.setAccessibleName(QString::fromLatin1(settings.leftTitle) + QStringLiteral(" against ") +
                        QString::fromLatin1(settings.bottomTitle));
    c.SetTitleText(QString());

    c.LeftAxis.Automatic = false;
    c.LeftAxis.AutomaticMinimum = false;
    c.LeftAxis.Minimum = 0.0;
    c.LeftAxis.AutomaticMaximum = true;
    c.LeftAxis.AxisValuesFormat = QStringLiteral("0.000000");
    c.LeftAxis.LabelsSeparation = 30;
    c.LeftAxis.StartPosition = 1;
    c.LeftAxis.EndPosition = 98;
    c.LeftAxis.Title.Caption = QString::fromLatin1(settings.leftTitle);
    c.LeftAxis.Title.Font = Arial(17);
    // The hazard's colour marks its axis; a blue and a red that read on light
    // and dark backgrounds alike, the titles in the palette's text colour.
    c.LeftAxis.Title.Color = kHazardColor;
    c.BottomAxis.Title.Caption = QString::fromLatin1(settings.bottomTitle);
    c.BottomAxis.Title.Font = Arial(17);

    hazard_ = c.AddSeries(QString::fromLatin1(settings.hazardName));
    hazard_->Title = QString::fromLatin1(settings.hazardTitle);
    hazard_->SeriesColor = kHazardColor;
    hazard_->VertAxis = tLineChartSeries::aLeftAxis;

    // The primary view keeps one series and skips the right axis; second_ stays null, which Redraw
    // and tThinnedSeries allow.
    if (kind == tHazardKind::Primary) {
        c.Legend.Visible = false;
        c.LeftAxis.GridVisible = true;
        c.RightAxis.Labels = false;
        return;
    }
    // The other views add a second series on a right axis in kSecondColor, with a legend to tell
    // the two apart.
    c.MarginRight = 5;
    c.ClipPoints = false;
    c.LeftAxis.LabelsFont = Arial(13);
    c.LeftAxis.LabelsColor = kHazardColor;
    c.LeftAxis.GridVisible = false;
    c.TopAxis.Visible = false;
    c.Legend.Visible = true;
    c.Legend.TopPos = 1;
    c.Legend.ColorWidth = 15;
    c.Legend.ShadowSize = 0;
    tLineChartAxis &right = c.RightAxis;
    right.Automatic = false;
    right.AutomaticMinimum = false;
    right.Minimum = 0.0;
    right.AutomaticMaximum = true;
    right.LabelsFont = Arial(17);
    right.LabelsColor = kSecondColor;
    right.LabelsSeparation = 50;
    right.LabelsSize = LayoutPixels(9);
    right.MinorTickCount = 2;
    right.StartPosition = 1;
    right.EndPosition = 98;
    right.TickOnLabelsOnly = false;
    right.GridVisible = true;
    right.Title.Angle = 90;
    right.Title.Font = Arial(17);

    second_ = c.AddSeries(QString::fromLatin1(settings.secondName));
    second_->Title = QString::fromLatin1(settings.secondTitle);
    second_->SeriesColor = kSecondColor;
    second_->VertAxis = tLineChartSeries::aRightAxis;
}

void tHazardView::Redraw(const tScenario &s)
{
    const tHazardFunction *hazard = s.Hazard(kind_);
    // A scenario without this hazard leaves the chart as it was.
    if (!hazard)
        return;
    chart_->SetTitleText(QString::fromStdString(hazard->Description()));
    // Drop-in runs by calendar day over the longest trial; the other hazards by subject day over
    // the follow-up.
    const bool calendarDays = kind_ == tHazardKind::DropIn;
    const bool oldDrugArm = kind_ == tHazardKind::Primary || kind_ == tHazardKind::DropIn;
    // Primary and drop-in hazards start from the old-drug arm, drop-out and LTFU from the new-drug
    // arm.
    double remaining = oldDrugArm ? s.RandomizedOD : s.RandomizedND;
    // 64 bits, so that a count of INT32_MAX days still ends.
    const int64_t days = calendarDays ? s.MaximumTrialLength : s.followUpLength;

    // Both series are emptied first, so redraws do not pile up points.
    chart_->Clear(hazard_);
    if (second_)
        chart_->Clear(second_);
    // A trial the simulation cannot hold is not drawn either: the same error,
    // at once, instead of minutes of evaluating days nobody can run.
    if (days > kMaxListCapacity)
        CheckListCapacity(days);
    tThinnedSeries hazardPoints(*chart_, hazard_, days);
    tThinnedSeries secondPoints(*chart_, second_, days);
    for (int64_t day = 1; day <= days; ++day) {
        const double h = hazard->Evaluate(static_cast<double>(day));
        // Each day's survivors are the previous count times 1 - h: 1,000 subjects at h = 0.001
        // leave 999 after day 1. An infinite count ends the redraw with kFloatOverflow, the points
        // added so far left in place.
        remaining = (1 - h) * remaining;
        if (std::isinf(remaining))
            throw tError(msg::kFloatOverflow);
        hazardPoints.Add(day, h);
        secondPoints.Add(day, remaining);
    }
    if (consequence_)
        consequence_->setText(QString::fromStdString(
            StringFormat(kConsequence, s.RandomizedOD, s.MaximumTrialLength, s.RandomizedOD - remaining)));
}
