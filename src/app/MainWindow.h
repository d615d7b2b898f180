// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/ParameterValues.h"
#include "model/Scenario.h"
#include "settings/SessionKeeper.h"
#include "settings/SettingsStore.h"
#include "sim/BestTrialSearch.h"
#include "sim/SequentialDesign.h"

#include <QMainWindow>

#include <array>
#include <exception>
#include <memory>

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class tHazardView;
class tNumericSpinEdit;
class tPowerPanel;
class tInterimPanel;
class tEffectInputs;
class tRunLog;
class tSettingsMenu;
class tfmAbout;

// The main window: the scenario inputs and hazard views on five tabs, the run
// controls and log on "action", the help text on "notes".
class tfmTavelin : public QMainWindow, private tParameterSink, private tCaptureListener {
    Q_OBJECT
public:
    // The settings store lives at `storePath`, the user's own by default.
    explicit tfmTavelin(const std::string &storePath = tSettingsStore::DefaultPath(), QWidget *parent = nullptr);
    ~tfmTavelin() override;

    void FormShow();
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

    void ShowRunNote();
    // The inputs as one text, to tell whether they changed since a result.
    std::string InputsKey() const;
    void NoteInputChange();
    void btnFindBestTrialClick();
    void btnOneTrialClick();
    void btnStopClick();
    void btnFindSampleSizeClick();
    void btnCheckBySimulationClick();
    void btnSaveReportClick();
    // The design report of what the window shows (a search runs if none has),
    // written to a PDF or HTML file by its suffix.
    void SaveReport(const QString &path);
    // Values from elsewhere (the command line of a headless report), written
    // into the inputs as a stored set is restored, then captured.
    void LoadValues(const tParameterValues &values);
    void menuAboutClick();

    tNumericSpinEdit *input(tParam id) const { return spins_[static_cast<size_t>(id)]; }
    const tScenario &scenario() const { return scenario_; }
    const tSimulationState &simulation() const { return simulation_; }
    tRunLog &runLog() const { return *runLog_; }
    tHazardView &view(tHazardKind kind) const { return *views_[static_cast<size_t>(kind)]; }
    QTabWidget *tabs() const { return pgctlTavelin_; }
    tSettingsStore &store() { return store_; }
    tSettingsMenu &settingsMenu() const { return *settingsMenu_; }
    QMenu *menuSettings() const { return menuSettings_; }
    tfmAbout *about() const { return fmAbout_; }
    tPowerPanel &powerPanel() const { return *powerPanel_; }
    tInterimPanel &interimPanel() const { return *interimPanel_; }
    tEffectInputs &effectInputs() const { return *effectInputs_; }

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
    void WriteEffectSettings(const tEffectSettings &settings) override;
    tWeightSettings WeightSettings() const override;
    void WriteWeightSettings(const tWeightSettings &settings) override;
    void WriteSequentialSettings(const tSequentialSettings &settings) override;
    void RethrowPendingError();
    void OneTrialCaptionChanged(const std::string &caption) override;
    void HazardRebuilt(tHazardKind kind) override;

    // Every handler runs through here: its error ends it and is shown. An
    // error raised by a change notification while the program itself writes
    // an input is handed back to that writer instead, which it ends.
    void Handle(const std::function<void()> &handler);

    void buildBasicsTab(QWidget *tab);
    void buildHazardTab(QWidget *tab);
    void buildRisingHazardTab(QWidget *tab, tHazardKind kind, bool inputsFirst);
    void buildActionTab(QWidget *tab);
    void buildInterimTab(QWidget *tab);
    struct tDesignReport BuildReport();
    void buildNotesTab(QWidget *tab);
    // The log-rank sums of every trial length for the interim analyses.
    std::optional<tLogRankPath> LogRankPath();
    void buildMenu();
    tNumericSpinEdit *createInput(tParam id, QWidget *parent);
    QWidget *inputColumn(QWidget *parent, std::initializer_list<tParam> ids);

    tSettingsStore store_;
    tScenario scenario_;
    tSimulationState simulation_;
    std::array<tNumericSpinEdit *, kParamCount> spins_{};
    std::array<std::unique_ptr<tHazardView>, 4> views_;
    QTabWidget *pgctlTavelin_ = nullptr;
    QLabel *lbHazardConsequence_ = nullptr;
    QPushButton *btnOneTrial_ = nullptr;
    QCheckBox *ckbxVerbose_ = nullptr;
    QListView *lbxLog_ = nullptr;
    QLabel *lbRunNote_ = nullptr;
    tRunLog *runLog_ = nullptr;
    tPowerPanel *powerPanel_ = nullptr;
    tInterimPanel *interimPanel_ = nullptr;
    tEffectInputs *effectInputs_ = nullptr;
    std::optional<tLogRankPath> searchPath_;
    std::string searchPathKey_;
    QMenu *menuSettings_ = nullptr;
    tSettingsMenu *settingsMenu_ = nullptr;
    tfmAbout *fmAbout_ = nullptr;
    bool closeFailedOnce_ = false;
    tSessionKeeper session_;
    bool quitRequested_ = false;
    std::string summarised_; // InputsKey() of what the power summary tells of
    std::vector<std::string> sampleSizeLines_; // the last sample size found, for the report
    int programWrites_ = 0;
    std::exception_ptr pendingError_;
};
