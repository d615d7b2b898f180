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
    QLabel *lbHazardConsequence_ = nullptr;
};
