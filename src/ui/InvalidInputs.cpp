// SPDX-License-Identifier: GPL-3.0-or-later
#include "InvalidInputs.h"

#include "controls/CheckedLineEdit.h"
#include "controls/NumericSpinEdit.h"

#include <QLocale>

namespace {

// An input counts only while it is not hidden and is enabled, so a disabled or hidden input with
// bad text never stops a run.
bool InUse(const QWidget &input) { return !input.isHidden() && input.isEnabled(); }

QString Message(const QWidget &input, const QString &text, const QString &inForce)
{
    return QStringLiteral("\"%1\" shows \"%2\", which is not a value it takes: correct it, or press Escape in it to "
                          "restore %3. Nothing was run.")
        .arg(input.accessibleName(), text, inForce);
}

} // namespace

std::optional<QString> InvalidInputMessage(const std::vector<const QWidget *> &pages)
{
    for (const QWidget *page : pages) {
        // Each page is searched in turn, spin edits before line edits, and the first bad input
        // found is the one reported; a float spin shows its value in force in the locale with 15
        // significant digits.
        for (const tNumericSpinEdit *spin : page->findChildren<tNumericSpinEdit *>())
            if (InUse(*spin) && !spin->isValid())
                return Message(*spin, spin->text(),
                               spin->spinType() == tNumericSpinEdit::sptFloat
                                   ? QLocale().toString(spin->FloatValue(), 'g', 15)
                                   : QString::number(spin->Value()));
        // An empty confirmed text is spelled out instead of shown as empty quotes.
        for (const tCheckedLineEdit *edit : page->findChildren<tCheckedLineEdit *>())
            if (InUse(*edit) && !edit->Valid())
                return Message(*edit, edit->text(),
                               edit->Confirmed().isEmpty() ? QStringLiteral("the empty text") : edit->Confirmed());
    }
    // An empty page list, or every input in use being valid, gives no message.
    return std::nullopt;
}
