// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
#include "model/ParameterValues.h"
#include "settings/SettingsSets.h"
#include "ui/AboutWindow.h"
#include "ui/HazardView.h"
#include "ui/EffectInputs.h"
#include "ui/InterimPanel.h"
#include "ui/PowerPanel.h"
#include "ui/RunLog.h"
#include "WindowDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Fixture giving each test a freshly opened main window. OpenWindow is handed a temporary folder
// and the errors list, and tests read that list to see which messages the window reported.
class MainWindowTest : public ::testing::Test {
protected:
    // The ASSERT stops the test at once if the window never becomes active, since the key clicks
    // and focus changes the tests rely on need an active window.
    void SetUp() override
    {
        window = OpenWindow(storeFolder, errors);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Clears the error box presenter after each test, so none is left set once this fixture and
    // its errors list are gone.
    void TearDown() override { SetErrorBoxPresenter(nullptr); }

    // Looks a child widget up by object name. A miss is recorded with the name as a failure but
    // does not abort, so calls made only for their check (as for the log buttons) rely on this
    // EXPECT alone.
    template <typename T> T *find(const char *name) const
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The one-trial button's caption carries the captured trial length, e.g. "one 365-day trial",
    // so tests read it to see whether a typed length has been taken yet.
    QString oneTrialCaption() const { return find<QPushButton>("btnOneTrial")->text(); }

    // Types a new text into an input and leaves it with Tab.
    void Enter(tParam id, const QString &text) { TypeInto(*window, window->input(id), text); }

    // The inputs of a design, each typed and left with Tab.
    void EnterDesign(std::initializer_list<std::pair<tParam, const char *>> design)
    {
        // Entries are typed and left in the listed order, so the scenario is captured one value at
        // a time, each on top of the last.
        for (const auto &[id, text] : design)
            Enter(id, QString::fromLatin1(text));
    }

    // The run log's lines as text, used to compare runs and to count the lines a step adds.
    QStringList LogLines() const { return LogLinesOf(*window); }

    // Store location for this test's window. Being declared before window, it is destroyed after
    // the window, so the folder outlives the window that uses it.
    QTemporaryDir storeFolder;
    // Error messages in the order the window reported them; tests check its size, first and last
    // entries.
    QStringList errors;
    std::unique_ptr<tfmTavelin> window;
};

// Checks the window as opened: tab captions in order, each parameter's caption on its label, the
// run controls, and that the defaults were captured without any input being left.
TEST_F(MainWindowTest, TabsControlsAndInitialCapture)
{
    QStringList captions;
    for (int i = 0; i < window->tabs()->count(); ++i)
        captions << window->tabs()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"basics", "hazard function", "drop-in hazard function",
                                     "drop-out hazard function", "loss to follow-up", "action", "interim analyses",
                                     "second hypothesis", "notes"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("quarvel"));
    // Every parameter's spin edit must carry a label whose text is its caption; the ASSERT ends
    // the test on a missing label before it is dereferenced.
    for (const auto &info : Parameters()) {
        tNumericSpinEdit *spin = find<tNumericSpinEdit>(info.controlName);
        ASSERT_NE(spin->label(), nullptr);
        EXPECT_EQ(spin->label()->text(), QString::fromLatin1(info.caption));
    }
    // Only existence is checked here, through find's own EXPECT.
    for (const char *name : {"btnClearLog", "btnSaveLog", "btnFindBestTrial", "btnStop"})
        find<QPushButton>(name);
    EXPECT_FALSE(find<QCheckBox>("ckbxVerbose")->isChecked());
    find<QListView>("lbxLog");
    EXPECT_TRUE(find<QPlainTextEdit>("memoNotes")->toPlainText().startsWith(QStringLiteral("trial scenarios")));
    find<tNumericSpinEdit>("spinSample");
    EXPECT_EQ(oneTrialCaption(), QStringLiteral("one 1-day trial"));
    // The scenario already holds the defaults before anything is typed, which shows that the
    // window captures once on opening.
    EXPECT_EQ(window->scenario().RandomizedOD, 10);
    EXPECT_TRUE(window->scenario().HasAllHazards());
    EXPECT_TRUE(errors.isEmpty());
}

// Typing alone changes nothing; only leaving the input with Tab captures the value into the
// scenario and the caption.
TEST_F(MainWindowTest, BasicInputsTakeEffectOnLeaving)
{
    tNumericSpinEdit *duration = window->input(tParam::MaximumTrialLength);
    duration->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(duration, QStringLiteral("365"));
    // Before Tab, the caption and the scenario still show the 1-day default.
    EXPECT_EQ(oneTrialCaption(), QStringLiteral("one 1-day trial"));
    EXPECT_EQ(window->scenario().MaximumTrialLength, 1);
    QTest::keyClick(duration, Qt::Key_Tab);
    EXPECT_EQ(oneTrialCaption(), QStringLiteral("one 365-day trial"));
    EXPECT_EQ(window->scenario().MaximumTrialLength, 365);
    // For a short trial the drop-in curve has one point per day: 365 days give 365 points.
    EXPECT_EQ(window->view(tHazardKind::DropIn).hazardSeries()->Count(), 365u);

    // A relative risk above 1 (a new drug no better, as a non-inferiority
    // design meets it) is taken; above 10 it is held.
    Enter(tParam::RelativeRisk, QStringLiteral("1.5"));
    EXPECT_EQ(window->input(tParam::RelativeRisk)->text(), QStringLiteral("1.5"));
    // The relative risk is stored as the event multiplier at index ND.
    EXPECT_EQ(window->scenario().eventMultiplier[ND], 1.5);
    Enter(tParam::RelativeRisk, QStringLiteral("12"));
    // 12 is over the limit, so both the shown text and the scenario are clamped to 10.
    EXPECT_EQ(window->input(tParam::RelativeRisk)->text(), QStringLiteral("10"));
    EXPECT_EQ(window->scenario().eventMultiplier[ND], 10.0);
}

// Leaving an input by clicking a button captures the typed value before the button's run starts.
TEST_F(MainWindowTest, LeavingForAButtonCapturesBeforeTheClick)
{
    tNumericSpinEdit *duration = window->input(tParam::MaximumTrialLength);
    duration->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(duration, QStringLiteral("4"));
    // Index 5 is "action" in the caption list checked above. The typed 4 has not been captured yet
    // when the tab changes.
    window->tabs()->setCurrentIndex(5);
    QPushButton *oneTrial = find<QPushButton>("btnOneTrial");
    QTest::mouseClick(oneTrial, Qt::LeftButton);
    // Blocks until the run started by the click has ended, so its log lines are there to be read.
    window->WaitForRun();
    const QStringList lines = LogLines();
    ASSERT_FALSE(lines.isEmpty());
    // The first log line names the trial length, proving the 4 reached the run.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("4-day trial"))) << lines.first().toStdString();
    EXPECT_EQ(oneTrial->text(), QStringLiteral("one 4-day trial"));
}

// The hazard views redraw at every keystroke, with no Tab pressed.
TEST_F(MainWindowTest, HazardInputsRebuildAtEveryChange)
{
    Enter(tParam::MaximumTrialLength, QStringLiteral("2"));
    Enter(tParam::CensorAfter, QStringLiteral("2"));
    Enter(tParam::RandomizedND, QStringLiteral("1000"));
    tNumericSpinEdit *magnitude = window->input(tParam::LTFUMagnitude);
    window->tabs()->setCurrentIndex(4);
    magnitude->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(magnitude, QStringLiteral("0.002"));
    const tHazardView &view = window->view(tHazardKind::LTFU);
    // 0.002 over a 2-day trial is a daily hazard of 0.002 / 2 = 0.001, which the chart shows as
    // its title.
    EXPECT_EQ(view.chart()->TitleLines(), QStringList{QStringLiteral("0.001")});
    // This matches 1000 × (1 − 0.001)² = 998.001 at index 1 of the second series.
    EXPECT_DOUBLE_EQ(view.secondSeries()->YValues()[1], 998.001);
}

// A zero length is reported as an error, yet the caption shows it and the earlier captures stay in
// the scenario.
TEST_F(MainWindowTest, ZeroLengthShowsTheErrorAndKeepsWhatWasCaptured)
{
    Enter(tParam::RandomizedOD, QStringLiteral("50"));
    Enter(tParam::MaximumTrialLength, QStringLiteral("0"));
    // Exactly one message is expected, so a second report would also fail the test.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid floating point operation.")});
    EXPECT_EQ(oneTrialCaption(), QStringLiteral("one 0-day trial"));
    EXPECT_EQ(window->scenario().RandomizedOD, 50);
    EXPECT_TRUE(window->scenario().HasAllHazards());
}

// A length no trial can hold is refused at once, by the views as by the
// simulation, instead of evaluating two billion days.
TEST_F(MainWindowTest, AHugeTrialLengthIsRefusedAtOnce)
{
    Enter(tParam::MaximumTrialLength, QStringLiteral("2000000000"));
    // Joining with '|' shows every message in the output, and the comparison demands exactly one.
    EXPECT_EQ(errors.join('|').toStdString(), "List capacity out of bounds (2000000000)");
    // The refused length leaves the drop-in curve empty rather than drawn.
    EXPECT_EQ(window->view(tHazardKind::DropIn).hazardSeries()->Count(), 0u);
    // Switches to the action tab so the one-trial button can be clicked.
    window->tabs()->setCurrentIndex(5);
    QTest::mouseClick(find<QPushButton>("btnOneTrial"), Qt::LeftButton);
    window->WaitForRun();
    // Leaving the next input captures again, then the run itself fails.
    EXPECT_EQ(errors.size(), 3) << errors.join(QLatin1Char('|')).toStdString();
    // The run's own failure reports the same message as the first capture did.
    EXPECT_EQ(errors.last(), errors.first());
}

// A million-day trial is drawn from a few thousand points, but the expected events still count
// every day.
TEST_F(MainWindowTest, LongTrialsAreDrawnFromABoundedNumberOfPoints)
{
    Enter(tParam::HazardFinalMagnitude, QStringLiteral("0.365"));
    Enter(tParam::RandomizedOD, QStringLiteral("1000"));
    Enter(tParam::CensorAfter, QStringLiteral("1000000"));
    Enter(tParam::MaximumTrialLength, QStringLiteral("1000000"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    const tHazardView &dropIn = window->view(tHazardKind::DropIn);
    // Between 4000 and 8002 points, however many days the trial has.
    EXPECT_LE(dropIn.hazardSeries()->Count(), 8002u);
    EXPECT_GE(dropIn.hazardSeries()->Count(), 4000u);
    // The thinned curve still ends on the trial's last day.
    EXPECT_EQ(dropIn.hazardSeries()->XValues().back(), 1000000.0) << "the curve reaches the last day";
    // Every day still counts towards the expected events: a daily hazard of
    // 0.365 / 1000000 gives 1000 × (1 − (1 − 3.65e-7)^1000000) = 305.8.
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lbHazardConsequence"))->text(),
              QStringLiteral("With 1000 subjects followed on old drug for 1000000 days, expect 306 events"));
    const tHazardView &primary = window->view(tHazardKind::Primary);
    const auto &y = primary.hazardSeries()->YValues();
    // The daily hazard's peak, 0.365 / 1000000 = 3.65e-7, survives the thinning of the points.
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 3.65e-7, 1e-15);
}

// Nothing is cut off however small the window is made: the tabs scroll.
TEST_F(MainWindowTest, SmallWindowsScrollInsteadOfCutting)
{
    // Shrinks the window to its minimum, then checks every tab at that size.
    window->resize(window->minimumSize());
    for (int i = 0; i < window->tabs()->count(); ++i) {
        window->tabs()->setCurrentIndex(i);
        // Lets the newly shown tab lay itself out before its sizes are measured.
        QTest::qWait(1);
        // Every tab page must be a scroll area; the ASSERT stops at the first that is not.
        auto *scroll = qobject_cast<QScrollArea *>(window->tabs()->widget(i));
        ASSERT_NE(scroll, nullptr) << i;
        QWidget *content = scroll->widget();
        // The content is never squeezed below its minimum size hint, so the scroll area scrolls
        // instead.
        EXPECT_GE(content->width(), content->minimumSizeHint().width()) << i;
        EXPECT_GE(content->height(), content->minimumSizeHint().height()) << i;
        for (auto *spin : content->findChildren<tNumericSpinEdit *>()) {
            // Each spin edit lies wholly inside its parent and has room for "-1000" plus its
            // button strip.
            EXPECT_TRUE(spin->parentWidget()->rect().contains(spin->geometry())) << spin->objectName().toStdString();
            EXPECT_GE(spin->width(), spin->fontMetrics().horizontalAdvance(QStringLiteral("-1000")) +
                                         tNumericSpinEdit::kButtonStripWidth);
        }
        for (auto *button : content->findChildren<QPushButton *>())
            EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->objectName().toStdString();
        // Charts keep room for their axis titles, the notes for lines of words.
        for (auto *chart : content->findChildren<tLineChart *>()) {
            // Hidden charts are skipped; only visible ones must keep 320 px.
            if (chart->isVisible()) {
                EXPECT_GE(chart->width(), 320) << i;
            }
        }
        if (auto *notes = content->findChild<QPlainTextEdit *>()) {
            // The notes editor keeps at least 36 average characters of width.
            EXPECT_GE(notes->width(), notes->fontMetrics().averageCharWidth() * 36);
        }
    }
}

// Long log lines keep their full text and make the log scroll sideways.
TEST_F(MainWindowTest, LongLogLinesScrollSidewaysUncut)
{
    window->tabs()->setCurrentIndex(5);
    auto *log = find<QListView>("lbxLog");
    EXPECT_EQ(log->textElideMode(), Qt::ElideNone);
    window->runLog().AddToLog("short");
    const std::string line(400, 'x');
    window->runLog().AddToLog(line);
    // Flushes the added lines into the model; the short wait then lets the view lay them out
    // before they are measured.
    window->runLog().model().Flush();
    QTest::qWait(20);
    // Row 0 holds "short", yet its size hint must be as wide as the 400-character line, so each
    // row is sized to the widest line.
    const QSize row = log->model()->index(0, 0).data(Qt::SizeHintRole).toSize();
    EXPECT_GE(row.width(), log->fontMetrics().horizontalAdvance(QString::fromStdString(line)));
    EXPECT_GT(log->horizontalScrollBar()->maximum(), 0);
}

// A search fills the power chart; a new level or target then redraws from the stored Z values.
TEST_F(MainWindowTest, PowerChartFollowsTheSearchAndTheLevel)
{
    Enter(tParam::RandomizedOD, QStringLiteral("300"));
    Enter(tParam::RandomizedND, QStringLiteral("300"));
    Enter(tParam::RelativeRisk, QStringLiteral("0.7"));
    Enter(tParam::CensorAfter, QStringLiteral("100000"));
    Enter(tParam::MaximumTrialLength, QStringLiteral("400"));
    Enter(tParam::HazardFinalMagnitude, QStringLiteral("0.4"));
    window->tabs()->setCurrentIndex(5);
    const QStringList before = LogLines();
    QTest::mouseClick(find<QPushButton>("btnFindBestTrial"), Qt::LeftButton);
    window->WaitForRun();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    tPowerPanel &panel = window->powerPanel();
    // One row and one point per day of the 400-day trial.
    ASSERT_EQ(panel.Rows().size(), 400u);
    ASSERT_EQ(panel.gehanSeries()->Count(), 400u);
    const tTrialRow &last = panel.Rows().back();
    // Power is plotted in percent: 100 × the power read from the last day's Gehan Z at level 0.05.
    EXPECT_DOUBLE_EQ(panel.gehanSeries()->YValues().back(), 100.0 * PowerFromZ(last.ZW, 0.05));
    // The log-rank point also takes that test's spread into account.
    EXPECT_DOUBLE_EQ(panel.logRankSeries()->YValues().back(),
                     100.0 * tPowerReader({0.05}).Power(last.ZLogRank, last.logRankSpread));
    // The target line is two points at 80, so the default target of 0.8 is drawn in percent.
    EXPECT_EQ(panel.targetSeries()->YValues(), (std::vector<double>{80.0, 80.0}));
    // At these settings Gehan is best on the last day, while log-rank never reaches the target.
    EXPECT_TRUE(panel.summary(tTest::Gehan)->text().startsWith(QStringLiteral("Gehan-Wilcoxon: best at day 400")))
        << panel.summary(tTest::Gehan)->text().toStdString();
    EXPECT_TRUE(panel.summary(tTest::LogRank)->text().contains(QStringLiteral("not reached within 400 days")));

    // A new level redraws from the same Z values, without a new search.
    const qsizetype lines = LogLines().size();
    panel.alphaInput()->setFloatValue(0.2);
    // A target of 0.5 is drawn at 50, as the next checks show.
    panel.targetInput()->setFloatValue(0.5);
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_DOUBLE_EQ(panel.gehanSeries()->YValues().back(), 100.0 * PowerFromZ(last.ZW, 0.2));
    EXPECT_EQ(panel.targetSeries()->YValues(), (std::vector<double>{50.0, 50.0}));
    // At the looser level 0.2 the log-rank curve reaches the lower target within the trial.
    EXPECT_TRUE(panel.summary(tTest::LogRank)->text().contains(QStringLiteral("first reached on day")));
    EXPECT_EQ(panel.Settings().alpha, 0.2);

    // The sample size: one line per test, and nothing else.
    QTest::mouseClick(panel.sampleSizeButton(), Qt::LeftButton);
    window->WaitForRun();
    const QStringList after = LogLines();
    ASSERT_EQ(after.size(), lines + 2);
    EXPECT_TRUE(after[lines].startsWith(QStringLiteral("Gehan-Wilcoxon method: "))) << after[lines].toStdString();
    EXPECT_TRUE(after[lines + 1].startsWith(QStringLiteral("log-rank method: ")));

    // Clearing the log also empties the panel's rows and curves.
    QTest::mouseClick(find<QPushButton>("btnClearLog"), Qt::LeftButton);
    EXPECT_EQ(panel.gehanSeries()->Count(), 0u);
    EXPECT_TRUE(panel.Rows().empty());
}

// Each run button's tooltip names its key; keys capture typed values as clicks do; and every input
// has a unique accessible name.
TEST_F(MainWindowTest, KeysRunTheButtonsAndCaptionsNameTheirInputs)
{
    const struct {
        const char *button;
        const char *key;
    } tips[] = {{"btnFindBestTrial", "F5"}, {"btnOneTrial", "F6"}, {"btnStop", "Esc"},
                {"btnSaveLog", "Ctrl+S"}, {"btnClearLog", "Ctrl+L"}};
    for (const auto &tip : tips)
        EXPECT_TRUE(find<QPushButton>(tip.button)->toolTip().contains(QString::fromLatin1(tip.key))) << tip.button;

    // A value typed and not yet left is captured before the key's run, as
    // before a click.
    tNumericSpinEdit *duration = window->input(tParam::MaximumTrialLength);
    window->tabs()->setCurrentIndex(0);
    duration->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(duration, QStringLiteral("3"));
    // F6 is pressed while the spin edit still has focus, so the typed 3 must be captured before
    // the run.
    QTest::keyClick(duration, Qt::Key_F6);
    window->WaitForRun();
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_TRUE(LogLines().first().startsWith(QStringLiteral("3-day trial"))) << LogLines().first().toStdString();
    // Ctrl+L clears the log.
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(LogLines().isEmpty());
    QTest::keyClick(window.get(), Qt::Key_F5);
    window->WaitForRun();
    // The search output ends with an empty line, after its end marker.
    EXPECT_EQ(LogLines().last(), QString());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("************* end *************")));
    // Esc stops a run; clear waits for its end, so the chart and summary it
    // fills stay of the design's whole results.
    Enter(tParam::RecruitmentPeriod, QStringLiteral("1000"));
    Enter(tParam::MaximumTrialLength, QStringLiteral("50000"));
    Enter(tParam::CensorAfter, QStringLiteral("100000"));
    bool clearOff = false;
    // Runs during the trial: records whether clear is disabled, then presses Ctrl+L and Esc.
    QTimer::singleShot(20, window.get(), [&] {
        clearOff = !find<QPushButton>("btnClearLog")->isEnabled();
        QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(window.get(), Qt::Key_Escape);
    });
    QTest::keyClick(window.get(), Qt::Key_F6);
    window->WaitForRun();
    // Clear was disabled while the run went on.
    EXPECT_TRUE(clearOff);
    // The stop line is still the log's last line, so the Ctrl+L pressed during the run cleared
    // nothing.
    EXPECT_EQ(LogLines().constLast(), QStringLiteral("one-trial run (stopped by user)"));
    EXPECT_TRUE(find<QPushButton>("btnClearLog")->isEnabled());

    for (const auto &info : Parameters()) {
        tNumericSpinEdit *spin = window->input(info.id);
        ASSERT_NE(spin->label(), nullptr);
        // The label's buddy is its spin edit, so the label's shortcut moves focus to that input.
        EXPECT_EQ(spin->label()->buddy(), spin) << info.storedName;
        EXPECT_EQ(spin->label()->text(), QString::fromLatin1(info.caption)) << "captions stay as they are";
        // Named as the caption, with its tab's caption where another input shares it.
        EXPECT_TRUE(spin->accessibleName().endsWith(QString::fromLatin1(info.caption))) << info.storedName;
    }
    // No two inputs share a name; a combo box is named by its caption.
    QStringList names;
    // Gathers the accessible names of line edits and combo boxes, skipping the line edit inside an
    // editable combo box and any unnamed widget.
    for (QWidget *input : window->findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(input) || qobject_cast<QComboBox *>(input)) &&
            !qobject_cast<QComboBox *>(input->parentWidget()) && !input->accessibleName().isEmpty())
            names << input->accessibleName();
    for (const QString &name : names)
        EXPECT_EQ(names.count(name), 1) << name.toStdString();
    // A shared caption is prefixed with its tab's caption, as "drop-in hazard function:
    // magnitude"; "alpha spending" has no prefix.
    EXPECT_TRUE(names.contains(QStringLiteral("drop-in hazard function: magnitude")));
    EXPECT_TRUE(names.contains(QStringLiteral("action: test")));
    EXPECT_TRUE(names.contains(QStringLiteral("alpha spending")));
}

// A search in the window writes the same lines, one for one, as the batch runner prints for the
// same settings.
TEST_F(MainWindowTest, SearchInTheWindowPrintsWhatTheBatchRunnerPrints)
{
    // Each entry is "stored name=value"; the same strings are passed as command-line arguments to
    // the batch runner.
    const QStringList settings = {"RandomizedOD=120", "RandomizedND=110", "RecruitmentPeriod=7",
                                  "RelativeRisk=0.6", "Maximum,TrialLength=40", "CensorAfter=25",
                                  "HazardFinalMagnitude=0.8", "HazardFinalSteepness=0.01",
                                  "LTFUMagnitude=0.05", "DropInMagnitude=0.3", "DropInSteepness=0.01"};
    for (const QString &setting : settings) {
        // The name runs up to the first '=' and the value is everything after it.
        const QString name = setting.section(QLatin1Char('='), 0, 0);
        const QString value = setting.section(QLatin1Char('='), 1);
        Enter(*ParameterByStoredName(name.toStdString()), value);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    find<QPushButton>("btnFindBestTrial")->click();
    window->WaitForRun();

    QProcess batch;
    // Starts the batch runner from a path fixed at compile time.
    batch.start(QStringLiteral(QUARVEL_BATCH_EXE), settings);
    // Gives the batch run up to 30 seconds.
    ASSERT_TRUE(batch.waitForFinished(30000));
    EXPECT_EQ(batch.exitCode(), 0);
    // Splitting at each LF leaves an empty last element after the final LF.
    QStringList expected = QString::fromLatin1(batch.readAllStandardOutput()).split(QLatin1Char('\n'));
    expected.removeLast(); // after the last LF
    EXPECT_EQ(LogLines(), expected);
}

// The sample size appears in the summary under the chart, and an input changed
// afterwards marks it out of date.
TEST_F(MainWindowTest, TheSampleSizeStandsInTheSummary)
{
    // After a sample-size run, the log-rank summary states the answer; changing an input marks it
    // out of date, and restoring the input brings the answer back.
    EnterDesign({
        {tParam::RandomizedOD, "300"},         {tParam::RandomizedND, "300"},   {tParam::RecruitmentPeriod, "365"},
        {tParam::MaximumTrialLength, "1460"},  {tParam::CensorAfter, "100000"}, {tParam::RelativeRisk, "0.7"},
        {tParam::HazardFinalMagnitude, "0.73"}});
    window->tabs()->setCurrentIndex(5);
    window->powerPanel().sampleSizeButton()->click();
    window->WaitForRun();
    const QString summary = window->powerPanel().summary(tTest::LogRank)->text();
    // 299 per arm gives 598 in all; the percent sign follows a no-break space.
    EXPECT_TRUE(summary.startsWith(QStringLiteral("log-rank: 299 subjects on old drug and 299 on new drug, 598 in all, "
                                                  "give power 80.0\u00a0% at level 0.05")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("the recruitment period stays 365 days"))) << summary.toStdString();
    Enter(tParam::RelativeRisk, QStringLiteral("0.6"));
    // With the relative risk changed to 0.6, the summary opens with "(out of date".
    EXPECT_TRUE(window->powerPanel().summary(tTest::LogRank)->text().startsWith(QStringLiteral("(out of date")));
    Enter(tParam::RelativeRisk, QStringLiteral("0.7"));
    // Back at 0.7, the earlier answer shows again with no new run.
    EXPECT_TRUE(window->powerPanel().summary(tTest::LogRank)->text().startsWith(QStringLiteral("log-rank: 299")));
}

// With only the length changed, a one-trial run writes its header line first and Gehan's W last,
// and clear empties the log.
TEST_F(MainWindowTest, OneTrialButtonWritesAVerboseTrial)
{
    Enter(tParam::MaximumTrialLength, QStringLiteral("3"));
    find<QPushButton>("btnOneTrial")->click();
    window->WaitForRun();
    const QStringList lines = LogLines();
    ASSERT_FALSE(lines.isEmpty());
    // The default arms are 10 and 10.
    EXPECT_EQ(lines.first(), QStringLiteral("3-day trial of 10 on old drug, 10 on new drug, entered as a single cohort"));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Gehan's W = ")));
    find<QPushButton>("btnClearLog")->click();
    EXPECT_TRUE(LogLines().isEmpty());
}

// Saves a picture of every tab and of the about window; skipped unless the environment variable
// names a folder.
TEST_F(MainWindowTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("QUARVEL_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVEL_SCREENSHOTS to a folder to keep pictures of every tab";
    // Basic inputs first, then the hazard inputs in a second loop.
    for (const char *setting : {"Maximum,TrialLength=1000", "CensorAfter=400", "RandomizedOD=1000",
                                "RandomizedND=1000", "RecruitmentPeriod=100", "RelativeRisk=0.7"}) {
        const QString text = QString::fromLatin1(setting);
        Enter(*ParameterByStoredName(text.section(QLatin1Char('='), 0, 0).toStdString()),
              text.section(QLatin1Char('='), 1));
    }
    for (const char *setting : {"HazardInitialMagnitude=0.2", "HazardInitialSteepness=0.02", "HazardInitialLead=0",
                                "HazardFinalMagnitude=0.3", "HazardFinalSteepness=0.004", "DropInMagnitude=0.4",
                                "DropInSteepness=0.004", "DropOutMagnitude=0.2", "DropOutSteepness=0.002",
                                "LTFUMagnitude=0.1", "LTFUSteepness=0.001"}) {
        const QString text = QString::fromLatin1(setting);
        Enter(*ParameterByStoredName(text.section(QLatin1Char('='), 0, 0).toStdString()),
              text.section(QLatin1Char('='), 1));
    }
    // A fixed size, so every picture has the same frame.
    window->resize(900, 1000);
    // Runs a search so the tabs show filled charts.
    find<QPushButton>("btnFindBestTrial")->click();
    window->WaitForRun();
    // Creates the folder and any missing parents.
    QDir().mkpath(folder);
    for (int i = 0; i < window->tabs()->count(); ++i) {
        window->tabs()->setCurrentIndex(i);
        QTest::qWait(50);
        // Files are named tab1.png onwards, numbered from 1.
        window->grab().save(QStringLiteral("%1/tab%2.png").arg(folder).arg(i + 1));
    }
    // Opens the about window through the menu handler and waits for it to be drawn before it is
    // grabbed.
    window->menuAboutClick();
    QTest::qWait(50);
    window->about()->grab().save(QStringLiteral("%1/about.png").arg(folder));
}

} // namespace

namespace {

// Reads the last-session set from the given store into fresh values and returns its old-drug arm,
// i.e. the value an ending wrote.
int32_t StoredOldDrugArm(tSettingsStore &store)
{
    tParameterValues values;
    settings::RestoreSettingsSet(store, settings::kLastSession, values);
    return values.WholeValue(tParam::RandomizedOD);
}

// Every ending stores what the window shows, also after an earlier ending,
// and only a change rotates the backup.
TEST_F(MainWindowTest, EveryEndingStoresTheLatestInputs)
{
    // The first ending stores 999.
    Enter(tParam::RandomizedOD, QStringLiteral("999"));
    window->EndWithoutWindow();
    EXPECT_EQ(StoredOldDrugArm(window->store()), 999);
    // A changed value is stored again by the second ending.
    Enter(tParam::RandomizedOD, QStringLiteral("777"));
    window->EndWithoutWindow();
    EXPECT_EQ(StoredOldDrugArm(window->store()), 777);
    // The backup is opened read-only, so reading it cannot change it. It holds 999, the value from
    // before the last change.
    tSettingsStore backup(window->store().backupPath());
    backup.SetReadOnly();
    EXPECT_EQ(StoredOldDrugArm(backup), 999);
    // Nothing changed: a further ending leaves store and backup alone.
    window->StoreSessionOnExit();
    EXPECT_EQ(StoredOldDrugArm(backup), 999);
}

// A long one-trial run keeps answering: Stop, pressed while it runs, ends it.
TEST_F(MainWindowTest, ALongOneTrialRunAnswersStop)
{
    // These inputs make the trial long enough for the 20 ms timer to fire during the run.
    Enter(tParam::RecruitmentPeriod, QStringLiteral("1000"));
    Enter(tParam::MaximumTrialLength, QStringLiteral("50000"));
    Enter(tParam::CensorAfter, QStringLiteral("100000"));
    bool stopped = false;
    // The timer's handler only runs if events are still processed while the trial runs; stopped
    // records that it did.
    QTimer::singleShot(20, window.get(), [&] {
        window->btnStopClick();
        stopped = true;
    });
    window->btnOneTrialClick();
    window->WaitForRun();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(LogLines().constLast(), QStringLiteral("one-trial run (stopped by user)"));
}

} // namespace

namespace {

// In a locale with a decimal comma, the level and target take both "0,05"
// and "0.05" as typed.
TEST_F(MainWindowTest, LevelAndTargetReadAFullStopInAnyLocale)
{
    // German locale, where the decimal separator is a comma.
    tNumericSpinEdit *alpha = window->powerPanel().alphaInput();
    alpha->setLocale(QLocale(QLocale::German, QLocale::Germany));
    // A point, a comma, then a point again, each typed over the previous value.
    for (const QString &typed : {QStringLiteral("0.05"), QStringLiteral("0,01"), QStringLiteral("0.2")}) {
        window->tabs()->setCurrentIndex(5);
        alpha->setFocus(Qt::TabFocusReason);
        // Selects the old text so that typing replaces it.
        alpha->selectAll();
        QTest::keyClicks(alpha, typed);
        QTest::keyClick(alpha, Qt::Key_Tab);
        // Expected value: the typed text with any comma turned into a point, e.g. "0,01" → 0.01.
        EXPECT_DOUBLE_EQ(window->powerPanel().Settings().alpha, QString(typed).replace(',', '.').toDouble())
            << typed.toStdString();
    }
}

} // namespace

namespace {

// The interim analyses tab designs from the last search's sums, as the core
// does from a fresh sweep, and redraws when its inputs change.
TEST_F(MainWindowTest, InterimAnalysesFromTheLastSearch)
{
    // Design that the search, then the interim design, works from.
    EnterDesign({
        {tParam::RandomizedOD, "300"},        {tParam::RandomizedND, "300"},   {tParam::RecruitmentPeriod, "365"},
        {tParam::MaximumTrialLength, "1460"}, {tParam::CensorAfter, "100000"}, {tParam::RelativeRisk, "0.7"},
        {tParam::HazardFinalMagnitude, "0.73"}});
    // The interim design uses the last search's sums, so the search runs first.
    window->btnFindBestTrialClick();
    window->WaitForRun();
    tInterimPanel &panel = window->interimPanel();
    window->tabs()->setCurrentIndex(6);
    tSequentialSettings settings;
    settings.byInformation = true;
    // Interims at a third and two thirds of the information.
    settings.interims = {0.33, 0.67};
    panel.SetSettings(settings);
    window->btnDesignClick();
    window->WaitForRun();
    ASSERT_TRUE(panel.design());
    // Two interims plus the final analysis give three rows.
    EXPECT_EQ(panel.table()->rowCount(), 3);
    // The same design computed directly from the scenario at level 0.05 with default spending; the
    // panel must match its power to 1e-12 and its second analysis length.
    const tSequentialDesign expected =
        Design(PathOf(tTrialSetup::From(window->scenario())), {true, {0.33, 0.67}}, 0.05, tSpending{});
    EXPECT_NEAR(panel.design()->power, expected.power, 1e-12);
    EXPECT_EQ(panel.design()->analyses[1].length, expected.analyses[1].length);
    // Another spending function: redrawn without a search, the design made
    // off the window's thread, so the change returns before it is there.
    const double before = panel.design()->analyses[0].bound;
    // Index 1 of the spending choice is the Pocock function.
    panel.spendingChoice()->setCurrentIndex(1);
    EXPECT_EQ(panel.design()->analyses[0].bound, before) << "the old design stands until the new one comes";
    // Waits for the new design, which is made off the window's thread.
    window->WaitForRun();
    ASSERT_TRUE(panel.design());
    EXPECT_LT(panel.design()->analyses[0].bound, before) << "Pocock spends early";
    // The choice is kept in the panel's settings.
    EXPECT_EQ(panel.Settings().spendingKind, 1);
}

} // namespace

namespace {

// A delayed effect entered on "basics" reaches the simulation; the weighted
// test, switched on beside the power inputs, draws a third series, has its
// summary, and gets its own sample size.
TEST_F(MainWindowTest, DelayedEffectAndTheWeightedTest)
{
    // Design for the delayed effect and the weighted test.
    EnterDesign({
        {tParam::RandomizedOD, "300"},        {tParam::RandomizedND, "300"},   {tParam::RecruitmentPeriod, "365"},
        {tParam::MaximumTrialLength, "1460"}, {tParam::CensorAfter, "100000"}, {tParam::RelativeRisk, "0.6"},
        {tParam::HazardFinalMagnitude, "0.73"}});
    window->tabs()->setCurrentIndex(0);
    // The delay input sits on the basics tab, index 0.
    tNumericSpinEdit *delay = window->effectInputs().delayInput();
    delay->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(delay, QStringLiteral("180"));
    QTest::keyClick(delay, Qt::Key_Tab);
    EXPECT_EQ(window->scenario().effect.delay, 180);
    // Only the delay was typed; the early relative risk stays at 1.0.
    EXPECT_EQ(window->scenario().effect.earlyRelativeRisk, 1.0);

    tPowerPanel &panel = window->powerPanel();
    panel.weightedCheck()->setChecked(true);
    window->btnFindBestTrialClick();
    window->WaitForRun();
    // The weighted test's curve has one point per day of the 1460-day trial.
    EXPECT_EQ(panel.fhSeries()->Count(), 1460u);
    EXPECT_TRUE(panel.summary(tTest::FlemingHarrington)->isVisibleTo(&panel));
    EXPECT_TRUE(panel.summary(tTest::FlemingHarrington)->text().startsWith(QStringLiteral("weighted log-rank G(0, 1)")))
        << panel.summary(tTest::FlemingHarrington)->text().toStdString();
    // The sample size then ends the log with the weighted test's own line.
    window->btnFindSampleSizeClick();
    window->WaitForRun();
    EXPECT_TRUE(LogLines().constLast().startsWith(QStringLiteral("weighted log-rank method: ")))
        << LogLines().constLast().toStdString();
}

} // namespace

namespace {

// "check by simulation" writes the empirical power with its interval into
// the summary beside the predicted power.
TEST_F(MainWindowTest, CheckBySimulationInTheSummary)
{
    // A small design, so a check by simulation finishes quickly.
    EnterDesign({
        {tParam::RandomizedOD, "100"},       {tParam::RandomizedND, "100"},  {tParam::RecruitmentPeriod, "30"},
        {tParam::MaximumTrialLength, "300"}, {tParam::CensorAfter, "100000"}, {tParam::RelativeRisk, "0.6"},
        {tParam::HazardFinalMagnitude, "1"}});
    window->btnFindBestTrialClick();
    window->WaitForRun();
    // The check by simulation follows a search.
    window->btnCheckBySimulationClick();
    window->WaitForRun();
    const QString summary = window->powerPanel().summary(tTest::LogRank)->text();
    // The simulation result is appended to the predicted power after a semicolon.
    EXPECT_TRUE(summary.contains(QStringLiteral("; in 10000 random trials of 100\u00a0+\u00a0100 subjects over 300 days, "
                                                "power")))
        << summary.toStdString();
    // Beside a sample-size answer of other arms, the trials say which arms
    // they were of, in a sentence of their own.
    window->btnFindSampleSizeClick();
    window->WaitForRun();
    const QString answer = window->powerPanel().summary(tTest::LogRank)->text();
    EXPECT_TRUE(answer.contains(QStringLiteral(". In 10000 random trials of 100\u00a0+\u00a0100 subjects over 300 days")))
        << answer.toStdString();
    // No ".;" joint, so the simulated trials form a separate sentence rather than being tacked
    // onto the answer.
    EXPECT_FALSE(answer.contains(QStringLiteral(".;"))) << answer.toStdString();
}

} // namespace

namespace {

// Tab on the action tab follows the reading order: the run buttons' row,
// the log's buttons under it, the log, then the power panel's inputs.
TEST_F(MainWindowTest, TabFollowsTheReadingOrderOnTheActionTab)
{
    // Tab order on the action tab.
    window->tabs()->setCurrentIndex(5);
    QWidget *page = window->tabs()->currentWidget();
    QStringList order;
    // Walks the focus chain once round from the window, keeping tab-focusable widgets that are
    // visible on this page, each named by its object name or else its accessible name.
    for (QWidget *w = window->nextInFocusChain(); w != window.get(); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && page->isAncestorOf(w) && w->isVisibleTo(page))
            order << (w->objectName().isEmpty() ? w->accessibleName() : w->objectName());
    const QStringList expected = {QStringLiteral("btnFindBestTrial"), QStringLiteral("btnOneTrial"),
                                  QStringLiteral("btnStop"),          QStringLiteral("btnClearLog"),
                                  QStringLiteral("btnSaveLog"),       QStringLiteral("btnSaveReport"),
                                  QStringLiteral("ckbxVerbose"),      QStringLiteral("lbxLog"),
                                  QStringLiteral("cbPowerSided")};
    // Only the first nine stops are compared; the power panel's further inputs may follow in any
    // order.
    EXPECT_EQ(order.mid(0, expected.size()), expected) << order.join(' ').toStdString();
}

} // namespace

namespace {

// A small screen: at 1024 × 700 the run log on the action tab still shows
// six lines or more.
TEST_F(MainWindowTest, TheRunLogKeepsSixLinesOnASmallScreen)
{
    // Small window size; processing events then applies the layout before measuring.
    window->resize(1024, 700);
    window->tabs()->setCurrentIndex(5);
    QApplication::processEvents();
    auto *log = find<QListView>("lbxLog");
    const int lineHeight = log->fontMetrics().lineSpacing();
    // What shows of it, the tab scrolled to its top: not clipped by its pane.
    const int shown = log->viewport()->visibleRegion().boundingRect().height();
    // E.g. with a 16 px line spacing, at least 96 px of the log must show.
    EXPECT_GE(shown / lineHeight, 6) << shown << " px shown for lines of " << lineHeight;
}

} // namespace
