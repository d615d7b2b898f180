// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Parameters.h"

#include <QObject>

#include <array>
#include <initializer_list>
#include <memory>

class QLabel;
class QWidget;
class tEffectInputs;
class tPaceInput;
class tPlainRiskInputs;
class tHazardView;
class tNumericSpinEdit;

// The five scenario tabs: "basics" with the delayed effect under the relative
// risk, the hazard function with its view, and the three rising hazards. The
// seventeen inputs are built from the parameter table; each caption stands
// left of its input, placed by the input itself.
class tScenarioTabs : public QObject {
    Q_OBJECT
public:
    // Builds into the five pages, in the tabs' order.
    tScenarioTabs(const std::array<QWidget *, 5> &pages, QObject *parent);
    ~tScenarioTabs() override;

    tNumericSpinEdit *input(tParam id) const { return spins_[static_cast<size_t>(id)]; }
    tHazardView &view(tHazardKind kind) const { return *views_[static_cast<size_t>(kind)]; }
    tEffectInputs &effectInputs() const { return *effectInputs_; }
    tPaceInput &paceInput() const { return *paceInput_; }
    // The primary event's and loss to follow-up's hazards in plain terms.
    tPlainRiskInputs &plainEvent() const { return *plainEvent_; }
    tPlainRiskInputs &plainLoss() const { return *plainLoss_; }
    // Greys the curve inputs of a hazard given in plain terms.
    void ShowPlainGiven(tHazardKind kind, bool given);

private:
    void buildBasicsTab(QWidget *tab);
    void buildHazardTab(QWidget *tab);
    void buildRisingHazardTab(QWidget *tab, tHazardKind kind, bool inputsFirst);
    tNumericSpinEdit *createInput(tParam id, QWidget *parent);
    QWidget *inputColumn(QWidget *parent, std::initializer_list<tParam> ids);

    std::array<tNumericSpinEdit *, kParamCount> spins_{};
    std::array<std::unique_ptr<tHazardView>, 4> views_;
    tEffectInputs *effectInputs_ = nullptr;
    tPaceInput *paceInput_ = nullptr;
    tPlainRiskInputs *plainEvent_ = nullptr;
    tPlainRiskInputs *plainLoss_ = nullptr;
    QLabel *lbHazardConsequence_ = nullptr;
};
