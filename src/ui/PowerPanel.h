// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/PowerSettings.h"
#include "model/WeightSettings.h"
#include "sim/Power.h"
#include "sim/SampleSize.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class tLineChart;
class tLineChartSeries;
class tCheckedLineEdit;
class tNumericSpinEdit;

// Under the run log: the power of each test against the trial length, as the
// search finds it, with the target power as a dotted line; the significance
// level and target power; and the sample-size button. The power is worked
// out afresh from the search's Z values whenever the level or target changes.
class tPowerPanel : public QWidget {
    Q_OBJECT
public:
    explicit tPowerPanel(QWidget *parent = nullptr);

    // A new search of trials up to maxLength days: the chart starts empty.
    // The rows carry the weighted test's Z when it is on.
    void BeginSearch(int32_t maxLength);
    // A trial of the search; shown at the next display frame.
    void AddRow(const tTrialRow &row);
    void Clear();
    // Draws what has arrived so far, now.
    void Flush();

    // The search has ended: by Stop after `stoppedAt`, or at its end.
    void EndSearch(std::optional<int32_t> stoppedAt);
    // The answer of "find sample size" as the design holds it: shown in the
    // summary in place of the search's reading, marked when its inputs are no
    // longer those shown. The settings and weights are those it was found with.
    struct tSampleSizeShown {
        tSampleSizeSolution solution;
        int32_t recruitmentPeriod = 0;
        tPowerSettings settings;
        std::optional<tWeightedTest> weighted;
        bool current = true;    // the fixed designs' answers
        QString sequentialLine; // the sequential design's arms, when sought
        bool sequentialCurrent = true;
    };
    void ShowSampleSize(const std::optional<tSampleSizeShown> &shown);
    // What random trials of the design gave: the empirical power of each
    // test with its 95 % interval, beside the predicted power in the summary.
    // Only a count of the inputs shown is given; none hides it.
    struct tEmpirical {
        int64_t trials = 0;
        std::array<int64_t, 3> rejections{};
        int32_t od = 0, nd = 0; // the arms the trials were of
        int32_t length = 0;     // and their length
    };
    void ShowSimulation(const std::optional<tEmpirical> &empirical);
    int64_t SimulationTrials() const;

    // A line of progress under the chart while a long computation runs;
    // empty hides it.
    void SetProgress(const QString &text);
    // The rows are of other inputs than those shown: the summary says so.
    void MarkOutOfDate(bool outOfDate);
    bool searching() const { return searching_; }

    // The weighted log-rank test G(rho, gamma), when its check box is on.
    tWeightSettings Weights() const;
    // The margin typed while the test is two-sided, shown again after a restore.
    void ShowIdleMargin(double margin);
    void SetWeights(const tWeightSettings &settings);
    std::optional<tWeightedTest> WeightedTest() const;

    tPowerSettings Settings() const;
    void SetSettings(const tPowerSettings &settings);

    const std::vector<tTrialRow> &Rows() const { return rows_; }
    tLineChart *chart() const { return chart_; }
    tLineChartSeries *gehanSeries() const { return gehan_; }
    tLineChartSeries *logRankSeries() const { return logRank_; }
    tLineChartSeries *targetSeries() const { return target_; }
    QLabel *summary(tTest test) const
    {
        return test == tTest::Gehan ? lbGehan_ : test == tTest::LogRank ? lbLogRank_ : lbFH_;
    }
    tLineChartSeries *fhSeries() const { return fh_; }
    QCheckBox *weightedCheck() const { return ckbxWeighted_; }
    QLabel *sequentialSummary() const { return lbSequential_; }
    QPushButton *sampleSizeButton() const { return btnFindSampleSize_; }
    // What the sample size answers: 0 the arms, 1 the trial length, 2 the
    // recruitment period, 3 the deaths.
    int SolveFor() const;
    // A timing's answer, under the summaries; empty hides it.
    void ShowTiming(const QString &text);
    QPushButton *simulationButton() const { return btnSimulate_; }
    tNumericSpinEdit *alphaInput() const { return spinAlpha_; }
    tNumericSpinEdit *targetInput() const { return spinTarget_; }
    QComboBox *sidedChoice() const { return cbSided_; }
    tNumericSpinEdit *marginInput() const { return spinMargin_; }
    tNumericSpinEdit *rhoInput() const { return spinRho_; }
    tCheckedLineEdit *comboInput() const { return editCombo_; }

signals:
    void findSampleSizeClicked();
    void checkBySimulationClicked();
    // The level, target, weights or number of random trials changed.
    void settingsChanged();

private:
    void redrawAll();
    void appendPoints(size_t from);
    void updateTargetLine();
    void updateSummary();

    tLineChart *chart_;
    tLineChartSeries *gehan_ = nullptr;
    tLineChartSeries *logRank_ = nullptr;
    tLineChartSeries *target_ = nullptr;
    tNumericSpinEdit *spinAlpha_ = nullptr;
    tNumericSpinEdit *spinTarget_ = nullptr;
    QComboBox *cbSided_ = nullptr;
    tNumericSpinEdit *spinMargin_ = nullptr;
    QPushButton *btnFindSampleSize_ = nullptr;
    QComboBox *cbSolveFor_ = nullptr;
    QLabel *lbTiming_ = nullptr;
    QLabel *lbGehan_ = nullptr;
    QLabel *lbLogRank_ = nullptr;
    QLabel *lbProgress_ = nullptr;
    QLabel *lbFH_ = nullptr;
    QLabel *lbSequential_ = nullptr;
    QPushButton *btnSimulate_ = nullptr;
    tNumericSpinEdit *spinTrials_ = nullptr;
    std::optional<tEmpirical> empirical_;
    tLineChartSeries *fh_ = nullptr;
    QCheckBox *ckbxWeighted_ = nullptr;
    tNumericSpinEdit *spinRho_ = nullptr;
    tNumericSpinEdit *spinGamma_ = nullptr;
    tCheckedLineEdit *editCombo_ = nullptr;
    std::optional<tWeightedTest> rowsWeighted_; // the weights the rows' Z_FH were formed with
    // Whether the rows hold the test's statistic under the weights and margin shown.
    bool RowsFormedFor(tTest test) const;

    std::vector<tTrialRow> rows_;
    // What the summary says of each test (Gehan's, the log-rank, the
    // weighted), kept up to date as rows are drawn.
    std::vector<tLengthReading> readings_;
    size_t drawn_ = 0;
    int32_t maxLength_ = 0;
    std::optional<int32_t> stoppedAt_;
    bool searching_ = false;
    std::optional<tSampleSizeShown> sampleSize_;
    bool outOfDate_ = false;
    QTimer frame_;
};
