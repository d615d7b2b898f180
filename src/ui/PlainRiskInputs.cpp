// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainRiskInputs.h"

#include "HelpLabel.h"
#include "controls/CheckedLineEdit.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// Each text is handed to its edit as help. The note under the fields is separate and tells what is
// in force.
const QString kMedianHelp = QStringLiteral("the old drug's median time, with a unit (14m, 2y, 426d); over periods "
                                           "10m:6m,14m (10 months for the first 6, then 14); empty: not given");
const QString kShareHelp = QStringLiteral("the share of old-drug subjects by a time: 0.05@1y is 5 % by a year; "
                                          "empty: not given");

// Turns a parser that takes the text and a pointer for its reason into the edit's check. An empty
// text is never parsed and gives an empty reason, so an empty field is accepted and stands for not
// given.
template <typename tParse> tCheckedLineEdit::tCheck CheckOf(tParse parse)
{
    return [parse](const QString &text) {
        std::string why;
        if (!text.isEmpty())
            parse(text.toStdString(), &why);
        return why;
    };
}

} // namespace

tPlainRiskInputs::tPlainRiskInputs(const QString &what, QWidget *parent)
    : QGroupBox(QStringLiteral("in plain terms"), parent)
{
    setObjectName(QStringLiteral("grpPlain_") + what);
    auto *layout = new QGridLayout(this);
    median_ = new tCheckedLineEdit(kMedianHelp, CheckOf(&tPlainRisk::ParseMedians), this);
    median_->setAccessibleName(what + QStringLiteral(" median"));
    share_ = new tCheckedLineEdit(kShareHelp, CheckOf(&tPlainRisk::ParseShare), this);
    share_->setAccessibleName(what + QStringLiteral(" share by a time"));
    // Both rows are built the same way; the table keeps each caption, edit and placeholder
    // together.
    const struct {
        const char *caption;
        tCheckedLineEdit *edit;
        const char *placeholder;
    } rows[] = {{"median", median_, "e.g. 14m"}, {"share by a time", share_, "e.g. 0.05@1y"}};
    int row = 0;
    for (const auto &[caption, edit, placeholder] : rows) {
        auto *label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(edit);
        edit->setPlaceholderText(QString::fromLatin1(placeholder));
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row, 1);
        ++row;
    }
    // Starts empty; showNote fills it at the end of the constructor and after every change.
    note_ = HelpLabel(QString(), this);
    note_->setObjectName(QStringLiteral("lbPlainNote_") + what);
    layout->addWidget(note_, row, 0, 1, 2);
    // One replaces the other, as in the runner: a median confirmed clears a
    // share, and the other way round; both empty give the hazard back to its curve.
    connect(median_, &tCheckedLineEdit::confirmed, this, [this](const QString &text) {
        // An empty median field clears only a median in force. With a share in force (no medians),
        // risk_ is kept; otherwise everything is cleared. A text that fails to parse leaves risk_
        // as it is.
        take(text.isEmpty() ? (risk_.medians.empty() ? risk_ : tPlainRisk{})
                            : tPlainRisk::ParseMedians(text.toStdString()).value_or(risk_));
    });
    connect(share_, &tCheckedLineEdit::confirmed, this, [this](const QString &text) {
        // The mirror case. An empty share field clears to nothing when no medians are in force and
        // keeps the medians otherwise, so blanking the share cannot wipe a median.
        take(text.isEmpty() ? (risk_.medians.empty() ? tPlainRisk{} : risk_)
                            : tPlainRisk::ParseShare(text.toStdString()).value_or(risk_));
    });
    showNote();
}

bool tPlainRiskInputs::Valid() const { return median_->Valid() && share_->Valid(); }

void tPlainRiskInputs::SetRisk(const tPlainRisk &risk)
{
    // Stored and shown without emitting changed(), unlike a confirm that goes through take.
    risk_ = risk;
    // Times read back in days, as stored; the unit typed is not kept.
    median_->ShowConfirmed(QString::fromStdString(risk.MediansText()));
    share_->ShowConfirmed(QString::fromStdString(risk.ShareText()));
    showNote();
}

void tPlainRiskInputs::take(const tPlainRisk &risk)
{
    // Confirming what is already in force emits nothing, so the hazard is not rebuilt for the same
    // risk.
    if (risk == risk_)
        return;
    // With a share in force the median field is blanked below: confirming 0.05@1y clears a median
    // typed earlier.
    risk_ = risk;
    // The other field shows what is in force: cleared when replaced.
    if (risk_.medians.empty())
        median_->ShowConfirmed(QString());
    // The share field is blanked when medians are in force, or when no share time is set (by not
    // above zero). The second case covers a fully cleared risk.
    if (!risk_.medians.empty() || risk_.by <= 0.0)
        share_->ShowConfirmed(QString());
    showNote();
    emit changed();
}

void tPlainRiskInputs::showNote()
{
    // The note follows risk_, not the text in the fields.
    note_->setText(risk_.Given() ? QStringLiteral("Given as %1: the curve's inputs are not used.")
                                       .arg(QString::fromStdString(risk_.Words()))
                                 : QStringLiteral("Not given: the curve's inputs give the hazard."));
}
