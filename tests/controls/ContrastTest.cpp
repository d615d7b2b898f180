// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Contrast.h"
#include "controls/LineChart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

// Ratios by the luminance formula, checked against hand values: black on
// white 21, pure blue on white 8.59, pure blue on a dark grey (#353535) 1.43.
TEST(Contrast, RatiosAndAdjustedColours)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::blue, Qt::white), 8.59, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::blue, QColor(0x35, 0x35, 0x35)), 1.43, 0.01);
    const struct {
        QColor color, background;
    } cases[] = {{Qt::blue, QColor(0x35, 0x35, 0x35)},
                 {QColor(0x33, 0x77, 0xee), QColor(0x35, 0x35, 0x35)},
                 {QColor(0x33, 0x77, 0xee), QColor(0xef, 0xef, 0xef)},
                 {QColor(0xe0, 0x44, 0x33), Qt::black},
                 {Qt::yellow, Qt::white}};
    for (const auto &c : cases) {
        const QColor adjusted = WithContrast(c.color, c.background);
        EXPECT_GE(ContrastRatio(adjusted, c.background), 4.5) << c.color.name().toStdString();
        EXPECT_NEAR(adjusted.hslHueF(), c.color.hslHueF(), 0.01) << "the hue stays";
    }
    EXPECT_EQ(WithContrast(Qt::black, Qt::white), QColor(Qt::black)) << "enough already: unchanged";
}

// In a dark palette the chart's title, drawn in its own blue, reads at 4.5:1:
// the darkest and lightest pixels of the title's row differ by that much.
TEST(Contrast, AChartTitleReadsOnADarkPalette)
{
    tLineChart chart;
    QPalette dark = chart.palette();
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    chart.setPalette(dark);
    chart.SetTitleText(QStringLiteral("MMMMMMMM"));
    chart.resize(400, 300);
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(dark.color(QPalette::Window));
    QPainter painter(&image);
    chart.Draw(painter, chart.size());
    painter.end();
    double best = 1.0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), dark.color(QPalette::Window)));
    EXPECT_GE(best, 4.5);
}
