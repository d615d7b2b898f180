// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelInputs.h"

#include "controls/NumericSpinEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace {
// The fixed width of every input made here.
constexpr int kInputWidth = 110;
} // namespace

// Whole inputs take their bounds, step and initial value cast to int32_t, so they are truncated
// toward zero (an initial 2.7 shows as 2). Real inputs keep the doubles and page by ten steps, so
// a step of 0.05 pages by 0.5.
tNumericSpinEdit *MakePanelInput(QWidget *parent, const char *name, bool whole, double minimum, double maximum,
                                 double step, double initial)
{
    auto *spin = new tNumericSpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // Whole inputs page by the same amount as a single step.
    if (whole) {
        spin->setMinValue(static_cast<int32_t>(minimum));
        spin->setMaxValue(static_cast<int32_t>(maximum));
        spin->setCheckMinValue(true);
        spin->setCheckMaxValue(true);
        spin->setIncrement(static_cast<int32_t>(step));
        spin->setIncrementPage(static_cast<int32_t>(step));
        spin->setText(QString::number(static_cast<int32_t>(initial)));
    } else {
        spin->setSpinType(tNumericSpinEdit::sptFloat);
        spin->setAcceptFullStop(true);
        spin->setMinFloatValue(minimum);
        spin->setMaxFloatValue(maximum);
        spin->setIncrementFloat(step);
        spin->setIncrementFloatPage(step * 10);
        spin->setText(QString::number(initial));
    }
    spin->setAlignment(Qt::AlignCenter);
    spin->setFixedWidth(kInputWidth);
    // Called once every property above is set.
    spin->finishLoading();
    return spin;
}

QString PanelNumber(double value, int decimals)
{
    // The default locale with grouping turned off: 1234.5 at 2 decimals gives 1234.50 in an
    // English locale and 1234,50 in a German one, never 1,234.50.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QLabel *AddCaptioned(QGridLayout *grid, int &row, const QString &text, QWidget *input)
{
    // Parented to the grid's widget, so it is owned and shown with the input it names.
    auto *label = new QLabel(text, grid->parentWidget());
    label->setBuddy(input);
    grid->addWidget(label, row, 0, Qt::AlignRight);
    grid->addWidget(input, row, 1, Qt::AlignLeft);
    // Each call fills one row, so consecutive calls stack captions and inputs downward.
    ++row;
    return label;
}
