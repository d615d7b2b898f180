// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/LogSink.h"

#include <QAbstractListModel>
#include <QSize>
#include <QTimer>

#include <string>
#include <vector>

class QListView;

// The lines of the run log, kept compactly (one text buffer and line offsets)
// so that millions of lines stay cheap. The view learns of new lines in
// batches, at most once a frame, so a long search does not repaint per line.
class tRunLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit tRunLogModel(QObject *parent = nullptr);

    static constexpr size_t kDefaultLineCap = 10'000'000;

    // Fails with "Unable to insert a line" once the cap is reached.
    void Append(std::string_view line);
    void Clear();
    size_t LineCount() const { return starts_.size(); }
    std::string_view Line(size_t index) const;
    std::vector<std::string_view> Lines() const;
    void SetLineCap(size_t cap) { cap_ = cap; }

    // Tells the view about lines appended since the last time.
    void Flush();

    // Rows are as wide as the longest line shown, so the list scrolls
    // sideways to the end of every line instead of eliding it. The view
    // measures that line whenever a longer one is shown.
    std::string_view LongestShownLine() const;
    void SetRowSize(QSize size) { rowSize_ = size; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

signals:
    void linesShown(int lastRow);
    void widestLineGrew();

private:
    std::string text_;
    std::vector<size_t> starts_;
    int shown_ = 0;
    size_t longest_ = 0; // index of the longest line
    size_t longestShown_ = 0;
    QSize rowSize_;
    size_t cap_ = kDefaultLineCap;
    QTimer flushTimer_;
};

// The log list of the action tab with its two buttons' handlers.
class tRunLog : public QObject, public tLogSink {
    Q_OBJECT
public:
    tRunLog(QListView *view, QObject *parent);

    // Appends a line and makes it the current line once the view shows it.
    void AddToLog(std::string_view line) override;
    void btnClearLogClick();
    void btnSaveLogClick(QWidget *dialogParent);

    tRunLogModel &model() { return model_; }

private:
    tRunLogModel model_;
    QListView *view_;
};
