// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/IdleInputs.h"
#include "model/PowerSettings.h"
#include "model/SequentialSettings.h"
#include "sim/SequentialDesign.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class tLineChart;
class tLineChartSeries;
class tDesignTestInputs;
class tNumericSpinEdit;

// The "interim analyses" tab: the number of analyses, where the interims
// stand, the alpha-spending function, and what the design gives: the model's
// log-rank Z against the trial length with the boundary at each analysis, a
// table of the analyses and the design's summary.
class tInterimPanel : public QWidget {
    Q_OBJECT
public:
    explicit tInterimPanel(QWidget *parent = nullptr);

    tSequentialSettings Settings() const;
    void SetSettings(const tSequentialSettings &settings);
    // The spending and futility inputs that are off, and back where they are off.
    tIdleInputs Idle() const;
    void SetIdle(const tIdleInputs &idle);
    // The power settings' sides and margin, shown with the design's test.
    void ShowRule(int32_t sided, double margin);
    int32_t Sided() const;
    double Margin() const;
    tInterimPlacement Placement() const;
    tSpending Spending() const;

    // The maximum trial length, for interims spread over the trial's days.
    void SetMaximumLength(int32_t days) { maximumLength_ = std::max(2, days); }

    // A design as the design state holds it, drawn over the sums it was made
    // from; not current, it is marked out of date once. A best interim day
    // found with it is told first.
    void ShowDesign(const tLogRankPath &path, const tSequentialDesign &design, bool current,
                    const QString &bestInterim = {});
    // No design to show, and why ("no design yet", a placement that makes none).
    void ShowNoDesign(const QString &why);
    // A single interim analysis on `day`, as the best interim day sets it.
    void SetSingleInterimDay(int32_t day);
    // While a run is active the buttons take no click, and Stop does.
    void SetRunning(bool running);
    // A line of progress while a run is active; empty hides it.
    void SetProgress(const QString &text);

    const std::optional<tSequentialDesign> &design() const { return design_; }
    QLabel *summary() const { return lbSummary_; }
    QTableWidget *table() const { return table_; }
    tLineChart *chart() const { return chart_; }
    tNumericSpinEdit *analysesInput() const { return spinAnalyses_; }
    tNumericSpinEdit *positionInput(int i) const { return spinPositions_[static_cast<size_t>(i)]; }
    QComboBox *placementChoice() const { return cbPlacement_; }
    QComboBox *spendingChoice() const { return cbSpending_; }
    tDesignTestInputs *testInputs() const { return testInputs_; }

signals:
    void designClicked();
    void bestInterimClicked();
    void stopClicked();
    void settingsChanged();
    // The test's sides or margin were changed here (they are the power
    // settings', shown on this tab too).
    void ruleEdited();

private:
    void inputsChanged();
    void showPositions();
    void spreadPositions();
    void showDesign(const tSequentialDesign &design);
    void drawPath(const tLogRankPath &path);
    void padLeftAxis();

    tNumericSpinEdit *spinAnalyses_ = nullptr;
    QComboBox *cbPlacement_ = nullptr;
    std::array<tNumericSpinEdit *, kMaxAnalyses - 1> spinPositions_{};
    std::array<QLabel *, kMaxAnalyses - 1> lbPositions_{};
    tNumericSpinEdit *spinFinalDeaths_ = nullptr;
    QLabel *lbFinalDeaths_ = nullptr;
    QComboBox *cbSpending_ = nullptr;
    QComboBox *cbSpendingTime_ = nullptr;
    tNumericSpinEdit *spinParameter_ = nullptr;
    QPushButton *btnDesign_ = nullptr;
    QPushButton *btnBestInterim_ = nullptr;
    QPushButton *btnStop_ = nullptr;
    QLabel *lbProgress_ = nullptr;
    tLineChart *chart_ = nullptr;
    tLineChartSeries *zSeries_ = nullptr;
    tLineChartSeries *boundSeries_ = nullptr;
    tLineChartSeries *futilitySeries_ = nullptr;
    tDesignTestInputs *testInputs_ = nullptr;
    static constexpr int kColumns = 12;
    QTableWidget *table_ = nullptr;
    QLabel *lbSummary_ = nullptr;
    std::optional<tSequentialDesign> design_;
    bool running_ = false;
    bool loading_ = false;
    int32_t maximumLength_ = 1000;
};
