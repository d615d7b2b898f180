// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/SecondHypothesisSettings.h"

#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class tCheckedLineEdit;
class tHypothesisGraph;

// The "second hypothesis" tab: a second end point or a subgroup beside the
// design's own hypothesis, its own inputs as texts (written as the runner
// takes H2.NAME=VALUE), the graph's split and passing, and what the design
// gives: the graph with both levels and powers, and the lines of bounds,
// powers and the rule. The texts are kept as typed; a run reads them.
class tSecondHypothesisPanel : public QWidget {
    Q_OBJECT
public:
    explicit tSecondHypothesisPanel(QWidget *parent = nullptr);

    tSecondSettings Settings() const;
    void SetSettings(const tSecondSettings &settings);

    // The graph's nodes and shares and the design's lines; not current,
    // marked out of date.
    void ShowDesign(const std::array<QString, 2> &nodes, const std::array<double, 2> &pass,
                    const std::vector<QString> &lines, bool current);
    // Nothing to show, and why ("no second hypothesis", an input's fault).
    void ShowNoDesign(const QString &why);
    // The random trials' line; empty: none. Not current, marked out of date.
    void ShowTrials(const QString &line, bool current);
    // While a run is active the button takes no click, and Stop does.
    void SetRunning(bool running);
    // A line of progress while a run is active; empty hides it.
    void SetProgress(const QString &text);

    QComboBox *kindChoice() const { return cbKind_; }
    tCheckedLineEdit *input(const char *name) const;
    QLabel *summary() const { return lbSummary_; }
    tHypothesisGraph *graph() const { return graph_; }
    QPushButton *trialsButton() const { return btnTrials_; }
    QLabel *trialsLine() const { return lbTrials_; }

signals:
    void settingsChanged();
    void trialsClicked();
    void stopClicked();

private:
    void showKind();

    // The inputs with a field of their own, by their H2 names; the rest
    // share one field of NAME=VALUE pairs.
    struct tField {
        const char *name;
        tCheckedLineEdit *edit;
    };
    std::vector<tField> fields_;
    QComboBox *cbKind_ = nullptr;
    tCheckedLineEdit *others_ = nullptr;
    tCheckedLineEdit *alphaSplit_ = nullptr;
    tCheckedLineEdit *pass_ = nullptr;
    tCheckedLineEdit *correlation_ = nullptr;
    QCheckBox *useCorrelation_ = nullptr;
    tHypothesisGraph *graph_ = nullptr;
    QLabel *lbSummary_ = nullptr;
    QPushButton *btnTrials_ = nullptr;
    QPushButton *btnStop_ = nullptr;
    QLabel *lbProgress_ = nullptr;
    QLabel *lbTrials_ = nullptr;
    bool loading_ = false;
};
