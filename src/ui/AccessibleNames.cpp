// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleNames.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <map>
#include <vector>

namespace {

QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

} // namespace

void NameInputsForAssistiveTechnology(QTabWidget &tabs)
{
    for (QLabel *label : tabs.findChildren<QLabel *>()) {
        if (auto *combo = qobject_cast<QComboBox *>(label->buddy()))
            combo->setAccessibleName(Plain(label->text()));
        else if (auto *edit = qobject_cast<QLineEdit *>(label->buddy()); edit && edit->accessibleName().isEmpty())
            edit->setAccessibleName(Plain(label->text()));
    }
    std::map<QString, std::vector<std::pair<QWidget *, int>>> byName;
    for (int tab = 0; tab < tabs.count(); ++tab) {
        QWidget *page = tabs.widget(tab);
        std::vector<QWidget *> inputs;
        for (QWidget *input : page->findChildren<QLineEdit *>())
            inputs.push_back(input);
        for (QWidget *input : page->findChildren<QComboBox *>())
            inputs.push_back(input);
        for (QWidget *input : inputs)
            // A combo box's own line edit is part of it.
            if (!qobject_cast<QComboBox *>(input->parentWidget()) && !input->accessibleName().isEmpty())
                byName[input->accessibleName()].emplace_back(input, tab);
    }
    for (auto &[name, inputs] : byName)
        if (inputs.size() > 1)
            for (auto &[input, tab] : inputs)
                input->setAccessibleName(Plain(tabs.tabText(tab)) + QStringLiteral(": ") + name);
}
