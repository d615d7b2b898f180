// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaceInput.h"

#include "HelpLabel.h"
#include "controls/CheckedLineEdit.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// The same text is the edit's help and the label under the field, so the two always match.
const QString kHelp = QStringLiteral("relative rates over parts of the period, each but the last with its days: "
                                     "1:90,3:90,6 ramps up; empty: even entry");
}

// The check below only reports a reason; the pace itself is taken in the confirmed handler at the
// end.
tPaceInput::tPaceInput(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPace"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    auto *caption = new QLabel(QStringLiteral("recruitment pace"), this);
    edit_ = new tCheckedLineEdit(
        kHelp,
        [](const QString &text) {
            // Parse writes into `why` when the text is no pace; the parsed value is dropped here,
            // and only that reason goes back to the edit.
            std::string why;
            tRecruitmentPace::Parse(text.toStdString(), &why);
            return why;
        },
        this);
    edit_->setObjectName(QStringLiteral("editRecruitmentRates"));
    edit_->setAccessibleName(QStringLiteral("recruitment pace"));
    // Shown while the field is empty, which the help gives as even entry.
    edit_->setPlaceholderText(QStringLiteral("even"));
    caption->setBuddy(edit_);
    QLabel *help = HelpLabel(kHelp, this);
    help->setObjectName(QStringLiteral("lbPaceHelp"));
    layout->addWidget(caption, 0, 0);
    layout->addWidget(edit_, 0, 1);
    layout->addWidget(help, 1, 0, 1, 2);
    // The text is parsed again with no reason asked for. A text that is no pace, or the pace
    // already in force, changes nothing and emits no left(), so confirming the same text twice
    // captures the scenario once.
    connect(edit_, &tCheckedLineEdit::confirmed, this, [this](const QString &text) {
        if (const auto pace = tRecruitmentPace::Parse(text.toStdString(), nullptr); pace && *pace != pace_) {
            pace_ = *pace;
            emit left();
        }
    });
}

QLineEdit *tPaceInput::input() const { return edit_; }
bool tPaceInput::Valid() const { return edit_->Valid(); }

void tPaceInput::SetPace(const tRecruitmentPace &pace)
{
    // Stored without emitting left(); a later confirm of this same text then finds it already in
    // force.
    pace_ = pace;
    edit_->ShowConfirmed(QString::fromStdString(pace.Text()));
}
