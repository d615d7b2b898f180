// SPDX-License-Identifier: GPL-3.0-or-later
// The window's runs: each starts on the worker thread with the design's
// inputs of the moment, tells the window what it finds as it goes, and leaves
// its result in the design state stamped with those inputs.

#include "MainWindow.h"

#include "ui/SecondHypothesisPanel.h"

#include "controls/NumericSpinEdit.h"
#include "design/DesignRuns.h"
#include "design/DesignSimulation.h"
#include "model/Error.h"
#include "model/FollowUpLimit.h"
#include "sim/LogSink.h"
#include "sim/LogTexts.h"
#include "sim/PowerMethod.h"
#include "sim/TrialSweep.h"
#include "sim/UsableCores.h"
#include "ui/InvalidInputs.h"
#include "ui/InvalidInputs.h"
#include "ui/ActionTab.h"
#include "ui/InterimPanel.h"
#include "ui/PowerPanel.h"
#include "ui/RunHooks.h"
#include "ui/RunLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <memory>

void tfmTavelin::connectRuns()
{
    tActionTab &tab = *actionTab_;
    connect(tab.findBestTrialButton(), &QPushButton::clicked, this, [this] { Handle([this] { btnFindBestTrialClick(); }); });
    connect(tab.oneTrialButton(), &QPushButton::clicked, this, [this] { Handle([this] { btnOneTrialClick(); }); });
    connect(tab.stopButton(), &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(tab.saveReportButton(), &QPushButton::clicked, this, [this] { Handle([this] { btnSaveReportClick(); }); });
    connect(tab.saveLogButton(), &QPushButton::clicked, this, [this] { Handle([this] { runLog().btnSaveLogClick(this); }); });
    connect(tab.clearLogButton(), &QPushButton::clicked, this, [this] {
        Handle([this] {
            // Disabled while a run goes on: the chart and summary it fills
            // stay of the design's whole results.
            if (runs_->IsRunning())
                return;
            runLog().btnClearLogClick();
            powerPanel().Clear();
            // What the chart and summary showed is gone with them.
            design_.ClearResults();
            RefreshViews();
        });
    });
    connect(&powerPanel(), &tPowerPanel::findSampleSizeClicked, this, [this] { Handle([this] { btnFindSampleSizeClick(); }); });
    connect(&powerPanel(), &tPowerPanel::checkBySimulationClicked, this,
            [this] { Handle([this] { btnCheckBySimulationClick(); }); });
    connect(interimPanel_, &tInterimPanel::designClicked, this, [this] { Handle([this] { btnDesignClick(); }); });
    connect(interimPanel_, &tInterimPanel::bestInterimClicked, this, [this] { Handle([this] { btnBestInterimClick(); }); });

    // One run at a time: while one is active, nothing starts another.
    connect(runs_, &tRunController::runningChanged, this, [this](bool running) {
        for (QWidget *button : {static_cast<QWidget *>(actionTab_->findBestTrialButton()),
                                static_cast<QWidget *>(actionTab_->oneTrialButton()),
                                static_cast<QWidget *>(actionTab_->saveReportButton()),
                                static_cast<QWidget *>(actionTab_->clearLogButton()),
                                static_cast<QWidget *>(powerPanel().sampleSizeButton()),
                                static_cast<QWidget *>(powerPanel().simulationButton())})
            button->setEnabled(!running);
        interimPanel_->SetRunning(running);
        secondPanel().SetRunning(running);
        if (running)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(runs_, &tRunController::progressChanged, this,
            [this](const QString &text) {
                powerPanel().SetProgress(text);
                interimPanel_->SetProgress(text);
                secondPanel().SetProgress(text);
            });
    connect(interimPanel_, &tInterimPanel::stopClicked, this, [this] { btnStopClick(); });
    connect(&secondPanel(), &tSecondHypothesisPanel::stopClicked, this, [this] { btnStopClick(); });
}

bool tfmTavelin::StartRun(std::function<void(tRunController::tContext &)> work,
                          std::function<void(std::exception_ptr)> finished)
{
    // A run of a value other than the one shown is no answer to the window.
    if (runs_->IsRunning())
        return false;
    if (const auto invalid = InvalidInputMessage(inputPages_))
        throw tError(invalid->toStdString());
    return runs_->Start(std::move(work), [this, finished = std::move(finished)](std::exception_ptr error) {
        Handle([&] { finished(error); });
    });
}

const tDesignInputs &tfmTavelin::TakeInputs()
{
    NoteInputChange();
    return design_.inputs();
}

void tfmTavelin::WaitForRun()
{
    runs_->WaitUntilIdle();
    preview_->WaitUntilIdle();
}

void tfmTavelin::btnStopClick() { runs_->Stop(); }

template <typename T>
bool tfmTavelin::StartDesignRun(const char *what,
                                std::function<std::optional<T>(const tDesignInputs &, tRunController::tContext &)> compute,
                                std::function<void(T &&)> store)
{
    if (runs_->IsRunning())
        return false;
    const tDesignInputs inputs = TakeInputs();
    auto result = std::make_shared<std::optional<T>>();
    return StartRun([=](tRunController::tContext &context) { *result = compute(inputs, context); },
                    [=, this, what = std::string(what)](std::exception_ptr error) {
                        if (error)
                            std::rethrow_exception(error);
                        if (*result)
                            store(std::move(**result));
                        else
                            runLog().AddToLog(what + " (stopped by user)");
                        RefreshViews();
                    });
}

void tfmTavelin::NoteInputChange()
{
    if (!runs_ || !interimPanel_)
        return; // still building
    design_.SetInputs(InputsFrom(*this, powerPanel().SimulationTrials()));
    interimPanel_->SetMaximumLength(scenario_.MaximumTrialLength);
    MarkRefusedHazards();
    RefreshViews();
}

void tfmTavelin::MarkRefusedHazards()
{
    // A hazard taking more than a day's subjects is refused by every run; its
    // magnitude inputs say so at once, red, with the reason.
    QString why;
    std::optional<tHazardKind> refused;
    try {
        if (scenario_.HasAllHazards())
            tTrialSetup::From(scenario_);
    } catch (const tHazardRangeError &error) {
        why = QString::fromStdString(error.what());
        refused = error.kind;
    } catch (const std::exception &) {
        // Other faults are a run's to tell.
    }
    const std::pair<tParam, tHazardKind> magnitudes[] = {{tParam::HazardInitialMagnitude, tHazardKind::Primary},
                                                         {tParam::HazardFinalMagnitude, tHazardKind::Primary},
                                                         {tParam::DropInMagnitude, tHazardKind::DropIn},
                                                         {tParam::DropOutMagnitude, tHazardKind::DropOut},
                                                         {tParam::LTFUMagnitude, tHazardKind::LTFU}};
    for (const auto &[id, kind] : magnitudes)
        input(id)->SetProblem(refused == kind && RealValue(id) != 0.0 ? why : QString());
    input(tParam::CensorAfter)->SetProblem(QString::fromStdString(ShortFollowUpNote(*this)));
}

void tfmTavelin::btnFindBestTrialClick()
{
    if (runs_->IsRunning())
        return;
    const tDesignInputs inputs = TakeInputs();
    const bool verbose = actionTab_->verboseCheck()->isChecked();
    auto records = std::make_shared<tSimulationState>(simulation_);
    auto result = std::make_shared<std::optional<tStamped<tSearchResult>>>();
    // The views are taken here: the worker only posts to them.
    tRunLog *view = &runLog();
    tPowerPanel *panel = &powerPanel();
    const bool started = StartRun(
        [=](tRunController::tContext &context) {
            tPostedLog log(context, *view);
            tRunHooks hooks = HooksOf(context);
            hooks.log = &log;
            hooks.row = [&context, panel](const tTrialRow &row) {
                context.Post([panel, row] { panel->AddRow(row); });
            };
            *result = RunSearch(inputs, *records, verbose, hooks);
        },
        [=, this](std::exception_ptr error) {
            searchingWith_.reset();
            simulation_ = *records;
            if (error || !*result) {
                powerPanel().EndSearch(std::nullopt);
                RefreshViews();
                if (error)
                    std::rethrow_exception(error);
                return;
            }
            design_.search = std::move(**result);
            powerPanel().EndSearch(design_.search->stamp.stoppedAt);
            RefreshViews();
        });
    if (started) {
        searchingWith_ = inputs;
        powerPanel().BeginSearch(ScenarioOf(inputs).MaximumTrialLength);
    }
}

void tfmTavelin::btnOneTrialClick()
{
    // The trial's lines go to the log as they come; the best-trial records
    // come back with it.
    tRunLog *view = &runLog();
    auto records = std::make_shared<tSimulationState>(simulation_);
    StartDesignRun<bool>(
        "one-trial run",
        [=](const tDesignInputs &inputs, tRunController::tContext &context) -> std::optional<bool> {
            tPostedLog log(context, *view);
            tRunHooks hooks = HooksOf(context);
            hooks.log = &log;
            const bool finished = RunOneTrial(inputs, *records, hooks);
            return finished ? std::optional(true) : std::nullopt;
        },
        [=, this](bool &&) { simulation_ = *records; });
}

void tfmTavelin::btnFindSampleSizeClick()
{
    if (const int answer = powerPanel().SolveFor(); answer > 0) {
        const tSolveKind kind = answer == 1 ? tSolveKind::Length : answer == 2 ? tSolveKind::Recruitment
                                                                              : tSolveKind::Events;
        StartDesignRun<tStamped<tTimingResult>>(
            "answer in time",
            [kind](const tDesignInputs &inputs, tRunController::tContext &context) {
                return RunTimingSolve(inputs, kind, HooksOf(context));
            },
            [this](tStamped<tTimingResult> &&timing) {
                design_.timing = std::move(timing);
                runLog().AddToLog(design_.timing->value.line);
            });
        return;
    }
    struct tAnswers {
        tStamped<tSampleSizeSolution> fixed;
        std::optional<tStamped<tSequentialSampleSize>> sequential;
    };
    StartDesignRun<tAnswers>(
        "sample size search",
        [](const tDesignInputs &inputs, tRunController::tContext &context) -> std::optional<tAnswers> {
            const tRunHooks hooks = HooksOf(context);
            context.Progress("finding the sample size (Esc stops it)");
            auto fixed = RunSampleSize(inputs, hooks);
            if (!fixed)
                return std::nullopt;
            tAnswers answers{std::move(*fixed), std::nullopt};
            // With interim analyses on their tab, the sequential design's arms too.
            if (inputs.values.SequentialSettings().HasDesign()) {
                answers.sequential = RunSequentialSampleSize(inputs, hooks);
                if (!answers.sequential)
                    return std::nullopt;
            }
            return answers;
        },
        [this](tAnswers &&answers) {
            design_.sampleSize = std::move(answers.fixed);
            design_.sequentialSampleSize = std::move(answers.sequential);
            WriteSampleSizeLines();
        });
}

void tfmTavelin::WriteSampleSizeLines()
{
    const tStamped<tSampleSizeSolution> &answer = *design_.sampleSize;
    const tPowerSettings power = answer.stamp.inputs.values.PowerSettings();
    for (const std::string &line : SampleSizeLines(answer.value, power.targetPower))
        runLog().AddToLog(line);
    if (design_.sequentialSampleSize)
        runLog().AddToLog(SolveLineOf(*design_.sequentialSampleSize));
}

void tfmTavelin::btnCheckBySimulationClick()
{
    StartDesignRun<tStamped<tSimulationResult>>(
        "check by simulation",
        [](const tDesignInputs &inputs, tRunController::tContext &context) {
            return RunSimulation(inputs, UsableCores(), HooksOf(context));
        },
        [this](tStamped<tSimulationResult> &&result) {
            // Trials of the sequential design: each analysis's stops beside
            // the design's chances.
            if (const auto &design = result.value.design)
                for (const std::string &line : SequentialSimulationLines(*design, result.value.counts))
                    runLog().AddToLog(line);
            design_.simulation = std::move(result);
        });
}

void tfmTavelin::btnDesignClick()
{
    const std::optional<tLogRankPath> held = design_.CurrentPath(), heldNull = design_.CurrentNullPath();
    StartDesignRun<tStamped<tInterimResult>>(
        "interim design",
        [=](const tDesignInputs &inputs, tRunController::tContext &context) {
            return RunInterimDesign(inputs, held, HooksOf(context), heldNull);
        },
        [this](tStamped<tInterimResult> &&design) { design_.interim = std::move(design); });
}

void tfmTavelin::btnBestInterimClick()
{
    const std::optional<tLogRankPath> held = design_.CurrentPath();
    StartDesignRun<tBestInterimRun>(
        "best interim day",
        [=](const tDesignInputs &inputs, tRunController::tContext &context) {
            return RunBestInterim(inputs, held, HooksOf(context));
        },
        [this](tBestInterimRun &&best) {
            design_.bestInterim = best.best;
            const tBestInterim &found = best.best.value;
            const double target = best.best.stamp.inputs.values.PowerSettings().targetPower;
            if (!best.design) {
                runLog().AddToLog(BestInterimLine(found, target));
                interimPanel_->SetProgress(QString::fromStdString(BestInterimLine(found, target)));
                return;
            }
            design_.interim = std::move(*best.design);
            // The day found becomes the interim shown, and the design is of it.
            interimPanel_->SetSingleInterimDay(found.length);
        });
}

void tfmTavelin::ShowSearch(const tStamped<tSearchResult> &search)
{
    powerPanel().BeginSearch(search.value.maximumLength);
    for (const tTrialRow &row : search.value.rows)
        powerPanel().AddRow(row);
    powerPanel().EndSearch(search.stamp.stoppedAt);
}

void tfmTavelin::RefreshViews()
{
    tPowerPanel &panel = powerPanel();
    const std::optional<tDesignInputs> rowsOf =
        searchingWith_ ? searchingWith_ : design_.search ? std::optional(design_.search->stamp.inputs) : std::nullopt;
    panel.MarkOutOfDate(rowsOf && InputsKey(*rowsOf, tResultKind::Search) != InputsKey(design_.inputs(), tResultKind::Search));

    if (design_.sampleSize) {
        const tStamp &stamp = design_.sampleSize->stamp;
        tPowerPanel::tSampleSizeShown shown;
        shown.solution = design_.sampleSize->value;
        shown.recruitmentPeriod = stamp.inputs.values.WholeValue(tParam::RecruitmentPeriod);
        shown.settings = stamp.inputs.values.PowerSettings();
        const tWeightSettings weights = stamp.inputs.values.WeightSettings();
        if (weights.on)
            shown.weighted = tWeightedTest{weights.rho, weights.gamma};
        shown.current = design_.IsCurrent(tResultKind::SampleSize, stamp);
        // The sequential answer is marked on its own, and goes with its
        // design when the inputs no longer hold one.
        if (design_.sequentialSampleSize && design_.inputs().values.SequentialSettings().HasDesign()) {
            const auto &sequential = *design_.sequentialSampleSize;
            shown.sequentialLine = QString::fromStdString(SolveLineOf(sequential));
            shown.sequentialCurrent = design_.IsCurrent(tResultKind::SequentialSampleSize, sequential.stamp);
        }
        panel.ShowSampleSize(shown);
    } else {
        panel.ShowSampleSize(std::nullopt);
    }

    if (design_.timing) {
        const bool current = design_.IsCurrent(tResultKind::Timing, design_.timing->stamp);
        panel.ShowTiming((current ? QString() : QStringLiteral("(out of date: the inputs have changed) ")) +
                         QString::fromStdString(design_.timing->value.line));
    } else {
        panel.ShowTiming({});
    }

    // Random trials count only for the inputs they were drawn with.
    if (const tSimulationResult *simulation = design_.Current(tResultKind::Simulation, design_.simulation)) {
        const tSimulationCounts *counts = &simulation->counts;
        tPowerPanel::tEmpirical empirical;
        empirical.trials = counts->trials;
        empirical.rejections = {counts->gehan.rejections, counts->logRank.rejections, counts->fh.rejections};
        const tParameterValues &drawn = design_.simulation->stamp.inputs.values;
        empirical.od = drawn.WholeValue(tParam::RandomizedOD);
        empirical.nd = drawn.WholeValue(tParam::RandomizedND);
        empirical.length = drawn.WholeValue(tParam::MaximumTrialLength);
        panel.ShowSimulation(empirical);
    } else {
        panel.ShowSimulation(std::nullopt);
    }
    RefreshInterimView();
    RefreshHypothesesView();
}

void tfmTavelin::RefreshInterimView()
{
    const tDesignInputs &inputs = design_.inputs();
    const bool hasInterims = inputs.values.SequentialSettings().HasDesign();
    // The design follows its own inputs when the sums of the scenario, with
    // effect and without, are at hand: computed off this thread, shown out of
    // date until it comes.
    if (hasInterims && !runs_->IsRunning() && !design_.Current(tResultKind::InterimDesign, design_.interim)) {
        const std::string key = InputsKey(inputs, tResultKind::InterimDesign);
        if (previewError_ && previewError_->first == key) {
            interimPanel_->ShowNoDesign(QStringLiteral("no design: ") + QString::fromStdString(previewError_->second));
            return;
        }
        const std::optional<tLogRankPath> path = design_.CurrentPath(), nullPath = design_.CurrentNullPath();
        if (path && nullPath && previewAsked_ != key) {
            previewAsked_ = key;
            preview_->Request(inputs, *path, *nullPath);
        }
    }
    if (!design_.interim) {
        interimPanel_->ShowNoDesign(QStringLiteral("no design yet"));
        return;
    }
    const bool current = design_.IsCurrent(tResultKind::InterimDesign, design_.interim->stamp);
    QString best;
    const tSequentialSettings sequential = inputs.values.SequentialSettings();
    const tBestInterim *found = design_.Current(tResultKind::BestInterim, design_.bestInterim);
    if (found && current && !sequential.byEvents && sequential.interims.size() == 1 &&
        sequential.interims.front() == static_cast<double>(found->length))
        best = QString::fromStdString(BestInterimLine(*found, inputs.values.PowerSettings().targetPower)) +
               QStringLiteral(" (the interim is now placed by its day)");
    interimPanel_->ShowDesign(design_.interim->value.path, design_.interim->value.design, current, best);
}

// The second hypothesis's tab starts its random trials from its own file.
template bool tfmTavelin::StartDesignRun<tStamped<tHypothesesTrials>>(
    const char *what,
    std::function<std::optional<tStamped<tHypothesesTrials>>(const tDesignInputs &, tRunController::tContext &)>
        compute,
    std::function<void(tStamped<tHypothesesTrials> &&)> store);
