// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QWidget;
class tPowerPanel;
class tRunLog;

// The "action" tab: the log's buttons, "save report", the run buttons with
// their keys, the run log with a note under it, and the power panel below.
// Each key acts as a click on its button.
class tActionTab : public QObject {
    Q_OBJECT
public:
    // The keys are the window's: they work on every tab.
    tActionTab(QWidget *tab, QWidget *window);

    QPushButton *clearLogButton() const { return btnClearLog_; }
    QPushButton *saveLogButton() const { return btnSaveLog_; }
    QPushButton *saveReportButton() const { return btnSaveReport_; }
    QPushButton *findBestTrialButton() const { return btnFindBestTrial_; }
    QPushButton *oneTrialButton() const { return btnOneTrial_; }
    QPushButton *stopButton() const { return btnStop_; }
    QCheckBox *verboseCheck() const { return ckbxVerbose_; }
    QListView *logView() const { return lbxLog_; }
    tPowerPanel &powerPanel() const { return *powerPanel_; }
    tRunLog &runLog() const { return *runLog_; }

private:
    QPushButton *btnClearLog_ = nullptr;
    QPushButton *btnSaveLog_ = nullptr;
    QPushButton *btnSaveReport_ = nullptr;
    QPushButton *btnFindBestTrial_ = nullptr;
    QPushButton *btnOneTrial_ = nullptr;
    QPushButton *btnStop_ = nullptr;
    QCheckBox *ckbxVerbose_ = nullptr;
    QListView *lbxLog_ = nullptr;
    tPowerPanel *powerPanel_ = nullptr;
    tRunLog *runLog_ = nullptr;
};
