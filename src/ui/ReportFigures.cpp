// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFigures.h"

#include "controls/LineChart.h"
#include "sim/ArmSurvival.h"

#include <algorithm>
#include <cmath>

namespace {

std::unique_ptr<tLineChart> PlainChart(const QString &left, const QString &bottom)
{
    auto chart = std::make_unique<tLineChart>();
    QFont plain = chart->font();
    plain.setBold(false);
    chart->setFont(plain);
    chart->LeftAxis.Title.Caption = left;
    chart->BottomAxis.Title.Caption = bottom;
    chart->LeftAxis.Title.Font = chart->BottomAxis.Title.Font = plain;
    chart->LeftAxis.LabelsFont = chart->BottomAxis.LabelsFont = plain;
    chart->Legend.Font = plain;
    chart->Legend.TopPos = 1;
    chart->Legend.ShadowSize = 0;
    chart->RightAxis.Labels = false;
    chart->TopAxis.Visible = false;
    return chart;
}

} // namespace

void LayOutForReport(tLineChart &chart, const QSize &size)
{
    // In pixels of the chart's device, so that the text keeps its size on
    // any painter the chart is drawn on (a printer's included), rounded up.
    const int pixels = static_cast<int>(std::ceil(kReportFigurePoints * chart.logicalDpiY() / 72.0));
    const auto sized = [pixels](QFont font) {
        font.setPixelSize(pixels);
        return font;
    };
    chart.setFont(sized(chart.font()));
    for (tLineChartAxis *axis : {&chart.LeftAxis, &chart.RightAxis, &chart.BottomAxis, &chart.TopAxis}) {
        axis->LabelsFont = sized(axis->LabelsFont);
        axis->Title.Font = sized(axis->Title.Font);
    }
    chart.Legend.Font = sized(chart.Legend.Font);
    chart.TitleFont = sized(chart.TitleFont);
    // Laid out at the size of the chart's own pixels: the chart measures its
    // text at its device's resolution.
    const double scale = chart.logicalDpiX() / 96.0;
    chart.resize(QSize(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale)));
}

std::unique_ptr<tLineChart> SurvivalChart(const tTrialSetup &setup)
{
    auto chart = PlainChart(QStringLiteral("event-free (%)"), QStringLiteral("day of participation"));
    chart->LeftAxis.Automatic = chart->LeftAxis.AutomaticMinimum = chart->LeftAxis.AutomaticMaximum = false;
    chart->LeftAxis.Minimum = 0.0;
    chart->LeftAxis.Maximum = 100.0;
    tLineChartSeries *old = chart->AddSeries(QStringLiteral("seriesSurvivalOD"));
    old->Title = QStringLiteral("old drug");
    old->SeriesColor = QColor(0x33, 0x77, 0xee);
    tLineChartSeries *fresh = chart->AddSeries(QStringLiteral("seriesSurvivalND"));
    fresh->Title = QStringLiteral("new drug");
    fresh->SeriesColor = QColor(0xe0, 0x44, 0x33);
    const int32_t horizon = FollowUpDays(setup);
    // One point a day up to a few thousand, then thinned: the curve is smooth.
    const int32_t every = std::max(1, horizon / 2000);
    const std::vector<double> oldShare = EventFreeShare(setup, OD, horizon), newShare = EventFreeShare(setup, ND, horizon);
    for (int32_t d = 0; d <= horizon; ++d) {
        if (d % every == 0 || d == horizon) {
            chart->AddXY(old, d, 100.0 * oldShare[static_cast<size_t>(d)]);
            chart->AddXY(fresh, d, 100.0 * newShare[static_cast<size_t>(d)]);
        }
    }
    return chart;
}

std::unique_ptr<tLineChart> EventsChart(const tSearchResult &search, int32_t recruitmentPeriod)
{
    auto chart = PlainChart(QStringLiteral("expected deaths"), QStringLiteral("calendar day of the trial"));
    // A small panel: its caption names the one curve and the dashed line.
    chart->Legend.Visible = false;
    tLineChartSeries *deaths = chart->AddSeries(QStringLiteral("seriesEvents"));
    deaths->Title = QStringLiteral("deaths, both arms");
    deaths->SeriesColor = QColor(0xe0, 0x44, 0x33);
    const int32_t every = std::max<int32_t>(1, static_cast<int32_t>(search.rows.size() / 2000));
    double most = 0.0;
    chart->AddXY(deaths, 0, 0.0);
    for (size_t i = 0; i < search.rows.size(); ++i) {
        const tTrialRow &row = search.rows[i];
        most = std::max(most, row.deaths);
        if (row.length % every == 0 || i + 1 == search.rows.size())
            chart->AddXY(deaths, row.length, row.deaths);
    }
    // Recruitment ends: a dashed line at its last day.
    if (recruitmentPeriod > 1) {
        tLineChartSeries *end = chart->AddSeries(QStringLiteral("seriesRecruitmentEnd"));
        end->Title = QStringLiteral("end of recruitment");
        end->SeriesColor = QColor();
        end->LineStyle = Qt::DashLine;
        chart->AddXY(end, recruitmentPeriod, 0.0);
        chart->AddXY(end, recruitmentPeriod, most);
    }
    return chart;
}
