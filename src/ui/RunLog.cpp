// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunLog.h"

#include "LogFile.h"
#include "model/Error.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QListView>

#include <algorithm>
#include <climits>

namespace {
constexpr int kFrameMs = 100;
constexpr int kTextPadding = 8; // the item's own margins around its text
}

tRunLogModel::tRunLogModel(QObject *parent) : QAbstractListModel(parent)
{
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFrameMs);
    connect(&flushTimer_, &QTimer::timeout, this, &tRunLogModel::Flush);
}

void tRunLogModel::Append(std::string_view line)
{
    if (starts_.size() >= cap_)
        throw tError("Unable to insert a line");
    starts_.push_back(text_.size());
    text_.append(line);
    if (line.size() > Line(longest_).size())
        longest_ = starts_.size() - 1;
    if (!flushTimer_.isActive())
        flushTimer_.start();
}

void tRunLogModel::Clear()
{
    flushTimer_.stop();
    beginResetModel();
    text_.clear();
    text_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
    shown_ = 0;
    longest_ = 0;
    longestShown_ = 0;
    endResetModel();
}

std::string_view tRunLogModel::Line(size_t index) const
{
    const size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
    return std::string_view(text_).substr(starts_[index], end - starts_[index]);
}

std::vector<std::string_view> tRunLogModel::Lines() const
{
    std::vector<std::string_view> lines;
    lines.reserve(starts_.size());
    for (size_t i = 0; i < starts_.size(); ++i)
        lines.push_back(Line(i));
    return lines;
}

void tRunLogModel::Flush()
{
    const int total = static_cast<int>(std::min<size_t>(starts_.size(), INT_MAX));
    if (total <= shown_)
        return;
    const bool first = shown_ == 0;
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = total;
    endInsertRows();
    if (first || longest_ != longestShown_) {
        longestShown_ = longest_;
        emit widestLineGrew();
    }
    emit linesShown(total - 1);
}

int tRunLogModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : shown_; }

std::string_view tRunLogModel::LongestShownLine() const
{
    return shown_ > 0 ? Line(longestShown_) : std::string_view();
}

QVariant tRunLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown_)
        return {};
    if (role == Qt::SizeHintRole)
        return rowSize_.isValid() ? QVariant(rowSize_) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const std::string_view line = Line(static_cast<size_t>(index.row()));
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

tRunLog::tRunLog(QListView *view, QObject *parent) : QObject(parent), view_(view)
{
    view_->setModel(&model_);
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setLayoutMode(QListView::SinglePass);
    view_->setTextElideMode(Qt::ElideNone);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setWordWrap(false);
    // Uniform rows take their size once; a longer line asks for a new layout.
    connect(&model_, &tRunLogModel::widestLineGrew, this, [this] {
        const std::string_view line = model_.LongestShownLine();
        const QFontMetrics metrics(view_->font());
        const int width = metrics.horizontalAdvance(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
        model_.SetRowSize(QSize(width + kTextPadding, metrics.height()));
        view_->doItemsLayout();
    });
    connect(&model_, &tRunLogModel::linesShown, this, [this](int lastRow) {
        const QModelIndex last = model_.index(lastRow);
        view_->setCurrentIndex(last);
        view_->scrollTo(last);
    });
}

void tRunLog::AddToLog(std::string_view line) { model_.Append(line); }

void tRunLog::btnClearLogClick() { model_.Clear(); }

void tRunLog::btnSaveLogClick(QWidget *dialogParent)
{
    QFileDialog dialog(dialogParent, QStringLiteral("save Log to file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.selectFile(QStringLiteral("Quarvel.txt"));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    WriteLogFile(QFile::encodeName(path).toStdString(), model_.Lines());
}
