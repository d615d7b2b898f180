// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Parameters.h"

#include <QString>

class QLabel;
class QWidget;
class tLineChart;
class tLineChartSeries;
struct tScenario;

// One hazard tab's chart: the hazard day by day and, on three tabs, the
// subjects who would remain if that hazard acted alone. The primary-event view
// also states the events to expect among the old-drug subjects.
class tHazardView {
public:
    tHazardView(tHazardKind kind, QWidget *parent, QLabel *consequence = nullptr);

    tLineChart *chart() const { return chart_; }
    tLineChartSeries *hazardSeries() const { return hazard_; }
    tLineChartSeries *secondSeries() const { return second_; }

    // Replaces the title and the points from the scenario as last captured;
    // an overflow ends it where it happens.
    void Redraw(const tScenario &scenario);

    static QString ConsequenceFormat();

private:
    tHazardKind kind_;
    tLineChart *chart_;
    tLineChartSeries *hazard_ = nullptr;
    tLineChartSeries *second_ = nullptr;
    QLabel *consequence_;
};
