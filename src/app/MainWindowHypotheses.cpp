// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's second hypothesis: its tab, and both hypotheses
// designed along the graph as the inputs change.
#include "MainWindow.h"

#include "HypothesesPreview.h"
#include "batch/TwoHypothesesDesign.h"
#include "model/StringFormat.h"
#include "sim/UsableCores.h"
#include "ui/RunLog.h"
#include "ui/SecondHypothesisPanel.h"

#include <QVBoxLayout>

// Builds the second-hypothesis tab and keeps both hypotheses' design following the inputs.
// RefreshHypothesesView shows what the design state holds. When that is not current for the
// inputs, it asks the preview worker for them, once per inputs key. The worker's answer stores a
// design or an error in the design state and then refreshes again. Random trials of both
// hypotheses run on the worker thread through StartDesignRun. Each is stamped with the inputs it
// came from.
void tfmTavelin::buildSecondTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    secondPanel_ = new tSecondHypothesisPanel(tab);
    layout->addWidget(secondPanel_, 1);
    connect(secondPanel_, &tSecondHypothesisPanel::settingsChanged, this, [this] { Handle([this] { NoteInputChange(); }); });
    connect(secondPanel_, &tSecondHypothesisPanel::trialsClicked, this, [this] { Handle([this] { btnSecondTrialsClick(); }); });
    hypothesesPreview_ = new tHypothesesPreview(this, [this](const tDesignInputs &inputs, tHypothesesAnswer &&answer) {
        // Clearing the asked key lets the refresh below ask again if the inputs changed while this
        // answer was being made.
        hypothesesAsked_.clear();
            if (answer.design) {
            // The stamp holds the inputs this answer was designed for, not the current ones, so a
            // late answer is shown as out of date.
            design_.twoHypotheses = tStamped<tHypothesesResult>{std::move(*answer.design), {inputs, std::nullopt}};
            hypothesesError_.reset();
        } else if (!answer.error.empty()) {
            hypothesesError_.emplace(InputsKey(inputs, tResultKind::TwoHypotheses), answer.error);
        }
        RefreshHypothesesView();
    });
}

tSecondSettings tfmTavelin::SecondSettings() const { return secondPanel_->Settings(); }

void tfmTavelin::WriteSecondSettings(const tSecondSettings &settings) { secondPanel_->SetSettings(settings); }

tSecondHypothesisPanel &tfmTavelin::secondPanel() const { return *secondPanel_; }

void tfmTavelin::WaitForHypotheses() { hypothesesPreview_->WaitUntilIdle(); }

void tfmTavelin::btnSecondTrialsClick()
{
    // Designs both hypotheses afresh on the worker instead of using the preview's design. It then
    // simulates trials with that design, so the counts and the design come from the same inputs.
    StartDesignRun<tStamped<tHypothesesTrials>>(
        "random trials of two hypotheses",
        [](const tDesignInputs &inputs, tRunController::tContext &context) -> std::optional<tStamped<tHypothesesTrials>> {
            const auto keepGoing = [&] { return context.KeepGoing(); };
            const auto outcome = DesignTwoHypotheses(tBatchOptions{}, inputs.values, keepGoing);
            if (!outcome)
                return std::nullopt;
            // The progress callback returns KeepGoing, so Stop ends the simulation between reports
            // and the run gives nothing.
            const auto counts = SimulateTwoHypotheses(
                outcome->request, outcome->result, inputs.simulationTrials, inputs.seed, UsableCores(),
                [&](int64_t done) {
                    context.Progress(StringFormat("random trials of two hypotheses: %lld of %lld",
                                                  static_cast<long long>(done),
                                                  static_cast<long long>(inputs.simulationTrials)));
                    return context.KeepGoing();
                });
            if (!counts)
                return std::nullopt;
            return tStamped<tHypothesesTrials>{{{outcome->request, outcome->result}, *counts, inputs.seed},
                                                {inputs, std::nullopt}};
        },
        [this](tStamped<tHypothesesTrials> &&trials) {
            const tHypothesesTrials &t = trials.value;
            // The same line the panel shows, built from the same values.
            runLog().AddToLog(TwoHypothesesTrialsLine(t.counts, t.design.result, t.design.request.kind, t.seed));
            design_.twoHypothesesTrials = std::move(trials);
        });
}

void tfmTavelin::RefreshHypothesesView()
{
    const tDesignInputs &inputs = design_.inputs();
    // The trials line is shown before the check for a second hypothesis, so it stays visible, with
    // its current or out-of-date mark, after the kind is cleared.
    if (design_.twoHypothesesTrials) {
        const tHypothesesTrials &t = design_.twoHypothesesTrials->value;
        secondPanel_->ShowTrials(
            QString::fromStdString(TwoHypothesesTrialsLine(t.counts, t.design.result, t.design.request.kind, t.seed)),
            design_.IsCurrent(tResultKind::TwoHypothesesTrials, design_.twoHypothesesTrials->stamp));
    } else {
        secondPanel_->ShowTrials({}, true);
    }
    // An empty kind means no second hypothesis: nothing is requested.
    if (inputs.values.SecondSettings().kind.empty()) {
        secondPanel_->ShowNoDesign(QStringLiteral("no second hypothesis: choose a second end point or a subgroup"));
        return;
    }
    if (!design_.Current(tResultKind::TwoHypotheses, design_.twoHypotheses)) {
        const std::string key = InputsKey(inputs, tResultKind::TwoHypotheses);
        // An error known for exactly these inputs is shown instead of asking again, so a failing
        // design is not requested on every refresh.
        if (hypothesesError_ && hypothesesError_->first == key) {
            secondPanel_->ShowNoDesign(QStringLiteral("no design: ") + QString::fromStdString(hypothesesError_->second));
            return;
        }
        // Asks once per key: refreshes while that request is pending send nothing more.
        if (hypothesesAsked_ != key) {
            hypothesesAsked_ = key;
            hypothesesPreview_->Request(inputs);
        }
    }
    // An older design, even out of date, is shown while the new one is worked out. The waiting
    // text appears only when none exists at all.
    if (!design_.twoHypotheses) {
        secondPanel_->ShowNoDesign(QStringLiteral("designing both hypotheses..."));
        return;
    }
    const tHypothesesResult &shown = design_.twoHypotheses->value;
    std::array<QString, 2> nodes;
    for (size_t h = 0; h < 2; ++h)
        nodes[h] = QString::fromStdString(HypothesisNodeText(shown.result, shown.request, h));
    std::vector<QString> lines;
    for (const std::string &line : TwoHypothesesLines(shown.result, shown.request))
        lines.push_back(QString::fromStdString(line));
    secondPanel_->ShowDesign(nodes, shown.request.graph.pass, lines,
                             design_.IsCurrent(tResultKind::TwoHypotheses, design_.twoHypotheses->stamp));
}
