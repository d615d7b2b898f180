// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/DesignState.h"
#include "model/ParameterValues.h"
#include "model/Scenario.h"
#include "settings/SessionKeeper.h"
#include "settings/SettingsStore.h"
#include "sim/BestTrialSearch.h"
#include "ui/DesignPreview.h"
#include "ui/RunController.h"

#include <QMainWindow>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QTabWidget;
class tActionTab;
class tEffectInputs;
class tHazardView;
class tInterimPanel;
class tNumericSpinEdit;
class tPowerPanel;
class tRunLog;
class tScenarioTabs;
class tSecondHypothesisPanel;
class tHypothesesPreview;
class tSettingsMenu;
class tfmAbout;

// The main window: the scenario inputs and hazard views on five tabs, the run
// controls and log on "action", the interim analyses, the help text on
// "notes". The design (every input as one value, every result stamped with
// the inputs it came from) lives in one design state; the tabs show it. Runs
// go to a worker thread, one at a time.
class tfmTavelin : public QMainWindow, private tParameterSink, private tCaptureListener {
    Q_OBJECT
public:
    // The settings store lives at `storePath`, the user's own by default.
    explicit tfmTavelin(const std::string &storePath = tSettingsStore::DefaultPath(), QWidget *parent = nullptr);
    ~tfmTavelin() override;

    // The start: the first sets, the settings menu and the last session from
    // the store. `endRequested`, asked between its steps and before each read
    // of the store, ends it early (quitRequested() then says so), nothing
    // written and the session left as stored.
    void FormShow(const std::function<bool()> &endRequested = {});
    void FormClose();

    // Ends the program as a close does, for a signal, at any moment: open
    // boxes close, a run stops, and what the window has shown is stored as
    // the last session (a failure is reported on standard error, since no box
    // can be answered now). Before the start's restore has run the stored
    // session is left as it is. Before the event loop runs, quitRequested()
    // tells the caller not to start it.
    void EndWithoutWindow();
    bool quitRequested() const { return quitRequested_; }
    // For an exit from inside Qt (a lost display): stores as above.
    void StoreSessionOnExit();

    void CaptureBasicData();
    void CaptureHazard(tHazardKind kind);

    // Takes the inputs as they stand into the design and shows each result
    // as current or out of date.
    void NoteInputChange();

    // The run buttons. Each starts a run on the worker thread and returns;
    // while one is active the buttons are disabled and these do nothing.
    void btnFindBestTrialClick();
    void btnOneTrialClick();
    void btnStopClick();
    void btnFindSampleSizeClick();
    void btnCheckBySimulationClick();
    void btnDesignClick();
    void btnBestInterimClick();
    void btnSaveReportClick();
    // The design report of these inputs, written to a PDF or HTML file by its
    // suffix once what it needs and the design lacks (a search, the sample
    // size, with interims the sequential design) has run to its end. A
    // stopped run writes nothing.
    void SaveReport(const QString &path);
    // Values from elsewhere, written into the inputs as a stored set is
    // restored, then captured.
    void LoadValues(const tParameterValues &values);
    void menuAboutClick();
    // Handles events until the run in progress has ended (for tests).
    void WaitForRun();

    tNumericSpinEdit *input(tParam id) const;
    const tScenario &scenario() const { return scenario_; }
    const tSimulationState &simulation() const { return simulation_; }
    const tDesignState &design() const { return design_; }
    tRunController &runs() const { return *runs_; }
    tRunLog &runLog() const;
    tHazardView &view(tHazardKind kind) const;
    QTabWidget *tabs() const { return pgctlTavelin_; }
    tSettingsStore &store() { return store_; }
    tSettingsMenu &settingsMenu() const { return *settingsMenu_; }
    QMenu *menuSettings() const { return menuSettings_; }
    tfmAbout *about() const { return fmAbout_; }
    tPowerPanel &powerPanel() const;
    tInterimPanel &interimPanel() const { return *interimPanel_; }
    tSecondHypothesisPanel &secondPanel() const;
    // Waits until both hypotheses follow the inputs (for tests and a report).
    void WaitForHypotheses();
    tEffectInputs &effectInputs() const;

    // The window sized from its layout at 120 pixels per inch to the screen,
    // kept within the screen's available area, centred.
    void PlaceOnScreen();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int32_t WholeValue(tParam id) const override;
    double RealValue(tParam id) const override;
    void WriteWhole(tParam id, int32_t value) override;
    void WriteReal(tParam id, double value) override;
    tPowerSettings PowerSettings() const override;
    void WritePowerSettings(const tPowerSettings &settings) override;
    tSequentialSettings SequentialSettings() const override;
    tEffectSettings EffectSettings() const override;
    tRecruitmentPace RecruitmentPace() const override;
    void WriteRecruitmentPace(const tRecruitmentPace &pace) override;
    tPlainRisks PlainRisks() const override;
    void WritePlainRisks(const tPlainRisks &risks) override;
    tIdleInputs IdleInputs() const override;
    void WriteIdleInputs(const tIdleInputs &idle) override;
    void WriteEffectSettings(const tEffectSettings &settings) override;
    tWeightSettings WeightSettings() const override;
    void WriteWeightSettings(const tWeightSettings &settings) override;
    tSecondSettings SecondSettings() const override;
    void WriteSecondSettings(const tSecondSettings &settings) override;
    void WriteSequentialSettings(const tSequentialSettings &settings) override;
    void RethrowPendingError();
    void OneTrialCaptionChanged(const std::string &caption) override;
    void HazardRebuilt(tHazardKind kind) override;

    // Every handler runs through here: its error ends it and is shown. An
    // error raised by a change notification while the program itself writes
    // an input is handed back to that writer instead, which it ends.
    void Handle(const std::function<void()> &handler);

    void connectInputs();
    void connectRuns();
    void buildNotesTab(QWidget *tab);
    void buildSecondTab(QWidget *tab);
    void buildMenu();
    // Starts `work` on the worker thread; `finished` runs on this thread with
    // the run's error, which it rethrows to have it shown.
    bool StartRun(std::function<void(tRunController::tContext &)> work,
                  std::function<void(std::exception_ptr)> finished);
    // A run declared by what it computes on the worker from the inputs of
    // now, and where its result goes on this thread. A run that gives
    // nothing was stopped: the log says "WHAT (stopped by user)". Every run
    // but the search's goes through here, so each stops and tells alike.
    template <typename T>
    bool StartDesignRun(const char *what,
                        std::function<std::optional<T>(const tDesignInputs &, tRunController::tContext &)> compute,
                        std::function<void(T &&)> store);
    // The inputs as they stand now, a value typed and left included.
    const tDesignInputs &TakeInputs();
    // Each result shown as the design holds it: current, or marked out of date.
    void RefreshViews();
    void RefreshInterimView();
    // Both hypotheses along the graph, designed off this thread as their
    // inputs change.
    void RefreshHypothesesView();
    void btnSecondTrialsClick();
    // The rows of a search the panel did not see arrive (a report's).
    void ShowSearch(const tStamped<tSearchResult> &search);
    void WriteSampleSizeLines();
    // Marks the magnitude inputs of a hazard that takes more than a day's subjects.
    void MarkRefusedHazards();

    tSettingsStore store_;
    tScenario scenario_;
    tSimulationState simulation_;
    tDesignState design_;
    // The inputs of a search that is running: its rows are in the chart
    // before the design holds them.
    std::optional<tDesignInputs> searchingWith_;
    QTabWidget *pgctlTavelin_ = nullptr;
    tScenarioTabs *scenarioTabs_ = nullptr;
    tActionTab *actionTab_ = nullptr;
    tInterimPanel *interimPanel_ = nullptr;
    tRunController *runs_ = nullptr;
    // The sequential design followed while its inputs are typed, and what
    // was last asked of it or answered with an error (by the inputs' key).
    tDesignPreview *preview_ = nullptr;
    std::string previewAsked_;
    std::optional<std::pair<std::string, std::string>> previewError_;
    QMenu *menuSettings_ = nullptr;
    tSettingsMenu *settingsMenu_ = nullptr;
    tfmAbout *fmAbout_ = nullptr;
    tSecondHypothesisPanel *secondPanel_ = nullptr;
    tHypothesesPreview *hypothesesPreview_ = nullptr;
    std::string hypothesesAsked_;
    std::optional<std::pair<std::string, std::string>> hypothesesError_;
    bool closeFailedOnce_ = false;
    tSessionKeeper session_;
    bool quitRequested_ = false;
    int programWrites_ = 0;
    // The pages whose inputs a run reads: a run refuses one showing no value.
    std::vector<const QWidget *> inputPages_;
    std::exception_ptr pendingError_;
};
