// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ErrorReport.h"
#include "NotesText.h"
#include "Pictures.h"
#include "controls/LineChart.h"
#include "controls/NumericSpinEdit.h"
#include "ui/HazardView.h"
#include "model/StringFormat.h"
#include "sim/PowerMethod.h"
#include "sim/RandomTrials.h"
#include "ui/EffectInputs.h"
#include "ui/InterimPanel.h"
#include "ui/PowerPanel.h"
#include "sim/SampleSize.h"
#include "settings/SettingsSets.h"
#include "ui/AboutWindow.h"
#include "ui/RunLog.h"
#include "ui/SettingsMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <cmath>
#include <thread>

namespace {

int UsableCoreCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// A long computation under the power chart: a busy cursor and a line of
// progress while it runs, both gone however it ends.
class tBusy {
public:
    explicit tBusy(tPowerPanel &panel) : panel_(panel) { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~tBusy()
    {
        QApplication::restoreOverrideCursor();
        panel_.SetProgress({});
    }
    tBusy(const tBusy &) = delete;
    tBusy &operator=(const tBusy &) = delete;

private:
    tPowerPanel &panel_;
};

// The window was laid out at 120 pixels per inch.
constexpr double kLayoutDpi = 120.0;
constexpr int kLayoutWidth = 1048;
constexpr int kLayoutHeight = 1403;
constexpr int kLabelMargin = 8;
constexpr int kInputWidth = 130;
constexpr int kInputSpacing = 10;
constexpr int kColumnPadding = 10;
// Below this the tabs would scroll more than they show.
constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 360;
// A hazard chart never shrinks below a readable height; its tab scrolls.
constexpr int kMinimumChartHeight = 200;
// Nor narrower than its axis titles and labels need.
constexpr int kMinimumChartWidth = 320;
// The notes keep lines of at least this many characters; below, the tab scrolls.
constexpr int kMinimumNotesColumns = 36;

int Scaled(int layoutPixels) { return static_cast<int>(std::lround(layoutPixels * 96.0 / kLayoutDpi)); }

} // namespace

tfmTavelin::tfmTavelin(const std::string &storePath, QWidget *parent)
    : QMainWindow(parent), store_(storePath), session_(store_, *this)
{
    store_.SetNoticeHandler([](const std::string &text) { ShowErrorBox(QString::fromStdString(text)); });
    setObjectName(QStringLiteral("fmTavelin"));
    setWindowTitle(QStringLiteral("quarvel"));
    setWindowIcon(pictures::WindowIcon());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    pgctlTavelin_ = new QTabWidget(this);
    pgctlTavelin_->setObjectName(QStringLiteral("pgctlTavelin"));
    setCentralWidget(pgctlTavelin_);
    const struct {
        const char *name;
        const char *caption;
    } tabs[] = {{"tabBasics", "basics"},
                {"tabHazard", "hazard function"},
                {"tabDropInHazard", "drop-in hazard function"},
                {"tabDropOutHazard", "drop-out hazard function"},
                {"tabLTFU", "loss to follow-up"},
                {"tabAction", "action"},
                {"tabInterim", "interim analyses"},
                {"tabNotes", "notes"}};
    QWidget *pages[8];
    for (int i = 0; i < 8; ++i) {
        // Each tab scrolls when the window is smaller than its controls, so
        // nothing is ever cut off.
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QString::fromLatin1(tabs[i].name));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The page scrolls with the wheel and its bars; it is no Tab stop.
        scroll->setFocusPolicy(Qt::NoFocus);
        pages[i] = new QWidget;
        pages[i]->setObjectName(QString::fromLatin1(tabs[i].name) + QStringLiteral("Content"));
        scroll->setWidget(pages[i]);
        pgctlTavelin_->addTab(scroll, QString::fromLatin1(tabs[i].caption));
    }
    buildBasicsTab(pages[0]);
    buildHazardTab(pages[1]);
    buildRisingHazardTab(pages[2], tHazardKind::DropIn, true);
    buildRisingHazardTab(pages[3], tHazardKind::DropOut, false);
    buildRisingHazardTab(pages[4], tHazardKind::LTFU, false);
    buildActionTab(pages[5]);
    buildInterimTab(pages[6]);
    buildNotesTab(pages[7]);
    buildMenu();

    // The inputs notify changes only once the window is built.
    for (tNumericSpinEdit *spin : spins_)
        spin->finishLoading();
    for (const auto &info : Parameters()) {
        tNumericSpinEdit *spin = input(info.id);
        if (info.rebuilds) {
            const tHazardKind kind = *info.rebuilds;
            connect(spin, &tNumericSpinEdit::OnChange, this, [this, kind] { Handle([=, this] { CaptureHazard(kind); }); });
        } else {
            connect(spin, &tNumericSpinEdit::OnExit, this, [this] { Handle([this] { CaptureBasicData(); }); });
        }
    }
}

tfmTavelin::~tfmTavelin() = default;

void tfmTavelin::Handle(const std::function<void()> &handler)
{
    if (programWrites_ > 0) {
        if (pendingError_)
            return;
        try {
            handler();
        } catch (...) {
            pendingError_ = std::current_exception();
        }
        return;
    }
    RunReportingErrors(handler);
}

tNumericSpinEdit *tfmTavelin::createInput(tParam id, QWidget *parent)
{
    const tParameterInfo &info = ParameterInfo(id);
    auto *spin = new tNumericSpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(info.controlName));
    spin->setAlignment(Qt::AlignCenter);
    if (info.kind == tParamKind::Whole) {
        spin->setSpinType(tNumericSpinEdit::sptNormal);
        spin->setMinValue(static_cast<int32_t>(info.minimum));
        spin->setMaxValue(static_cast<int32_t>(info.maximum));
        spin->setIncrement(static_cast<int32_t>(info.step));
        spin->setIncrementPage(static_cast<int32_t>(info.pageStep));
        spin->setText(QString::number(static_cast<int32_t>(info.initial)));
    } else {
        spin->setSpinType(tNumericSpinEdit::sptFloat);
        spin->setMinFloatValue(info.minimum);
        spin->setMaxFloatValue(info.maximum);
        spin->setIncrementFloat(info.step);
        spin->setIncrementFloatPage(info.pageStep);
        spin->setText(QString::number(info.initial));
    }
    spin->setLabelMargin(kLabelMargin);
    spin->setLabelCaption(QString::fromLatin1(info.caption));
    spins_[static_cast<size_t>(id)] = spin;
    return spin;
}

QWidget *tfmTavelin::inputColumn(QWidget *parent, std::initializer_list<tParam> ids)
{
    // The labels stand left of their boxes, placed by the boxes themselves; the
    // boxes line up after the widest label.
    auto *column = new QWidget(parent);
    column->setFont(font());
    const QFontMetrics metrics(font());
    int widest = 0;
    for (tParam id : ids)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(ParameterInfo(id).caption)));
    const int left = kColumnPadding + widest + 2 * kLabelMargin;
    int top = kColumnPadding;
    for (tParam id : ids) {
        tNumericSpinEdit *spin = createInput(id, column);
        const int height = std::max(spin->minimumSizeHint().height(), Scaled(26));
        spin->setGeometry(left, top, kInputWidth, height);
        top += height + kInputSpacing;
    }
    column->setMinimumSize(left + kInputWidth + kColumnPadding, top);
    return column;
}

void tfmTavelin::buildBasicsTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *subjects = new QGroupBox(QStringLiteral("subjects"), tab);
    auto *subjectsLayout = new QVBoxLayout(subjects);
    subjectsLayout->addWidget(
        inputColumn(subjects, {tParam::RandomizedOD, tParam::RandomizedND, tParam::RecruitmentPeriod}));
    subjects->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    layout->addWidget(subjects);
    layout->addWidget(inputColumn(tab, {tParam::RelativeRisk, tParam::MaximumTrialLength, tParam::CensorAfter}));
    effectInputs_ = new tEffectInputs(tab);
    layout->addWidget(effectInputs_);
    connect(effectInputs_, &tEffectInputs::left, this, [this] { Handle([this] { CaptureBasicData(); }); });
    layout->addStretch(1);
}

void tfmTavelin::buildHazardTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    lbHazardConsequence_ = new QLabel(tHazardView::ConsequenceFormat(), tab);
    lbHazardConsequence_->setObjectName(QStringLiteral("lbHazardConsequence"));
    views_[static_cast<size_t>(tHazardKind::Primary)] =
        std::make_unique<tHazardView>(tHazardKind::Primary, tab, lbHazardConsequence_);
    view(tHazardKind::Primary).chart()->setMinimumSize(kMinimumChartWidth, kMinimumChartHeight);
    layout->addWidget(view(tHazardKind::Primary).chart(), 1);
    layout->addWidget(lbHazardConsequence_);
    auto *groups = new QHBoxLayout;
    auto *decline = new QGroupBox(QStringLiteral("initial decline"), tab);
    (new QVBoxLayout(decline))
        ->addWidget(inputColumn(decline, {tParam::HazardInitialMagnitude, tParam::HazardInitialSteepness,
                                          tParam::HazardInitialLead}));
    auto *rise = new QGroupBox(QStringLiteral("late rise"), tab);
    (new QVBoxLayout(rise))
        ->addWidget(inputColumn(rise, {tParam::HazardFinalMagnitude, tParam::HazardFinalSteepness}));
    rise->setAlignment(Qt::AlignLeft);
    groups->addWidget(decline, 0, Qt::AlignTop);
    groups->addWidget(rise, 0, Qt::AlignTop);
    groups->addStretch(1);
    layout->addLayout(groups);
}

void tfmTavelin::buildRisingHazardTab(QWidget *tab, tHazardKind kind, bool inputsFirst)
{
    auto *layout = new QVBoxLayout(tab);
    views_[static_cast<size_t>(kind)] = std::make_unique<tHazardView>(kind, tab);
    tParam magnitude = tParam::DropInMagnitude, steepness = tParam::DropInSteepness;
    if (kind == tHazardKind::DropOut) {
        magnitude = tParam::DropOutMagnitude;
        steepness = tParam::DropOutSteepness;
    } else if (kind == tHazardKind::LTFU) {
        magnitude = tParam::LTFUMagnitude;
        steepness = tParam::LTFUSteepness;
    }
    QWidget *inputs = inputColumn(tab, {magnitude, steepness});
    if (inputsFirst)
        layout->addWidget(inputs, 0, Qt::AlignLeft);
    view(kind).chart()->setMinimumSize(kMinimumChartWidth, kMinimumChartHeight);
    layout->addWidget(view(kind).chart(), 1);
    if (!inputsFirst)
        layout->addWidget(inputs, 0, Qt::AlignLeft);
}

void tfmTavelin::buildActionTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *top = new QHBoxLayout;
    auto *files = new QVBoxLayout;
    auto *btnClearLog = new QPushButton(QStringLiteral("clear"), tab);
    btnClearLog->setObjectName(QStringLiteral("btnClearLog"));
    auto *btnSaveLog = new QPushButton(QStringLiteral("save log to file"), tab);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    auto *btnSaveReport = new QPushButton(QStringLiteral("save report\u2026"), tab);
    btnSaveReport->setObjectName(QStringLiteral("btnSaveReport"));
    btnSaveReport->setToolTip(QStringLiteral("save a design report as PDF or HTML (Ctrl+R)"));
    files->addWidget(btnClearLog);
    files->addWidget(btnSaveLog);
    top->addLayout(files);
    top->addWidget(btnSaveReport, 0, Qt::AlignBottom);
    top->addStretch(1);

    ckbxVerbose_ = new QCheckBox(QStringLiteral("verbose"), tab);
    ckbxVerbose_->setObjectName(QStringLiteral("ckbxVerbose"));
    auto *btnFindBestTrial = new QPushButton(QStringLiteral("find best trial"), tab);
    btnFindBestTrial->setObjectName(QStringLiteral("btnFindBestTrial"));
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.4);
    btnFindBestTrial->setFont(larger);
    const int snailHeight = QFontMetrics(larger).height() + 6;
    btnFindBestTrial->setIcon(QIcon(pictures::Snail(snailHeight, devicePixelRatioF())));
    btnFindBestTrial->setIconSize(QSize(snailHeight * 3 / 2, snailHeight));
    btnOneTrial_ = new QPushButton(QString::fromStdString(OneTrialCaption(1000)), tab);
    btnOneTrial_->setObjectName(QStringLiteral("btnOneTrial"));
    auto *btnStop = new QPushButton(tab);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    const int stopSize = snailHeight + 8;
    btnStop->setIcon(QIcon(pictures::StopSign(stopSize, devicePixelRatioF())));
    btnStop->setIconSize(QSize(stopSize, stopSize));
    btnStop->setToolTip(QStringLiteral("stop the search (Esc)"));
    btnFindBestTrial->setToolTip(QStringLiteral("find best trial (F5)"));
    btnOneTrial_->setToolTip(QStringLiteral("one trial of the maximum length (F6)"));
    btnClearLog->setToolTip(QStringLiteral("clear the log (Ctrl+L)"));
    btnSaveLog->setToolTip(QStringLiteral("save log to file (Ctrl+S)"));
    // Each key acts as a click on its button: the focus moves to the button
    // first, so an input being typed in is captured as a click would.
    const struct {
        QKeySequence key;
        QPushButton *button;
    } keys[] = {{QKeySequence(Qt::Key_F5), btnFindBestTrial}, {QKeySequence(Qt::Key_F6), btnOneTrial_},
                {QKeySequence(Qt::Key_Escape), btnStop}, {QKeySequence(Qt::CTRL | Qt::Key_S), btnSaveLog},
                {QKeySequence(Qt::CTRL | Qt::Key_L), btnClearLog}, {QKeySequence(Qt::CTRL | Qt::Key_R), btnSaveReport}};
    for (const auto &entry : keys) {
        auto *shortcut = new QShortcut(entry.key, this);
        shortcut->setContext(Qt::WindowShortcut);
        QPushButton *button = entry.button;
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button != button->window()->focusWidget() && button->focusPolicy() != Qt::NoFocus)
                button->setFocus(Qt::ShortcutFocusReason);
            button->click();
        });
    }
    top->addWidget(ckbxVerbose_);
    top->addWidget(btnFindBestTrial);
    top->addWidget(btnOneTrial_);
    top->addWidget(btnStop);
    layout->addLayout(top);

    // The log keeps the top; the power chart below it gets as much room as
    // the user gives it, down to none.
    auto *splitter = new QSplitter(Qt::Vertical, tab);
    splitter->setObjectName(QStringLiteral("splitterAction"));
    // The log, and under it a note on the run that the log's lines do not say.
    auto *logColumn = new QWidget(splitter);
    auto *logLayout = new QVBoxLayout(logColumn);
    logLayout->setContentsMargins(0, 0, 0, 0);
    lbxLog_ = new QListView(logColumn);
    lbxLog_->setObjectName(QStringLiteral("lbxLog"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(true);
    lbxLog_->setFont(fixed);
    lbRunNote_ = new QLabel(logColumn);
    lbRunNote_->setObjectName(QStringLiteral("lbRunNote"));
    lbRunNote_->setWordWrap(true);
    lbRunNote_->hide();
    logLayout->addWidget(lbxLog_, 1);
    logLayout->addWidget(lbRunNote_);
    powerPanel_ = new tPowerPanel(splitter);
    splitter->addWidget(logColumn);
    splitter->addWidget(powerPanel_);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, true);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    runLog_ = new tRunLog(lbxLog_, this);
    connect(powerPanel_, &tPowerPanel::findSampleSizeClicked, this,
            [this] { Handle([this] { btnFindSampleSizeClick(); }); });
    connect(powerPanel_, &tPowerPanel::checkBySimulationClicked, this,
            [this] { Handle([this] { btnCheckBySimulationClick(); }); });

    connect(btnClearLog, &QPushButton::clicked, this, [this] {
        Handle([this] {
            runLog_->btnClearLogClick();
            powerPanel_->Clear();
        });
    });
    connect(btnSaveLog, &QPushButton::clicked, this, [this] { Handle([this] { runLog_->btnSaveLogClick(this); }); });
    connect(btnSaveReport, &QPushButton::clicked, this, [this] { Handle([this] { btnSaveReportClick(); }); });
    connect(btnFindBestTrial, &QPushButton::clicked, this, [this] { Handle([this] { btnFindBestTrialClick(); }); });
    connect(btnOneTrial_, &QPushButton::clicked, this, [this] { Handle([this] { btnOneTrialClick(); }); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
}

void tfmTavelin::buildNotesTab(QWidget *tab)
{
    auto *layout = new QHBoxLayout(tab);
    auto *memoNotes = new QPlainTextEdit(NotesText(), tab);
    memoNotes->setObjectName(QStringLiteral("memoNotes"));
    memoNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memoNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont plain = memoNotes->font();
    plain.setBold(false);
    memoNotes->setFont(plain);
    memoNotes->setMinimumWidth(QFontMetrics(plain).averageCharWidth() * kMinimumNotesColumns);
    layout->addWidget(memoNotes, 1);

    auto *grpSpinEdit = new QGroupBox(QStringLiteral("here is a spinedit, in case you wondered what they were"), tab);
    grpSpinEdit->setObjectName(QStringLiteral("grpSpinEdit"));
    auto *groupLayout = new QVBoxLayout(grpSpinEdit);
    auto *spinSample = new tNumericSpinEdit(grpSpinEdit);
    spinSample->setObjectName(QStringLiteral("spinSample"));
    spinSample->setSpinType(tNumericSpinEdit::sptFloat);
    spinSample->setMinFloatValue(-10.0);
    spinSample->setMaxFloatValue(100.0);
    spinSample->setIncrementFloat(0.1);
    spinSample->setIncrementFloatPage(1.0);
    spinSample->setAlignment(Qt::AlignCenter);
    spinSample->setFixedWidth(kInputWidth);
    spinSample->finishLoading();
    groupLayout->addWidget(spinSample, 0, Qt::AlignHCenter);
    auto *right = new QVBoxLayout;
    right->addWidget(grpSpinEdit);
    right->addStretch(1);
    layout->addLayout(right);
}

void tfmTavelin::buildMenu()
{
    menuSettings_ = menuBar()->addMenu(QStringLiteral("settings"));
    menuSettings_->setObjectName(QStringLiteral("menuSettings"));
    auto handle = [this](const std::function<void()> &handler) { Handle(handler); };
    settingsMenu_ = new tSettingsMenu(menuSettings_, store_, *this, [this] { CaptureBasicData(); }, handle, this);
    QAction *menuAbout = menuBar()->addAction(QStringLiteral("about"));
    menuAbout->setObjectName(QStringLiteral("menuAbout"));
    fmAbout_ = new tfmAbout(this, handle);
    fmAbout_->hide();
    connect(menuAbout, &QAction::triggered, this, [this] { Handle([this] { menuAboutClick(); }); });
}

int32_t tfmTavelin::WholeValue(tParam id) const { return input(id)->Value(); }
double tfmTavelin::RealValue(tParam id) const { return input(id)->FloatValue(); }

void tfmTavelin::RethrowPendingError()
{
    if (pendingError_) {
        std::exception_ptr error = std::exchange(pendingError_, nullptr);
        std::rethrow_exception(error);
    }
}

// A restored value reaches the input as if typed, so a hazard input rebuilds
// its hazard; an error of that rebuild ends the restore here.
void tfmTavelin::WriteWhole(tParam id, int32_t value)
{
    ++programWrites_;
    input(id)->setValue(value);
    --programWrites_;
    RethrowPendingError();
}

void tfmTavelin::WriteReal(tParam id, double value)
{
    ++programWrites_;
    input(id)->setFloatValue(value);
    --programWrites_;
    RethrowPendingError();
}

tPowerSettings tfmTavelin::PowerSettings() const { return powerPanel_->Settings(); }

void tfmTavelin::WritePowerSettings(const tPowerSettings &settings) { powerPanel_->SetSettings(settings); }

tSequentialSettings tfmTavelin::SequentialSettings() const { return interimPanel_->Settings(); }

tEffectSettings tfmTavelin::EffectSettings() const { return effectInputs_->Settings(); }

void tfmTavelin::WriteEffectSettings(const tEffectSettings &settings) { effectInputs_->SetSettings(settings); }

tWeightSettings tfmTavelin::WeightSettings() const { return powerPanel_->Weights(); }

void tfmTavelin::WriteWeightSettings(const tWeightSettings &settings) { powerPanel_->SetWeights(settings); }

void tfmTavelin::WriteSequentialSettings(const tSequentialSettings &settings) { interimPanel_->SetSettings(settings); }

void tfmTavelin::OneTrialCaptionChanged(const std::string &caption)
{
    btnOneTrial_->setText(QString::fromStdString(caption));
}

void tfmTavelin::HazardRebuilt(tHazardKind kind) { view(kind).Redraw(scenario_); }

void tfmTavelin::CaptureBasicData()
{
    ::CaptureBasicData(scenario_, *this, *this);
    NoteInputChange();
}

void tfmTavelin::CaptureHazard(tHazardKind kind)
{
    ::CaptureHazard(scenario_, *this, kind, *this);
    NoteInputChange();
}

void tfmTavelin::buildInterimTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    interimPanel_ = new tInterimPanel(tab);
    layout->addWidget(interimPanel_, 1);
    interimPanel_->SetSources([this] { return LogRankPath(); }, [this] { return PowerSettings(); });
    connect(interimPanel_, &tInterimPanel::designClicked, this, [this] { Handle([this] { interimPanel_->RunDesign(); }); });
    connect(interimPanel_, &tInterimPanel::bestInterimClicked, this,
            [this] { Handle([this] { interimPanel_->RunBestInterim(); }); });
}

std::optional<tLogRankPath> tfmTavelin::LogRankPath()
{
    // The last search's sums while they stand for the inputs; otherwise one
    // sweep over every trial length, which Stop ends.
    const std::string key = InputsKey();
    if (searchPath_ && searchPathKey_ == key)
        return searchPath_;
    simulation_.stop = false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    tLogRankPath path = PathOf(tTrialSetup::From(scenario_), [this] {
        QCoreApplication::processEvents();
        return !simulation_.stop;
    });
    QApplication::restoreOverrideCursor();
    if (path.empty() && scenario_.MaximumTrialLength > 0)
        return std::nullopt;
    searchPath_ = path;
    searchPathKey_ = key;
    return path;
}

void tfmTavelin::LoadValues(const tParameterValues &values)
{
    for (const auto &info : Parameters()) {
        if (info.kind == tParamKind::Whole)
            WriteWhole(info.id, values.WholeValue(info.id));
        else
            WriteReal(info.id, values.RealValue(info.id));
    }
    WritePowerSettings(values.PowerSettings());
    WriteSequentialSettings(values.SequentialSettings());
    WriteEffectSettings(values.EffectSettings());
    WriteWeightSettings(values.WeightSettings());
    CaptureBasicData();
}

void tfmTavelin::ShowRunNote()
{
    const std::string note =
        LateEntryNote(scenario_.RandomizedOD, scenario_.RandomizedND, scenario_.RecruitmentPeriod);
    lbRunNote_->setText(QString::fromStdString(note));
    lbRunNote_->setVisible(!note.empty());
}

void tfmTavelin::btnFindBestTrialClick()
{
    ShowRunNote();
    tTrialRunner runner(scenario_, simulation_, *runLog_, [] { QCoreApplication::processEvents(); });
    powerPanel_->BeginSearch(scenario_.MaximumTrialLength);
    runner.SetTrialObserver([this](const tTrialRow &row) { powerPanel_->AddRow(row); });
    runner.SetWeightedTest(powerPanel_->WeightedTest());
    summarised_ = InputsKey();
    try {
        runner.FindBestTrial(ckbxVerbose_->isChecked());
    } catch (...) {
        powerPanel_->EndSearch(std::nullopt);
        throw;
    }
    const auto &rows = powerPanel_->Rows();
    powerPanel_->EndSearch(simulation_.stop ? std::optional<int32_t>(rows.empty() ? 0 : rows.back().length)
                                            : std::nullopt);
    // A whole search leaves the log-rank sums of every length for the
    // interim analyses; lengths after an early end repeat the last.
    if (!simulation_.stop && !rows.empty()) {
        tLogRankPath path;
        for (const tTrialRow &row : rows)
            path.push_back({row.length, row.deaths, row.U, row.V});
        while (static_cast<int32_t>(path.size()) < scenario_.MaximumTrialLength) {
            tPathPoint next = path.back();
            ++next.length;
            path.push_back(next);
        }
        searchPath_ = std::move(path);
        searchPathKey_ = summarised_;
    }
}

std::string tfmTavelin::InputsKey() const
{
    std::string key;
    for (const auto &info : Parameters())
        key += info.kind == tParamKind::Whole ? std::to_string(WholeValue(info.id))
                                              : StringFormat("%.17g", RealValue(info.id));
    const tEffectSettings effect = EffectSettings();
    return key + StringFormat("|%d|%.17g|%.17g|%.17g", effect.delay, effect.earlyRelativeRisk, PowerSettings().alpha,
                              PowerSettings().targetPower);
}

void tfmTavelin::NoteInputChange()
{
    if (powerPanel_ && !summarised_.empty())
        powerPanel_->MarkOutOfDate(InputsKey() != summarised_);
    if (interimPanel_) {
        interimPanel_->SetMaximumLength(scenario_.MaximumTrialLength);
        if (searchPath_ && searchPathKey_ != InputsKey())
            interimPanel_->ScenarioChanged();
    }
}

void tfmTavelin::btnFindSampleSizeClick()
{
    ShowRunNote();
    const tPowerSettings power = powerPanel_->Settings();
    simulation_.stop = false;
    // The search may take seconds: it says so, and the window keeps answering.
    const tBusy busy(*powerPanel_);
    int designs = 0;
    powerPanel_->SetProgress(QStringLiteral("finding the sample size (Esc stops it)"));
    const std::string key = InputsKey();
    const auto solution = SolveSampleSize(
        tTrialSetup::From(scenario_), power.alpha, power.targetPower,
        [&] {
            if (++designs % 16 == 0)
                powerPanel_->SetProgress(
                    QStringLiteral("finding the sample size (Esc stops it): %1 designs looked at").arg(designs));
            QCoreApplication::processEvents();
            return !simulation_.stop;
        },
        powerPanel_->WeightedTest());
    if (!solution) {
        runLog_->AddToLog("sample size search (stopped by user)");
        return;
    }
    summarised_ = key;
    powerPanel_->ShowSampleSize(*solution, scenario_.RecruitmentPeriod);
    // With interim analyses on their tab, the sequential design's arms too.
    const tInterimPlacement placement = interimPanel_->Placement();
    if (!placement.empty()) {
        const auto sequential = SolveSequentialSampleSize(tTrialSetup::From(scenario_), placement, power.alpha,
                                                          power.targetPower, interimPanel_->Spending(), [&] {
                                                              QCoreApplication::processEvents();
                                                              return !simulation_.stop;
                                                          });
        if (!sequential) {
            runLog_->AddToLog("sample size search (stopped by user)");
            return;
        }
        sampleSizeLines_.push_back(SequentialSolveLine(*sequential, interimPanel_->Spending(), power.alpha, power.targetPower));
        runLog_->AddToLog(sampleSizeLines_.back());
    }
    sampleSizeLines_ = {SampleSizeLine(tTest::Gehan, solution->gehan, power.alpha, power.targetPower),
                        SampleSizeLine(tTest::LogRank, solution->logRank, power.alpha, power.targetPower)};
    if (solution->fh)
        sampleSizeLines_.push_back(SampleSizeLine(tTest::FlemingHarrington, *solution->fh, power.alpha, power.targetPower));
    for (const std::string &line : sampleSizeLines_)
        runLog_->AddToLog(line);
}

void tfmTavelin::btnCheckBySimulationClick()
{
    // Random trials on every core; the window answers, Stop ends them.
    const tPowerSettings power = powerPanel_->Settings();
    tSimulationRequest request;
    request.last = powerPanel_->SimulationTrials();
    request.alpha = power.alpha;
    request.weighted = powerPanel_->WeightedTest();
    simulation_.stop = false;
    const tBusy busy(*powerPanel_);
    const auto counts = SimulateTrials(tTrialSetup::From(scenario_), request, UsableCoreCount(), [&](int64_t done) {
        powerPanel_->SetProgress(QStringLiteral("simulating random trials (Esc stops it): %1 of %2")
                                     .arg(done)
                                     .arg(request.last));
        QCoreApplication::processEvents();
        return !simulation_.stop;
    });
    if (!counts) {
        runLog_->AddToLog("check by simulation (stopped by user)");
        return;
    }
    tPowerPanel::tEmpirical empirical;
    empirical.trials = counts->trials;
    empirical.rejections = {counts->gehan.rejections, counts->logRank.rejections, counts->fh.rejections};
    powerPanel_->ShowSimulation(empirical);
}

void tfmTavelin::btnOneTrialClick()
{
    ShowRunNote();
    // A long trial keeps the window answering; Stop or a quit abandons it.
    struct tStopped {};
    simulation_.stop = false;
    tTrialRunner runner(scenario_, simulation_, *runLog_, [this] {
        QCoreApplication::processEvents();
        if (simulation_.stop)
            throw tStopped{};
    });
    try {
        runner.RunOneTrial();
    } catch (const tStopped &) {
        runLog_->AddToLog("one-trial run (stopped by user)");
    }
}

void tfmTavelin::btnStopClick() { simulation_.stop = true; }

void tfmTavelin::menuAboutClick()
{
    fmAbout_->show();
    fmAbout_->raise();
    fmAbout_->activateWindow();
}

void tfmTavelin::FormShow()
{
    // An error skips the remaining steps; the window is shown all the same.
    bool restored = false;
    RunReportingErrors([&] {
        CaptureBasicData();
        pgctlTavelin_->setCurrentIndex(0);
        if (settings::EnsureStartingSets(store_, *this))
            pgctlTavelin_->setCurrentWidget(findChild<QWidget *>(QStringLiteral("tabNotes")));
        settingsMenu_->RebuildSettingsMenu();
        settings::RestoreSettingsSet(store_, settings::kLastSession, *this);
        restored = true;
        CaptureBasicData();
    });
    // A quit asked for while a start-up box was open leaves the stored
    // session as it was: the window never showed these inputs.
    if (!quitRequested_)
        session_.Restored(restored);
}

void tfmTavelin::FormClose() { session_.StoreIfChanged(); }

void tfmTavelin::StoreSessionOnExit()
{
    try {
        session_.StoreIfChanged();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quarvel: %s\n", error.what());
    }
}

void tfmTavelin::EndWithoutWindow()
{
    quitRequested_ = true;
    simulation_.stop = true;
    // Nobody is left to answer a box: errors from here on go to standard error.
    SetQuitting();
    StoreSessionOnExit();
    // Every box, dialog and menu open now ends, so that the loops they run
    // return to the one that ends the program.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            modal = QApplication::activePopupWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    fmAbout_->close();
    QCoreApplication::exit(0);
}

void tfmTavelin::closeEvent(QCloseEvent *event)
{
    // When the inputs cannot be stored the close is abandoned once, so the
    // user learns of it; closing again then goes through.
    bool stored = true;
    RunReportingErrors([&] {
        try {
            FormClose();
        } catch (...) {
            stored = false;
            throw;
        }
    });
    if (!stored && !closeFailedOnce_) {
        closeFailedOnce_ = true;
        event->ignore();
        return;
    }
    // A search in progress ends at its next block instead of running on
    // behind a closed window.
    simulation_.stop = true;
    fmAbout_->close();
    event->accept();
}

void tfmTavelin::PlaceOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double scale = (screen ? screen->logicalDotsPerInch() : 96.0) / kLayoutDpi;
    QSize size(static_cast<int>(kLayoutWidth * scale), static_cast<int>(kLayoutHeight * scale));
    // Room for every tab caption in the user's font.
    size.setWidth(std::max(size.width(), pgctlTavelin_->tabBar()->sizeHint().width() + 24));
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Before the first show the window manager's frame is not known yet:
        // room is kept for a title bar and borders all the same, so that the
        // framed window still fits the screen at any scale or font size.
        QSize frame = frameGeometry().size() - geometry().size();
        if (frame.isEmpty()) {
            const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
            frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
        }
        size = size.boundedTo(available.size() - frame);
        resize(size);
        move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
}
