// SPDX-License-Identifier: GPL-3.0-or-later
// The window's random trials against the runner's for the same design.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "ui/InterimPanel.h"
#include "ui/PowerPanel.h"
#include "WindowDriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowTrialsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = OpenWindow(folder_, errors);
    }
    void TearDown() override
    {
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        SetErrorBoxPresenter(nullptr);
    }

    QTemporaryDir folder_;
    std::unique_ptr<tfmTavelin> window_;
    QStringList errors;
};

// Random trials of a design with interims in the window are trials of the
// sequential design, as the runner's: for the same inputs, seed and count,
// the same stops at each analysis and the same crossings in all.
TEST_F(WindowTrialsTest, WithInterimsTheyAreTheRunnersTrials)
{
    const QStringList design = {"RandomizedOD=300", "RandomizedND=300", "RecruitmentPeriod=365", "RelativeRisk=0.7",
                                "Maximum,TrialLength=1460", "CensorAfter=100000", "HazardFinalMagnitude=0.73"};
    for (const QString &setting : design)
        TypeInto(*window_, window_->input(*ParameterByStoredName(setting.section(QLatin1Char('='), 0, 0).toStdString())),
                 setting.section(QLatin1Char('='), 1));
    tSequentialSettings settings;
    settings.byInformation = true;
    settings.interims = {0.33, 0.67};
    window_->interimPanel().SetSettings(settings);
    window_->tabs()->setCurrentIndex(5);
    TypeInto(*window_, window_->findChild<tNumericSpinEdit *>(QStringLiteral("spinSimulationTrials")), QStringLiteral("400"));
    window_->powerPanel().simulationButton()->click();
    window_->WaitForRun();
    ASSERT_TRUE(window_->design().simulation);
    const tSimulationResult &trials = window_->design().simulation->value;
    ASSERT_TRUE(trials.design);
    ASSERT_EQ(trials.counts.trials, 400);

    QProcess batch;
    batch.start(QStringLiteral(QUARVEL_BATCH_EXE),
                design + QStringList{"--interim-information", "0.33,0.67", "--simulate", "400", "--format", "json"});
    ASSERT_TRUE(batch.waitForFinished(60000));
    ASSERT_EQ(batch.exitCode(), 0);
    const QJsonObject runner =
        QJsonDocument::fromJson(batch.readAllStandardOutput()).object()[QStringLiteral("simulation")].toObject();
    const QJsonArray stops = runner[QStringLiteral("sequential")].toObject()[QStringLiteral("stop_probability")].toArray();
    ASSERT_EQ(stops.size(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(static_cast<double>(trials.counts.stops[static_cast<size_t>(k)]) / 400, stops[k].toDouble()) << k;
    EXPECT_EQ(trials.counts.logRank.rejections,
              runner[QStringLiteral("tests")].toObject()[QStringLiteral("logrank")].toObject()[QStringLiteral("rejections")].toInt());
    // The run log says what the trials were of.
    EXPECT_TRUE(LogLinesOf(*window_).constLast().startsWith(QStringLiteral("group-sequential log-rank design: empirical power")))
        << LogLinesOf(*window_).constLast().toStdString();
}

} // namespace
