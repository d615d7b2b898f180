// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <array>

// Two hypotheses as a graph: a node each (its name, level and power) and an
// arrow each way carrying the share of a rejected hypothesis's level passed
// to the other; no arrow where nothing passes.
class tHypothesisGraph : public QWidget {
public:
    explicit tHypothesisGraph(QWidget *parent = nullptr);

    // Nodes of several lines; `pass` H1's share to H2, H2's to H1.
    void ShowGraph(const std::array<QString, 2> &nodes, const std::array<double, 2> &pass);
    // Greyed out: the graph of other inputs.
    void SetCurrent(bool current);
    void Clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::array<QString, 2> nodes_;
    std::array<double, 2> pass_ = {0.0, 0.0};
    bool current_ = true;
};
