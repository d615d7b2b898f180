// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ErrorReport.h"
#include "HypothesesPreview.h"
#include "NotesText.h"
#include "controls/NumericSpinEdit.h"
#include "settings/SettingsSets.h"
#include "ui/AboutWindow.h"
#include "ui/ActionTab.h"
#include "ui/EffectInputs.h"
#include "ui/AccessibleNames.h"
#include "ui/PaceInput.h"
#include "ui/PlainRiskInputs.h"
#include "ui/HazardView.h"
#include "ui/LayoutMetrics.h"
#include "ui/InterimPanel.h"
#include "ui/Pictures.h"
#include "ui/PowerPanel.h"
#include "ui/RunLog.h"
#include "ui/ScenarioTabs.h"
#include "ui/SecondHypothesisPanel.h"
#include "ui/SettingsMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

using layout::kInputWidth;
using layout::kLayoutDpi;
constexpr int kLayoutWidth = 1048;
constexpr int kLayoutHeight = 1403;
// Below this the tabs would scroll more than they show.
constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 360;
// The notes keep lines of at least this many characters; below, the tab scrolls.
constexpr int kMinimumNotesColumns = 36;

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
                {"tabSecond", "second hypothesis"},
                {"tabNotes", "notes"}};
    constexpr int kTabs = static_cast<int>(std::size(tabs));
    QWidget *pages[kTabs];
    for (int i = 0; i < kTabs; ++i) {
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
    scenarioTabs_ = new tScenarioTabs({pages[0], pages[1], pages[2], pages[3], pages[4]}, this);
    actionTab_ = new tActionTab(pages[5], this);
    auto *interimLayout = new QVBoxLayout(pages[6]);
    interimPanel_ = new tInterimPanel(pages[6]);
    interimLayout->addWidget(interimPanel_, 1);
    buildSecondTab(pages[7]);
    buildNotesTab(pages[8]);
    // Every page but the notes holds inputs a run reads.
    inputPages_.assign(pages, pages + 8);
    buildMenu();
    runs_ = new tRunController(this);
    preview_ = new tDesignPreview(this, [this](const tDesignInputs &inputs, tDesignPreview::tAnswer &&answer) {
        previewAsked_.clear();
        if (answer.design) {
            design_.interim = std::move(answer.design);
            previewError_.reset();
        } else {
            // The design of other inputs stays, out of date: its sums serve
            // the next change.
            previewError_.emplace(InputsKey(inputs, tResultKind::InterimDesign), answer.error);
        }
        RefreshInterimView();
    });
    NameInputsForAssistiveTechnology(*pgctlTavelin_);
    connectInputs();
    connectRuns();
}

tfmTavelin::~tfmTavelin()
{
    // The worker reads nothing of the window and only posts to its views,
    // but its run must end before they go; so must the design preview's.
    runs_->Abandon();
    delete preview_;
    delete hypothesesPreview_;
}

tNumericSpinEdit *tfmTavelin::input(tParam id) const { return scenarioTabs_->input(id); }
tHazardView &tfmTavelin::view(tHazardKind kind) const { return scenarioTabs_->view(kind); }
tEffectInputs &tfmTavelin::effectInputs() const { return scenarioTabs_->effectInputs(); }
tPowerPanel &tfmTavelin::powerPanel() const { return actionTab_->powerPanel(); }
tRunLog &tfmTavelin::runLog() const { return actionTab_->runLog(); }

void tfmTavelin::connectInputs()
{
    // The inputs notify changes only once the window is built.
    for (const auto &info : Parameters())
        input(info.id)->finishLoading();
    for (const auto &info : Parameters()) {
        tNumericSpinEdit *spin = input(info.id);
        if (info.rebuilds) {
            const tHazardKind kind = *info.rebuilds;
            connect(spin, &tNumericSpinEdit::OnChange, this, [this, kind] { Handle([=, this] { CaptureHazard(kind); }); });
        } else {
            connect(spin, &tNumericSpinEdit::OnExit, this, [this] { Handle([this] { CaptureBasicData(); }); });
        }
    }
    connect(&effectInputs(), &tEffectInputs::left, this, [this] { Handle([this] { CaptureBasicData(); }); });
    connect(&scenarioTabs_->paceInput(), &tPaceInput::left, this, [this] { Handle([this] { CaptureBasicData(); }); });
    for (const tHazardKind kind : {tHazardKind::Primary, tHazardKind::LTFU}) {
        tPlainRiskInputs &plain = kind == tHazardKind::Primary ? scenarioTabs_->plainEvent() : scenarioTabs_->plainLoss();
        connect(&plain, &tPlainRiskInputs::changed, this, [this, kind, &plain] {
            Handle([this, kind, &plain] {
                scenarioTabs_->ShowPlainGiven(kind, plain.Risk().Given());
                CaptureHazard(kind);
            });
        });
    }
    connect(&powerPanel(), &tPowerPanel::settingsChanged, this, [this] {
        Handle([this] {
            const tPowerSettings power = powerPanel().Settings();
            interimPanel_->ShowRule(power.sided, power.margin);
            NoteInputChange();
        });
    });
    // One test, shown in two places: the interim tab's sides and margin are
    // the power settings'.
    connect(interimPanel_, &tInterimPanel::ruleEdited, this, [this] {
        Handle([this] {
            tPowerSettings power = powerPanel().Settings();
            power.sided = interimPanel_->Sided();
            power.margin = interimPanel_->Margin();
            powerPanel().SetSettings(power);
        });
    });
    connect(interimPanel_, &tInterimPanel::settingsChanged, this, [this] { Handle([this] { NoteInputChange(); }); });
}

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

void tfmTavelin::buildNotesTab(QWidget *tab)
{
    auto *layout = new QHBoxLayout(tab);
    auto *memoNotes = new QPlainTextEdit(NotesText(store_.path()), tab);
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
    menuSettings_ = menuBar()->addMenu(QStringLiteral("&settings"));
    menuSettings_->setObjectName(QStringLiteral("menuSettings"));
    auto handle = [this](const std::function<void()> &handler) { Handle(handler); };
    settingsMenu_ = new tSettingsMenu(menuSettings_, store_, *this, [this] { CaptureBasicData(); }, handle, this);
    QAction *menuAbout = menuBar()->addAction(QStringLiteral("&about"));
    menuAbout->setObjectName(QStringLiteral("menuAbout"));
    fmAbout_ = new tfmAbout(this, handle);
    fmAbout_->hide();
    connect(menuAbout, &QAction::triggered, this, [this] { Handle([this] { menuAboutClick(); }); });
    // F10 opens the menu bar, as in most desktops, for those who use no mouse.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(menuSettings_->menuAction()); });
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

tPowerSettings tfmTavelin::PowerSettings() const { return powerPanel().Settings(); }
void tfmTavelin::WritePowerSettings(const tPowerSettings &settings) { powerPanel().SetSettings(settings); }
tSequentialSettings tfmTavelin::SequentialSettings() const { return interimPanel_->Settings(); }
void tfmTavelin::WriteSequentialSettings(const tSequentialSettings &settings) { interimPanel_->SetSettings(settings); }
tEffectSettings tfmTavelin::EffectSettings() const { return effectInputs().Settings(); }
tRecruitmentPace tfmTavelin::RecruitmentPace() const { return scenarioTabs_->paceInput().Pace(); }
void tfmTavelin::WriteRecruitmentPace(const tRecruitmentPace &pace) { scenarioTabs_->paceInput().SetPace(pace); }
tPlainRisks tfmTavelin::PlainRisks() const
{
    return {scenarioTabs_->plainEvent().Risk(), scenarioTabs_->plainLoss().Risk()};
}
void tfmTavelin::WritePlainRisks(const tPlainRisks &risks)
{
    scenarioTabs_->plainEvent().SetRisk(risks.event);
    scenarioTabs_->plainLoss().SetRisk(risks.loss);
    scenarioTabs_->ShowPlainGiven(tHazardKind::Primary, risks.event.Given());
    scenarioTabs_->ShowPlainGiven(tHazardKind::LTFU, risks.loss.Given());
}
tIdleInputs tfmTavelin::IdleInputs() const { return interimPanel_->Idle(); }
void tfmTavelin::WriteIdleInputs(const tIdleInputs &idle)
{
    interimPanel_->SetIdle(idle);
    powerPanel().ShowIdleMargin(idle.margin);
}
void tfmTavelin::WriteEffectSettings(const tEffectSettings &settings) { effectInputs().SetSettings(settings); }
tWeightSettings tfmTavelin::WeightSettings() const { return powerPanel().Weights(); }
void tfmTavelin::WriteWeightSettings(const tWeightSettings &settings) { powerPanel().SetWeights(settings); }

void tfmTavelin::OneTrialCaptionChanged(const std::string &caption)
{
    actionTab_->oneTrialButton()->setText(QString::fromStdString(caption));
}

void tfmTavelin::HazardRebuilt(tHazardKind kind) { view(kind).Redraw(scenario_); }

// The design takes the inputs also when a view could not show them: a run
// of them then says why itself.
void tfmTavelin::CaptureBasicData()
{
    try {
        ::CaptureBasicData(scenario_, *this, *this);
    } catch (...) {
        NoteInputChange();
        throw;
    }
    NoteInputChange();
}

void tfmTavelin::CaptureHazard(tHazardKind kind)
{
    try {
        ::CaptureHazard(scenario_, *this, kind, *this);
    } catch (...) {
        NoteInputChange();
        throw;
    }
    NoteInputChange();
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
    WriteRecruitmentPace(values.RecruitmentPace());
    WritePlainRisks(values.PlainRisks());
    WriteWeightSettings(values.WeightSettings());
    WriteIdleInputs(values.IdleInputs());
    WriteSecondSettings(values.SecondSettings());
    CaptureBasicData();
}

void tfmTavelin::menuAboutClick()
{
    fmAbout_->show();
    fmAbout_->raise();
    fmAbout_->activateWindow();
}

void tfmTavelin::FormShow(const std::function<bool()> &endRequested)
{
    // A request to end is met before a read of the store, or in a write
    // before its new file replaces the old one (the new one is then
    // removed): the store stays as it was or is written whole.
    struct tEnded {};
    const auto check = [&] {
        if (endRequested && endRequested())
            throw tEnded{};
    };
    if (endRequested)
        store_.SetStepHook([&](const char *step) {
            const std::string_view reached(step);
            if (reached == "read" || reached == "temporary-created" || reached == "temporary-written")
                check();
        });
    // An error skips the remaining steps; the window is shown all the same.
    bool restored = false;
    RunReportingErrors([&] {
        try {
            check();
            CaptureBasicData();
            pgctlTavelin_->setCurrentIndex(0);
            if (settings::EnsureStartingSets(store_, *this))
                pgctlTavelin_->setCurrentWidget(findChild<QWidget *>(QStringLiteral("tabNotes")));
            check();
            settingsMenu_->RebuildSettingsMenu();
            check();
            settings::RestoreSettingsSet(store_, settings::kLastSession, *this);
            restored = true;
            CaptureBasicData();
        } catch (const tEnded &) {
            quitRequested_ = true;
        }
    });
    if (endRequested)
        store_.SetStepHook(nullptr);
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
    runs_->Stop();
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
    // A run in progress ends at its next check instead of running on behind
    // a closed window.
    runs_->Stop();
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
