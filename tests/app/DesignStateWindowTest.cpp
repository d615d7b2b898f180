// SPDX-License-Identifier: GPL-3.0-or-later
// The window's design state seen from outside: what is stored at the end,
// and what a report written from the window says against one written
// without a window.
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "controls/NumericSpinEdit.h"
#include "settings/SettingsSets.h"
#include "ui/EffectInputs.h"
#include "controls/LineChart.h"
#include "ui/DesignTestInputs.h"
#include "ui/InterimPanel.h"
#include "ui/PowerPanel.h"
#include "ui/RunLog.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QTableWidget>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>

#include <cmath>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QLineEdit>

#include "ui/PaceInput.h"
#include "controls/CheckedLineEdit.h"
#include "ui/PlainRiskInputs.h"

#include <memory>

namespace {

class DesignStateWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetErrorBoxPresenter([this](const QString &text) { errors << text; });
        Open();
    }
    void TearDown() override { SetErrorBoxPresenter(nullptr); }

    void Open()
    {
        window = std::make_unique<tfmTavelin>(folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString());
        window->FormShow();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The program ends as a signal ends it, and starts again on its store.
    void Restart()
    {
        window->StoreSessionOnExit();
        window.reset();
        Open();
    }

    void Enter(tNumericSpinEdit *spin, const QString &text) { TypeInto(*window, spin, text); }
    void Enter(tParam id, const QString &text) { Enter(window->input(id), text); }
    void EnterDesign(std::initializer_list<std::pair<tParam, const char *>> design)
    {
        for (const auto &[id, text] : design)
            Enter(id, QString::fromLatin1(text));
    }
    template <typename T> T *find(const char *name) const { return window->findChild<T *>(QString::fromLatin1(name)); }
    QStringList LogLines() const { return LogLinesOf(*window); }
    // Types a text into a line on the tab shown, as a person does, and
    // leaves it with Tab.
    static void TypeLine(QLineEdit *edit, const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    QStringList Arguments() const
    {
        QStringList arguments;
        for (const auto &info : Parameters())
            arguments << QStringLiteral("%1=%2").arg(QString::fromLatin1(info.storedName), window->input(info.id)->text());
        return arguments;
    }

    // The log-rank power quarvel-batch gives at `length` for the window's
    // inputs and these arguments besides; NaN when it gives none.
    double BatchLogRankPower(const QStringList &extra, int length) const
    {
        QProcess batch;
        batch.start(QStringLiteral(QUARVEL_BATCH_EXE),
                    Arguments() << extra << QStringLiteral("--format") << QStringLiteral("json") << QStringLiteral("--rows"));
        EXPECT_TRUE(batch.waitForFinished(60000));
        const QString json = QString::fromUtf8(batch.readAllStandardOutput());
        const QRegularExpression row(QStringLiteral("\"length\":%1,[^}]*\"power_logrank\":([0-9.e-]+)").arg(length));
        const auto match = row.match(json);
        EXPECT_TRUE(match.hasMatch()) << json.toStdString();
        return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
    }

    QTemporaryDir folder;
    QStringList errors;
    std::unique_ptr<tfmTavelin> window;
};

// The paragraphs of a report: its numbers and words without the figures or
// the time it was written.
QStringList Paragraphs(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    QStringList paragraphs;
    const QRegularExpression p(QStringLiteral("<(p|td)[^>]*>([^<]*)</\\1>"));
    for (auto match = p.globalMatch(html); match.hasNext();) {
        const QString text = match.next().captured(2);
        if (!text.startsWith(QLatin1String("20"))) // the date line
            paragraphs << text;
    }
    return paragraphs;
}

TEST_F(DesignStateWindowTest, StopButtonEndsTheSearchAtTheNextBlock)
{
    EnterDesign({{tParam::RandomizedOD, "1000"},
                 {tParam::RandomizedND, "1000"},
                 {tParam::RecruitmentPeriod, "30000"},
                 {tParam::CensorAfter, "100000"},
                 {tParam::MaximumTrialLength, "30000"}});
    QPushButton *stop = find<QPushButton>("btnStop");
    // Stop once the first result lines are in.
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, stop, [&] {
        if (window->runLog().model().LineCount() >= 12) {
            stop->click();
            clicker.stop();
        }
    });
    clicker.start();
    find<QPushButton>("btnFindBestTrial")->click();
    window->WaitForRun();
    const QStringList lines = LogLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("(stopped by user)"));
    // The search ends at a block's boundary: whole blocks of 25 lengths.
    const qsizetype results = lines.filter(QRegularExpression(QStringLiteral("^ *\\d+ +\\d+ +\\d+ +-?\\d\\.\\d{3}"))).size();
    EXPECT_GT(results, 0);
    EXPECT_LT(results, 30000);
    EXPECT_EQ(results % 25, 0);
    // The summary tells where the search stopped, not a length it never reached.
    const QString summary = window->powerPanel().summary(tTest::LogRank)->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("the search stopped at day %1").arg(results))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("within 30000 days"))) << summary.toStdString();
    // The design holds the rows as stopped, so nothing counts them as a whole search.
    ASSERT_TRUE(window->design().search);
    EXPECT_EQ(window->design().search->stamp.stoppedAt, std::optional<int32_t>(results));
    EXPECT_FALSE(window->design().Current(tResultKind::Search, window->design().search));
}

// F5 pressed three times while a search runs makes one search: the run
// buttons take no key or click until it has ended.
TEST_F(DesignStateWindowTest, RunsNeverOverlap)
{
    EnterDesign({{tParam::RandomizedOD, "1000"},
                 {tParam::RandomizedND, "1000"},
                 {tParam::RecruitmentPeriod, "3000"},
                 {tParam::CensorAfter, "100000"},
                 {tParam::MaximumTrialLength, "3000"}});
    window->tabs()->setCurrentIndex(5);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_FALSE(find<QPushButton>("btnFindBestTrial")->isEnabled());
    EXPECT_FALSE(window->powerPanel().sampleSizeButton()->isEnabled());
    window->btnFindSampleSizeClick(); // does nothing while the search runs
    window->WaitForRun();
    EXPECT_TRUE(find<QPushButton>("btnFindBestTrial")->isEnabled());
    const QStringList lines = LogLines();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ *\\d+ +\\d+ +\\d+ +-?\\d\\.\\d{3}"))).size(), 3000);
    EXPECT_EQ(lines.count(QStringLiteral("************* end *************")), 1);
    EXPECT_EQ(window->powerPanel().Rows().size(), 3000u);
    ASSERT_TRUE(window->design().search);
    EXPECT_TRUE(window->design().Current(tResultKind::Search, window->design().search));
}

// A failed interim design says why and leaves no busy cursor; the best
// interim day runs with progress and stops on Stop without changing the
// interims.
TEST_F(DesignStateWindowTest, InterimRunsEndCleanly)
{
    Enter(window->interimPanel().analysesInput(), QStringLiteral("2"));
    window->btnDesignClick(); // a one-day trial has no information at any interim
    window->WaitForRun();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(find<QPushButton>("btnDesign")->isEnabled());

    EnterDesign({{tParam::RandomizedOD, "300"},
                 {tParam::RandomizedND, "300"},
                 {tParam::RecruitmentPeriod, "365"},
                 {tParam::CensorAfter, "100000"},
                 {tParam::MaximumTrialLength, "20000"},
                 {tParam::RelativeRisk, "0.7"},
                 {tParam::HazardFinalMagnitude, "0.73"}});
    const tSequentialSettings before = window->interimPanel().Settings();
    bool progressShown = false;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, window.get(), [&] {
        if (!find<QLabel>("lbInterimProgress")->text().contains(QStringLiteral("best interim day")))
            return;
        progressShown = true;
        find<QPushButton>("btnInterimStop")->click();
        watcher.stop();
    });
    watcher.start();
    window->btnBestInterimClick();
    window->WaitForRun();
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(window->interimPanel().Settings(), before);
    EXPECT_FALSE(window->design().bestInterim);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Interims placed at days take a time with a unit, as every input of days
// does, and show the days it gives; fractions take none.
TEST_F(DesignStateWindowTest, InterimDaysTakeUnits)
{
    tInterimPanel &panel = window->interimPanel();
    Enter(panel.analysesInput(), QStringLiteral("3"));
    panel.placementChoice()->setCurrentIndex(1);
    Enter(panel.positionInput(0), QStringLiteral("18m"));
    Enter(panel.positionInput(1), QStringLiteral("2y"));
    EXPECT_EQ(panel.positionInput(0)->text(), QStringLiteral("548"));
    EXPECT_EQ(panel.Settings().interims, (std::vector<double>{548.0, 731.0}));
    panel.placementChoice()->setCurrentIndex(0);
    Enter(panel.positionInput(0), QStringLiteral("0.5m"));
    EXPECT_NE(panel.Settings().interims.front(), 15.0) << "a fraction takes no unit";
}

// Options turned off are stored as off: at the next start they show off, and
// the stored session holds none of them.
TEST_F(DesignStateWindowTest, AnOptionTurnedOffStaysOffAfterARestart)
{
    Enter(window->effectInputs().delayInput(), QStringLiteral("90"));
    window->powerPanel().weightedCheck()->setChecked(true);
    Enter(window->interimPanel().analysesInput(), QStringLiteral("3"));
    Restart();
    EXPECT_EQ(window->effectInputs().Settings().delay, 90);
    EXPECT_TRUE(window->powerPanel().weightedCheck()->isChecked());
    EXPECT_EQ(window->interimPanel().Settings().interims.size(), 2u);

    Enter(window->effectInputs().delayInput(), QStringLiteral("0"));
    window->powerPanel().weightedCheck()->setChecked(false);
    Enter(window->interimPanel().analysesInput(), QStringLiteral("1"));
    Restart();
    EXPECT_EQ(window->effectInputs().Settings().delay, 0);
    EXPECT_FALSE(window->powerPanel().weightedCheck()->isChecked());
    EXPECT_TRUE(window->interimPanel().Settings().interims.empty());
    tParameterValues stored;
    settings::RestoreSettingsSet(window->store(), settings::kLastSession, stored);
    EXPECT_EQ(stored.EffectSettings(), tEffectSettings{});
    EXPECT_FALSE(stored.WeightSettings().on);
    EXPECT_TRUE(stored.SequentialSettings().interims.empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

// Red text is not in force: typing "3-00" over 300 leaves 300 for the
// hazard tab's sentence, the store and every run, and a run started while
// it shows says which input is wrong and does not start.
TEST_F(DesignStateWindowTest, RedTextLeavesTheLastConfirmedValueAndBlocksRuns)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::MaximumTrialLength, "100"}, {tParam::CensorAfter, "1000"},
                 {tParam::HazardFinalMagnitude, "0.5"}});
    Enter(tParam::RandomizedOD, QStringLiteral("3-00"));
    EXPECT_FALSE(window->input(tParam::RandomizedOD)->isValid());
    EXPECT_TRUE(find<QLabel>("lbHazardConsequence")->text().startsWith(QStringLiteral("With 300 subjects")))
        << find<QLabel>("lbHazardConsequence")->text().toStdString();
    const int lines = static_cast<int>(window->runLog().model().LineCount());
    find<QPushButton>("btnFindBestTrial")->click();
    window->WaitForRun();
    EXPECT_EQ(static_cast<int>(window->runLog().model().LineCount()), lines) << "nothing ran";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("\"randomized to old drug\" shows \"3-00\"")) &&
                errors.front().contains(QStringLiteral("restore 300")))
        << errors.front().toStdString();
    errors.clear();
    Restart();
    EXPECT_EQ(window->input(tParam::RandomizedOD)->Value(), 300);
}

// An answer is marked out of date only when an input it reads changed: a
// change of the analyses marks the sequential arms, not the fixed ones; a
// design gone takes its answer with it.
TEST_F(DesignStateWindowTest, OnlyTheAnswersOfAChangedInputAreMarked)
{
    EnterDesign({{tParam::RandomizedOD, "100"}, {tParam::RandomizedND, "100"}, {tParam::RecruitmentPeriod, "30"},
                 {tParam::MaximumTrialLength, "300"}, {tParam::CensorAfter, "100000"}, {tParam::RelativeRisk, "0.6"},
                 {tParam::HazardFinalMagnitude, "1"}});
    Enter(window->interimPanel().analysesInput(), QStringLiteral("2"));
    window->btnFindSampleSizeClick();
    window->WaitForRun();
    QLabel *sequential = find<QLabel>("lbPowerSequential");
    const QString outOfDate = QStringLiteral("(out of date");
    ASSERT_FALSE(sequential->isHidden());
    EXPECT_FALSE(sequential->text().startsWith(outOfDate));

    Enter(window->interimPanel().analysesInput(), QStringLiteral("3"));
    EXPECT_TRUE(sequential->text().startsWith(outOfDate)) << sequential->text().toStdString();
    for (const tTest test : {tTest::Gehan, tTest::LogRank})
        EXPECT_FALSE(window->powerPanel().summary(test)->text().startsWith(outOfDate))
            << window->powerPanel().summary(test)->text().toStdString();

    Enter(window->interimPanel().analysesInput(), QStringLiteral("1"));
    EXPECT_TRUE(sequential->isHidden()) << "no design, no sequential answer";
    EXPECT_FALSE(window->powerPanel().summary(tTest::LogRank)->text().startsWith(outOfDate));
}

// Inputs that are off keep their values over a restart, so turning their
// option on again brings back the user's choice: a margin and futility bounds
// chosen one-sided and then left for two-sided, binding, the spending of a
// design without interims, the early relative risk under a delay of 0, the
// weights while the weighted test is off. No run reads them.
TEST_F(DesignStateWindowTest, InputsThatAreOffKeepTheirValues)
{
    tInterimPanel &panel = window->interimPanel();
    tDesignTestInputs *test = panel.testInputs();
    test->sidedChoice()->setCurrentIndex(1);
    Enter(window->powerPanel().marginInput(), QStringLiteral("1.3"));
    test->futilityChoice()->setCurrentIndex(4); // Kim-DeMets, rho 2
    Enter(test->futilityParameterInput(), QStringLiteral("3"));
    test->bindingCheck()->setChecked(true);
    panel.spendingChoice()->setCurrentIndex(2);
    Enter(window->effectInputs().earlyInput(), QStringLiteral("0.6"));
    Enter(window->powerPanel().rhoInput(), QStringLiteral("1"));
    test->sidedChoice()->setCurrentIndex(0);
    ASSERT_EQ(window->powerPanel().Settings(), tPowerSettings{}) << "two-sided: no margin in force";

    Restart();
    EXPECT_EQ(window->powerPanel().Settings(), tPowerSettings{});
    EXPECT_EQ(window->interimPanel().Settings().futilityKind, -1);
    test = window->interimPanel().testInputs();
    test->sidedChoice()->setCurrentIndex(1);
    EXPECT_EQ(window->powerPanel().Settings().margin, 1.3);
    Enter(window->interimPanel().analysesInput(), QStringLiteral("2"));
    const tSequentialSettings sequential = window->interimPanel().Settings();
    EXPECT_EQ(sequential.futilityKind, 3);
    EXPECT_EQ(sequential.futilityParameter, 3.0);
    EXPECT_TRUE(sequential.binding);
    EXPECT_EQ(sequential.spendingKind, 2);
    EXPECT_EQ(window->effectInputs().Settings().earlyRelativeRisk, 0.6);
    EXPECT_EQ(window->powerPanel().Weights(), (tWeightSettings{false, 1.0, 1.0}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

// A one-sided design with futility bounds, as the interim tab asks for it:
// the table and chart carry both bounds (meeting at the end), the summary
// the early stops for either reason, and the test comes back after a
// restart; "find best interim" is for two-sided designs only.
TEST_F(DesignStateWindowTest, AOneSidedDesignWithFutilityFromTheTab)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::RandomizedND, "300"}, {tParam::RecruitmentPeriod, "365"},
                 {tParam::RelativeRisk, "0.7"}, {tParam::MaximumTrialLength, "1460"}, {tParam::CensorAfter, "100000"},
                 {tParam::HazardFinalMagnitude, "0.73"}});
    tInterimPanel &panel = window->interimPanel();
    Enter(panel.analysesInput(), QStringLiteral("3"));
    tDesignTestInputs *test = panel.testInputs();
    EXPECT_FALSE(test->futilityChoice()->isEnabled()) << "futility belongs to one-sided designs";
    test->sidedChoice()->setCurrentIndex(1);
    EXPECT_EQ(window->powerPanel().Settings().sided, 1) << "one test, shown on the power panel too";
    EXPECT_TRUE(window->powerPanel().marginInput()->isEnabled());
    test->futilityChoice()->setCurrentIndex(3); // Hwang-Shih-DeCani, gamma -2
    EXPECT_FALSE(find<QPushButton>("btnBestInterim")->isEnabled());
    window->btnDesignClick();
    window->WaitForRun();
    ASSERT_TRUE(panel.design());
    const tSequentialDesign &design = *panel.design();
    EXPECT_EQ(design.test.sided, 1);
    ASSERT_TRUE(design.test.futility);
    EXPECT_EQ(design.test.futility->parameter, -2.0);
    EXPECT_FALSE(panel.table()->item(0, 9)->text().isEmpty()) << "the futility bound of the first interim";
    EXPECT_TRUE(panel.table()->item(2, 9)->text().isEmpty()) << "none at the final analysis";
    EXPECT_TRUE(panel.summary()->text().contains(QStringLiteral("for futility"))) << panel.summary()->text().toStdString();
    const tLineChartSeries *futility = nullptr;
    for (const auto &series : panel.chart()->Series())
        if (series->Title == QLatin1String("futility bound"))
            futility = series.get();
    ASSERT_NE(futility, nullptr);
    ASSERT_EQ(futility->Count(), 3u);
    EXPECT_EQ(futility->YValues()[2], design.analyses.back().bound);
    Restart();
    const tSequentialSettings restored = window->interimPanel().Settings();
    EXPECT_EQ(window->interimPanel().Sided(), 1);
    EXPECT_EQ(window->powerPanel().Settings().sided, 1);
    EXPECT_EQ(restored.futilityKind, 2);
    EXPECT_EQ(restored.futilityParameter, -2.0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

// Fixed futility bounds and a futility-only first look, typed on the tab: the
// design has them (no efficacy bound and no alpha spent at the first look),
// a list that is none stays red, and they come back after a restart.
TEST_F(DesignStateWindowTest, BoundsChosenPerAnalysisFromTheTab)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::RandomizedND, "300"}, {tParam::RecruitmentPeriod, "365"},
                 {tParam::RelativeRisk, "0.7"}, {tParam::MaximumTrialLength, "1460"}, {tParam::CensorAfter, "100000"},
                 {tParam::HazardFinalMagnitude, "0.73"}});
    tInterimPanel &panel = window->interimPanel();
    Enter(panel.analysesInput(), QStringLiteral("3"));
    tDesignTestInputs *test = panel.testInputs();
    test->sidedChoice()->setCurrentIndex(1);
    EXPECT_FALSE(test->futilityZInput()->isEnabled()) << "only with fixed bounds chosen";
    test->futilityChoice()->setCurrentIndex(5);
    window->tabs()->setCurrentWidget(&panel);
    const auto type = TypeLine;
    type(test->futilityZInput(), QStringLiteral("0, 0.5"));
    type(test->looksInput(), QStringLiteral("futility, sometimes"));
    EXPECT_FALSE(test->looksInput()->Valid()) << "refused, naming the fault";
    type(test->looksInput(), QStringLiteral("futility, both"));
    const tSequentialSettings settings = panel.Settings();
    EXPECT_EQ(settings.futilityZ, (std::vector<double>{0.0, 0.5}));
    EXPECT_EQ(settings.tests, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(settings.futilityKind, -1);
    window->btnDesignClick();
    window->WaitForRun();
    ASSERT_TRUE(panel.design());
    const tSequentialDesign &design = *panel.design();
    EXPECT_TRUE(std::isnan(design.analyses[0].bound));
    EXPECT_EQ(design.analyses[0].futilityBound, 0.0);
    EXPECT_EQ(design.analyses[1].futilityBound, 0.5);
    EXPECT_TRUE(panel.table()->item(0, 4)->text().isEmpty()) << "no efficacy bound at the first look";
    EXPECT_EQ(design.analyses[0].alphaSpent, 0.0);
    Restart();
    const tSequentialSettings restored = window->interimPanel().Settings();
    EXPECT_EQ(restored.futilityZ, settings.futilityZ);
    EXPECT_EQ(restored.tests, settings.tests);
    EXPECT_EQ(window->interimPanel().testInputs()->futilityZInput()->text(), QStringLiteral("0,0.5"));
    // Off (two-sided), they are kept all the same, and come back on.
    window->interimPanel().testInputs()->sidedChoice()->setCurrentIndex(0);
    EXPECT_TRUE(window->interimPanel().Settings().futilityZ.empty());
    Restart();
    tDesignTestInputs *again = window->interimPanel().testInputs();
    again->sidedChoice()->setCurrentIndex(1);
    EXPECT_EQ(again->futilityChoice()->currentIndex(), 5) << "fixed bounds, as chosen";
    EXPECT_EQ(window->interimPanel().Settings().futilityZ, settings.futilityZ);
    EXPECT_EQ(window->interimPanel().Settings().tests, settings.tests);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

// MaxCombo's tests typed on the power panel: a whole search tells the
// combination in the log, as quarvel-batch tells it for the same inputs; a
// list that is none stays red; the tests come back after a restart.
TEST_F(DesignStateWindowTest, MaxComboFromThePowerPanel)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::RandomizedND, "300"}, {tParam::RecruitmentPeriod, "365"},
                 {tParam::RelativeRisk, "0.65"}, {tParam::MaximumTrialLength, "1460"}, {tParam::CensorAfter, "100000"},
                 {tParam::HazardFinalMagnitude, "0.73"}});
    tPowerPanel &panel = window->powerPanel();
    QLineEdit *combo = panel.comboInput();
    window->tabs()->setCurrentIndex(5);
    const auto type = [&](const QString &text) { TypeLine(combo, text); };
    type(QStringLiteral("0,0/0,0"));
    EXPECT_FALSE(panel.comboInput()->Valid());
    EXPECT_TRUE(panel.comboInput()->toolTip().contains(QStringLiteral("twice"))) << combo->toolTip().toStdString();
    type(QStringLiteral("0,0/0,1/1,0"));
    EXPECT_EQ(panel.Weights().combo, "0,0/0,1/1,0");
    window->btnFindBestTrialClick();
    window->WaitForRun();
    QString line;
    for (const QString &each : LogLines())
        if (each.startsWith(QStringLiteral("MaxCombo of")))
            line = each;
    QProcess batch;
    batch.start(QStringLiteral(QUARVEL_BATCH_EXE), Arguments() << QStringLiteral("--combo") << QStringLiteral("0,0/0,1/1,0"));
    ASSERT_TRUE(batch.waitForFinished(60000));
    EXPECT_FALSE(line.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(batch.readAllStandardOutput()).contains(line + QLatin1Char('\n'))) << line.toStdString();
    Restart();
    EXPECT_EQ(window->powerPanel().Weights().combo, "0,0/0,1/1,0");
    EXPECT_EQ(window->powerPanel().comboInput()->text(), QStringLiteral("0,0/0,1/1,0"));
}

// One-sided against a margin from the power panel: the log-rank power is read
// by the margin's statistic (the runner's own for the same inputs), Gehan's
// test says it has no margin form, the interim tab shows the same test, and
// the test comes back after a restart.
TEST_F(DesignStateWindowTest, AMarginFromThePowerPanel)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::RandomizedND, "300"}, {tParam::RecruitmentPeriod, "365"},
                 {tParam::RelativeRisk, "0.9"}, {tParam::MaximumTrialLength, "1460"}, {tParam::CensorAfter, "100000"},
                 {tParam::HazardFinalMagnitude, "0.73"}});
    tPowerPanel &panel = window->powerPanel();
    window->btnFindBestTrialClick();
    window->WaitForRun();
    panel.sidedChoice()->setCurrentIndex(1);
    Enter(panel.alphaInput(), QStringLiteral("0.025"));
    Enter(panel.marginInput(), QStringLiteral("1.2"));
    EXPECT_EQ(window->interimPanel().Sided(), 1);
    EXPECT_EQ(window->interimPanel().Margin(), 1.2);
    EXPECT_TRUE(panel.summary(tTest::Gehan)->text().contains(QStringLiteral("no non-inferiority form")));
    // The rows hold the score test at the margin they were searched with.
    EXPECT_TRUE(panel.summary(tTest::LogRank)->text().contains(QStringLiteral("find best trial again")))
        << panel.summary(tTest::LogRank)->text().toStdString();
    window->btnFindBestTrialClick();
    window->WaitForRun();

    const double expected = BatchLogRankPower({QStringLiteral("--sided"), QStringLiteral("1"), QStringLiteral("--alpha"),
                                               QStringLiteral("0.025"), QStringLiteral("--margin"), QStringLiteral("1.2")},
                                              1460);
    EXPECT_EQ(tPowerReader(RuleOf(panel.Settings())).Power(panel.Rows().back(), tTest::LogRank), expected);
    EXPECT_EQ(panel.logRankSeries()->YValues().back(), 100.0 * expected);

    Restart();
    EXPECT_EQ(window->powerPanel().Settings().sided, 1);
    EXPECT_EQ(window->powerPanel().Settings().margin, 1.2);
    EXPECT_EQ(window->interimPanel().Sided(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
}

// A search stopped with Esc, then "save report": the report runs the search
// to its end first and says what the whole search says, as a report written
// without a window does; an input changed while the report runs leaves the
// report of the inputs it started with, and marks the window's answers.
TEST_F(DesignStateWindowTest, TheReportAfterAStopAndAChangeIsOfWholeResults)
{
    Enter(tParam::RandomizedOD, QStringLiteral("300"));
    Enter(tParam::RandomizedND, QStringLiteral("300"));
    Enter(tParam::RecruitmentPeriod, QStringLiteral("365"));
    Enter(tParam::CensorAfter, QStringLiteral("100000"));
    Enter(tParam::MaximumTrialLength, QStringLiteral("1460"));
    Enter(tParam::RelativeRisk, QStringLiteral("0.7"));
    Enter(tParam::HazardFinalMagnitude, QStringLiteral("0.73"));
    const QStringList arguments = Arguments();
    window->tabs()->setCurrentIndex(5);
    QTimer::singleShot(0, window.get(), [this] { window->btnStopClick(); });
    window->btnFindBestTrialClick();
    window->WaitForRun();
    ASSERT_TRUE(window->design().search);
    ASSERT_FALSE(window->design().search->stamp.complete());

    const QString windowReport = folder.filePath(QStringLiteral("window.html"));
    window->SaveReport(windowReport);
    Enter(tParam::RelativeRisk, QStringLiteral("0.6"));
    window->WaitForRun();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();

    const QString headlessReport = folder.filePath(QStringLiteral("headless.html"));
    QProcess quarvel;
    quarvel.start(QStringLiteral(QUARVEL_EXE), QStringList{QStringLiteral("--report"), headlessReport} + arguments);
    ASSERT_TRUE(quarvel.waitForFinished(120000));
    ASSERT_EQ(quarvel.exitCode(), 0) << quarvel.readAllStandardError().toStdString();
    const QStringList paragraphs = Paragraphs(windowReport);
    EXPECT_EQ(paragraphs, Paragraphs(headlessReport));
    const QString text = paragraphs.join('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("log-rank method: 299 + 299 subjects"))) << text.toStdString();
    // The whole search's best, not the day the search was stopped on.
    EXPECT_TRUE(text.contains(QStringLiteral("log-rank: best at day 1460"))) << text.toStdString();
    // The window shows 0.6; the answer found for 0.7 is marked.
    EXPECT_TRUE(window->powerPanel().summary(tTest::LogRank)->text().startsWith(QStringLiteral("(out of date")));
}

// quarvel --report takes the options that shape a design and refuses the
// others; the file's suffix names the format.
TEST_F(DesignStateWindowTest, TheHeadlessReportTakesTheDesignsOptions)
{
    const QString report = folder.filePath(QStringLiteral("r.html"));
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("--report"), folder.filePath(QStringLiteral("r.txt"))}, 2},
        {{QStringLiteral("--report"), report, QStringLiteral("--format"), QStringLiteral("csv")}, 2},
        {{QStringLiteral("--report"), report, QStringLiteral("--jobs"), QStringLiteral("2")}, 2},
        {{QStringLiteral("--report"), report, QStringLiteral("--merge"), QStringLiteral("a.json")}, 2},
        {{QStringLiteral("--report"), report, QStringLiteral("--best-interim")}, 2},
        {{QStringLiteral("--report"), report, QStringLiteral("Maximum,TrialLength=300"), QStringLiteral("RandomizedOD=100"),
          QStringLiteral("RandomizedND=100"), QStringLiteral("RelativeRisk=0.6"), QStringLiteral("HazardFinalMagnitude=1"),
          QStringLiteral("CensorAfter=100000"), QStringLiteral("RecruitmentPeriod=30"),
          QStringLiteral("--interim-information"), QStringLiteral("0.5"), QStringLiteral("--spending"),
          QStringLiteral("ldpocock"), QStringLiteral("--simulate"), QStringLiteral("200"), QStringLiteral("--fh"),
          QStringLiteral("0,1")},
         0},
    };
    for (const auto &c : cases) {
        QFile::remove(report);
        QProcess quarvel;
        quarvel.start(QStringLiteral(QUARVEL_EXE), c.arguments);
        ASSERT_TRUE(quarvel.waitForFinished(120000));
        EXPECT_EQ(quarvel.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString() << "\n"
                                                  << quarvel.readAllStandardError().toStdString();
        if (c.exitCode != 0) {
            EXPECT_FALSE(QFile::exists(report));
            continue;
        }
        const QString text = Paragraphs(report).join('\n');
        for (const char *expected : {"Lan-DeMets Pocock spending", "interims when ", "random trials", "weighted log-rank method: ",
                                     "sequential"})
            EXPECT_TRUE(QFile(report).open(QIODevice::ReadOnly) && text.contains(QLatin1String(expected)))
                << expected << "\n" << text.toStdString();
    }
}

} // namespace

namespace {

// A pace typed on the basics tab is in force for the search and the sample
// size, comes back after a restart, and a text that is no pace stays red
// with its reason while the last pace stays in force.
TEST_F(DesignStateWindowTest, APaceOfRecruitmentTypedIsInForceAndKept)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::RandomizedND, "300"}, {tParam::RecruitmentPeriod, "365"},
                 {tParam::MaximumTrialLength, "30"}, {tParam::HazardFinalMagnitude, "0.73"}});
    auto *pace = find<QLineEdit>("editRecruitmentRates");
    ASSERT_TRUE(pace);
    window->tabs()->setCurrentIndex(0);
    TypeLine(pace, QStringLiteral("1:90,3:90,6"));
    EXPECT_EQ(find<tPaceInput>("pnlPace")->Pace().Text(), "1:90,3:90,6");
    window->btnFindBestTrialClick();
    window->WaitForRun();
    EXPECT_TRUE(LogLines().contains(QStringLiteral("    entered over 365 days at relative rates 1, 3 and 6 over days "
                                                   "1-90, 91-180 and 181 to the end of recruitment")))
        << LogLines().join('\n').toStdString();

    TypeLine(pace, QStringLiteral("1,2"));
    EXPECT_EQ(find<tPaceInput>("pnlPace")->Pace().Text(), "1:90,3:90,6") << "the last pace confirmed stays in force";
    EXPECT_TRUE(pace->toolTip().contains(QStringLiteral("but the last has its duration"))) << pace->toolTip().toStdString();

    Restart();
    EXPECT_EQ(find<tPaceInput>("pnlPace")->Pace().Text(), "1:90,3:90,6");
}

} // namespace

namespace {

void TypeText(QLineEdit *edit, const QString &text)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// The event's median and the share lost by a year, typed in plain terms, are
// the hazards of a run (its log says them), grey the curves' inputs, come
// back after a restart, and give the search the runner gives for the same
// terms; cleared, the curve is in force again.
TEST_F(DesignStateWindowTest, HazardsInPlainTermsAreInForceAndKept)
{
    EnterDesign({{tParam::RandomizedOD, "300"}, {tParam::RandomizedND, "300"}, {tParam::RecruitmentPeriod, "24m"},
                 {tParam::MaximumTrialLength, "36m"}, {tParam::CensorAfter, "100000"}, {tParam::RelativeRisk, "0.72"}});
    window->tabs()->setCurrentIndex(1);
    const auto edit = [this](const char *name) {
        for (auto *line : window->findChildren<QLineEdit *>())
            if (line->accessibleName() == QLatin1String(name))
                return line;
        return static_cast<QLineEdit *>(nullptr);
    };
    ASSERT_TRUE(edit("event median") && edit("loss share by a time"));
    TypeText(edit("event median"), QStringLiteral("10m:6m,14m"));
    window->tabs()->setCurrentIndex(4);
    TypeText(edit("loss share by a time"), QStringLiteral("0.05@1y"));
    EXPECT_FALSE(window->input(tParam::HazardFinalMagnitude)->isEnabled());
    EXPECT_FALSE(window->input(tParam::LTFUMagnitude)->isEnabled());
    EXPECT_TRUE(window->input(tParam::DropOutMagnitude)->isEnabled());

    window->btnFindBestTrialClick();
    window->WaitForRun();
    const QString log = LogLines().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("medians of 304 days for 183 days, then 426 days (14 months)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("5 % by day 365 (12 months)"))) << log.toStdString();
    const tPowerPanel &panel = window->powerPanel();
    EXPECT_EQ(tPowerReader(RuleOf(panel.Settings())).Power(panel.Rows().back(), tTest::LogRank),
              BatchLogRankPower({QStringLiteral("EventMedian=10m:6m,14m"), QStringLiteral("LossShare=0.05@1y")}, 1096));

    Restart();
    EXPECT_EQ(find<tPlainRiskInputs>("grpPlain_event")->Risk().MediansText(), "304.375:183,426.125");
    EXPECT_EQ(find<tPlainRiskInputs>("grpPlain_loss")->Risk().ShareText(), "0.05@365.25");
    EXPECT_FALSE(window->input(tParam::HazardFinalMagnitude)->isEnabled());

    // The share typed replaces the median; both empty give back the curve.
    window->tabs()->setCurrentIndex(1);
    TypeText(edit("event share by a time"), QStringLiteral("0.5@14m"));
    EXPECT_TRUE(find<tPlainRiskInputs>("grpPlain_event")->Risk().medians.empty());
    EXPECT_EQ(edit("event median")->text(), QString());
    TypeText(edit("event share by a time"), QString());
    EXPECT_FALSE(find<tPlainRiskInputs>("grpPlain_event")->Risk().Given());
    EXPECT_TRUE(window->input(tParam::HazardFinalMagnitude)->isEnabled());
    TypeText(edit("event median"), QStringLiteral("14 months"));
    EXPECT_FALSE(find<tPlainRiskInputs>("grpPlain_event")->Risk().Given())
        << "a text that is no median is not in force: " << find<tPlainRiskInputs>("grpPlain_event")->Risk().Words();
    EXPECT_TRUE(edit("event median")->toolTip().contains(QStringLiteral("In force"))) << edit("event median")->toolTip().toStdString();
}

} // namespace

namespace {

// Choosing the one-sided test, and nothing else, is kept for the next start.
TEST_F(DesignStateWindowTest, TheTestAloneChangedIsKept)
{
    window->powerPanel().sidedChoice()->setCurrentIndex(1);
    ASSERT_EQ(window->powerPanel().Settings().sided, 1);
    Restart();
    EXPECT_EQ(window->powerPanel().Settings().sided, 1);
    window->powerPanel().sidedChoice()->setCurrentIndex(0);
    Restart();
    EXPECT_EQ(window->powerPanel().Settings().sided, 2);
    // The same test set on the interim tab, and its margin alone.
    window->interimPanel().testInputs()->sidedChoice()->setCurrentIndex(1);
    Restart();
    EXPECT_EQ(window->powerPanel().Settings().sided, 1);
    Enter(window->interimPanel().testInputs()->marginInput(), QStringLiteral("1.25"));
    Restart();
    EXPECT_EQ(window->powerPanel().Settings().margin, 1.25);
}

} // namespace

namespace {

// A hazard that takes more than a day's subjects (an ordinary mortality over
// a follow-up span of one day) marks its magnitude red at once, with the
// reason naming the span; a span that holds it clears the mark; a run of it
// fails with the same reason.
TEST_F(DesignStateWindowTest, ARefusedHazardIsMarkedOnItsInput)
{
    EnterDesign({{tParam::MaximumTrialLength, "100"}, {tParam::CensorAfter, "1"}});
    tNumericSpinEdit *final = window->input(tParam::HazardFinalMagnitude);
    Enter(final, QStringLiteral("2"));
    EXPECT_TRUE(final->problem().contains(QStringLiteral("daily fraction of 2"))) << final->problem().toStdString();
    EXPECT_TRUE(final->problem().contains(QStringLiteral("CensorAfter sets that span")));
    EXPECT_EQ(final->toolTip(), final->problem());
    EXPECT_TRUE(window->input(tParam::LTFUMagnitude)->problem().isEmpty());
    find<QPushButton>("btnFindBestTrial")->click();
    window->WaitForRun();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().contains(QStringLiteral("daily fraction of 2"))) << errors.last().toStdString();
    Enter(tParam::CensorAfter, QStringLiteral("100"));
    EXPECT_TRUE(final->problem().isEmpty());
    EXPECT_NE(final->toolTip(), QString()) << "its own tooltip is back";
}

// With risks in plain terms a per-subject limit under a tenth of the trial
// only cuts follow-up: its input says so; a limit of the trial's length, or
// the curves instead of plain terms, leave it unmarked.
TEST_F(DesignStateWindowTest, AShortFollowUpLimitIsMarkedWhenRisksAreInPlainTerms)
{
    EnterDesign({{tParam::MaximumTrialLength, "365"}, {tParam::CensorAfter, "1"}});
    tNumericSpinEdit *limit = window->input(tParam::CensorAfter);
    EXPECT_TRUE(limit->problem().isEmpty()) << "a magnitude needs its span";
    window->tabs()->setCurrentIndex(1);
    QLineEdit *median = nullptr;
    for (auto *line : window->findChildren<QLineEdit *>())
        if (line->accessibleName() == QLatin1String("event median"))
            median = line;
    ASSERT_TRUE(median);
    TypeText(median, QStringLiteral("14m"));
    EXPECT_TRUE(limit->problem().contains(QStringLiteral("CensorAfter censors every subject after 1 day")))
        << limit->problem().toStdString();
    EXPECT_EQ(limit->toolTip(), limit->problem());
    Enter(tParam::CensorAfter, QStringLiteral("36"));
    EXPECT_FALSE(limit->problem().isEmpty());
    Enter(tParam::CensorAfter, QStringLiteral("37"));
    EXPECT_TRUE(limit->problem().isEmpty());
    Enter(tParam::CensorAfter, QStringLiteral("1"));
    TypeText(median, QString());
    EXPECT_TRUE(limit->problem().isEmpty());
}

} // namespace
