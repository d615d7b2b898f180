// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowDriver.h"
#include "batch/Assignments.h"
#include "controls/CheckedLineEdit.h"
#include "settings/SettingsSets.h"
#include "ui/HypothesisGraph.h"
#include "ui/SecondHypothesisPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QStringList kDesign = {"RandomizedOD=300",     "RandomizedND=300",        "RecruitmentPeriod=365",
                             "RelativeRisk=0.7",     "Maximum,TrialLength=1460", "CensorAfter=100000",
                             "HazardFinalMagnitude=0.73"};

class SecondHypothesisWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = OpenWindow(storeFolder, errors);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        tParameterValues values;
        for (const QString &setting : kDesign)
            ApplyValue(values, setting.section(QLatin1Char('='), 0, 0).toStdString(),
                       setting.section(QLatin1Char('='), 1).toStdString());
        tPowerSettings power = values.PowerSettings();
        power.sided = 1;
        power.alpha = 0.025;
        values.SetPowerSettings(power);
        window->LoadValues(values);
        window->tabs()->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tabSecond")));
    }
    void TearDown() override { SetErrorBoxPresenter(nullptr); }

    tSecondHypothesisPanel &panel() const { return window->secondPanel(); }
    // Types a text into one of the tab's fields and leaves it with Tab.
    void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    QString Summary() const
    {
        window->WaitForHypotheses();
        return panel().summary()->text();
    }

    QTemporaryDir storeFolder;
    QStringList errors;
    std::unique_ptr<tfmTavelin> window;
};

} // namespace

// The tab designs both hypotheses as the runner does: the same lines, the
// graph's nodes and arrows from the same numbers.
TEST_F(SecondHypothesisWindowTest, TheTabDesignsWhatTheRunnerDesigns)
{
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("no second hypothesis")));
    panel().kindChoice()->setCurrentIndex(1);
    Type(panel().input("RelativeRisk"), QStringLiteral("0.75"));
    Type(panel().findChild<QLineEdit *>(QStringLiteral("edSecondOthers")), QStringLiteral("HazardFinalMagnitude=0.4"));
    Type(panel().findChild<QLineEdit *>(QStringLiteral("edAlphaSplit")), QStringLiteral("0.8,0.2"));
    Type(panel().input("Analyses"), QStringLiteral("events:80,150"));
    const QString shown = Summary();

    QProcess batch;
    batch.start(QStringLiteral(QUARVEL_BATCH_EXE),
                kDesign + QStringList{"--sided", "1", "--alpha", "0.025", "--second", "endpoint",
                                      "H2.RelativeRisk=0.75", "H2.Analyses=events:80,150",
                                      "H2.HazardFinalMagnitude=0.4", "--alpha-split", "0.8,0.2"});
    ASSERT_TRUE(batch.waitForFinished(30000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    EXPECT_EQ(shown, QString::fromUtf8(batch.readAllStandardOutput()).trimmed());
    EXPECT_TRUE(panel().graph()->accessibleDescription().contains(QStringLiteral("level 0.02 (weight 0.8)")))
        << panel().graph()->accessibleDescription().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A fault of the second hypothesis's inputs is named where it is typed or
// on the tab, and the
// settings go back and forth through the tab unchanged, a stored set's
// inputs without a field of their own kept in the last field.
TEST_F(SecondHypothesisWindowTest, FaultsAreNamedAndSettingsKeptAsGiven)
{
    panel().kindChoice()->setCurrentIndex(2);
    EXPECT_TRUE(Summary().contains(QStringLiteral("H2.Share=S"))) << Summary().toStdString();
    Type(panel().input("Share"), QStringLiteral("0.4"));
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("H1 (all comers)"))) << Summary().toStdString();
    panel().findChild<QCheckBox *>(QStringLiteral("chkUseCorrelation"))->click();
    EXPECT_TRUE(Summary().contains(QStringLiteral("the weighted parametric test"))) << Summary().toStdString();
    EXPECT_EQ(panel().Settings().useCorrelation, "yes");
    // A share above 1 is refused as it is typed, the one in force kept.
    auto *pass = panel().findChild<tCheckedLineEdit *>(QStringLiteral("edPass"));
    Type(pass, QStringLiteral("2,1"));
    EXPECT_FALSE(pass->Valid());
    EXPECT_TRUE(pass->toolTip().contains(QStringLiteral("two numbers from 0 to 1"))) << pass->toolTip().toStdString();
    EXPECT_EQ(panel().Settings().pass, "");
    // One the run refuses is named on the tab.
    Type(panel().input("EffectDelay"), QStringLiteral("soon"));
    EXPECT_TRUE(Summary().contains(QStringLiteral("H2.EffectDelay"))) << Summary().toStdString();

    tSecondSettings stored;
    stored.kind = "endpoint";
    stored.inputs = {{"RelativeRisk", "0.8"}, {"HazardFinalMagnitude", "0.4"}, {"DropInMagnitude", "0.1"}};
    stored.alphaSplit = "0.6,0.4";
    stored.correlation = "0.3";
    panel().SetSettings(stored);
    EXPECT_EQ(panel().Settings(), stored);
    EXPECT_EQ(panel().findChild<QLineEdit *>(QStringLiteral("edSecondOthers"))->text(),
              QStringLiteral("HazardFinalMagnitude=0.4 DropInMagnitude=0.1"));
}

// A change of the second hypothesis alone is a change of the session: it
// is stored when the window ends and comes back with it.
TEST_F(SecondHypothesisWindowTest, TheSessionKeepsTheSecondHypothesis)
{
    window->StoreSessionOnExit();
    panel().kindChoice()->setCurrentIndex(1);
    Type(panel().input("RelativeRisk"), QStringLiteral("0.8"));
    window->StoreSessionOnExit();
    tParameterValues stored;
    settings::RestoreSettingsSet(window->store(), settings::kLastSession, stored);
    EXPECT_EQ(stored.SecondSettings().kind, "endpoint");
    EXPECT_EQ(stored.SecondSettings(), panel().Settings());
}

// Random trials of both hypotheses from the tab: stopped, nothing; run, the
// line the runner gives for the same design, count and seed, in the tab and
// the log; an input changed afterwards marks it out of date.
TEST_F(SecondHypothesisWindowTest, RandomTrialsFromTheTab)
{
    auto *trials = window->findChild<tNumericSpinEdit *>(QStringLiteral("spinSimulationTrials"));
    ASSERT_NE(trials, nullptr);
    TypeInto(*window, trials, QStringLiteral("1000000"));
    window->tabs()->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tabSecond")));
    panel().kindChoice()->setCurrentIndex(2);
    Type(panel().input("Share"), QStringLiteral("0.4"));
    Type(panel().input("RelativeRisk"), QStringLiteral("0.55"));
    Summary();
    // A long run stopped from the tab leaves no line behind; a second click
    // while it runs starts nothing.
    panel().trialsButton()->click();
    panel().trialsButton()->click();
    window->findChild<QPushButton *>(QStringLiteral("btnSecondStop"))->click();
    window->WaitForRun();
    EXPECT_EQ(LogLinesOf(*window).last(), QStringLiteral("random trials of two hypotheses (stopped by user)"));
    EXPECT_TRUE(panel().trialsLine()->isHidden());
    TypeInto(*window, trials, QStringLiteral("500"));
    window->tabs()->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("tabSecond")));
    panel().trialsButton()->click();
    window->WaitForRun();
    QProcess batch;
    batch.start(QStringLiteral(QUARVEL_BATCH_EXE),
                kDesign + QStringList{"--sided", "1", "--alpha", "0.025", "--second", "subgroup", "H2.Share=0.4",
                                      "H2.RelativeRisk=0.55", "--simulate", "500"});
    ASSERT_TRUE(batch.waitForFinished(30000));
    const QString line = QString::fromUtf8(batch.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), -1);
    EXPECT_TRUE(line.startsWith(QStringLiteral("random trials (500, seed 1;"))) << line.toStdString();
    EXPECT_EQ(panel().trialsLine()->text(), line);
    EXPECT_EQ(LogLinesOf(*window).last(), line);
    Type(panel().input("RelativeRisk"), QStringLiteral("0.6"));
    EXPECT_TRUE(panel().trialsLine()->text().startsWith(QStringLiteral("(out of date"))) << panel().trialsLine()->text().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
