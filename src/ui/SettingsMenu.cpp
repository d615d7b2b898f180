// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsMenu.h"

#include "settings/SettingsSets.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Longest set name the save dialog accepts; the dialog's line edit stops taking characters beyond
// it.
constexpr int kMaxSetNameLength = 255;

// A function-local static gives one shared answerer, made on first use; while it is empty,
// AskYesNo shows a real message box.
std::function<bool(const QString &)> &YesNoAnswerer()
{
    static std::function<bool(const QString &)> answerer;
    return answerer;
}

// The same for the set name: while empty, AskSetName shows a real input dialog.
std::function<std::optional<QString>()> &SetNameAnswerer()
{
    static std::function<std::optional<QString>()> answerer;
    return answerer;
}

std::string ToStd(const QString &text) { return text.toStdString(); }

} // namespace

// Each setter replaces the shared answerer; an empty function puts the real dialogs back.
void SetYesNoAnswerer(std::function<bool(const QString &)> answerer) { YesNoAnswerer() = std::move(answerer); }
void SetSetNameAnswerer(std::function<std::optional<QString>()> answerer) { SetNameAnswerer() = std::move(answerer); }

// A set answerer receives the question and decides; no box appears. In the box, Enter picks Yes
// and Escape picks No, and only Yes gives true.
bool AskYesNo(QWidget *parent, const QString &question)
{
    if (YesNoAnswerer())
        return YesNoAnswerer()(question);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// An answerer's result is returned unchanged, even an empty text; the dialog starts empty and
// gives nothing when it is not accepted.
std::optional<QString> AskSetName(QWidget *parent)
{
    if (SetNameAnswerer())
        return SetNameAnswerer()();
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("save current settings"));
    dialog.setLabelText(QStringLiteral("name of this set"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString());
    // The length limit works only if the dialog has a line edit child; without one the name is not
    // limited.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(kMaxSetNameLength);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

tSettingsMenu::tSettingsMenu(QMenu *menu, tSettingsStore &store, tParameterSink &inputs,
                             std::function<void()> captureBasicData,
                             std::function<void(const std::function<void()> &)> handle, QWidget *dialogParent)
    : QObject(menu), menu_(menu), store_(store), inputs_(inputs), captureBasicData_(std::move(captureBasicData)),
      handle_(std::move(handle)), dialogParent_(dialogParent)
{
}

// The menu is cleared and filled again from the store each time, so every change to the store must
// be followed by a rebuild.
void tSettingsMenu::RebuildSettingsMenu()
{
    menu_->clear();
    bool userSet = false;
    for (const std::string &name : settings::ListSettingsSets(store_)) {
        // The entry shows the name exactly: an '&' is doubled so that it is
        // no access-key marker, and the name itself travels with the entry.
        const QString shown = QString::fromStdString(name);
        // A name such as "R&D" is shown as the label "R&&D", which displays as "R&D". The data
        // keeps "R&D", so the restore looks up the real name.
        QAction *entry = menu_->addAction(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setData(shown);
        // Each click runs through handle_, which receives the work to do as a function.
        connect(entry, &QAction::triggered, this, [this, entry] { handle_([=, this] { SettingsSetClick(entry); }); });
        // The delete entry appears when at least one listed name counts as a user set.
        userSet = userSet || settings::IsUserSet(name);
    }
    menu_->addSeparator();
    QAction *save = menu_->addAction(QStringLiteral("save"));
    save->setObjectName(QStringLiteral("menuSave"));
    connect(save, &QAction::triggered, this, [this] { handle_([this] { SaveSettingsClick(); }); });
    if (userSet) {
        QAction *remove = menu_->addAction(QStringLiteral("delete"));
        remove->setObjectName(QStringLiteral("menuDelete"));
        connect(remove, &QAction::triggered, this, [this] { handle_([this] { DeleteSettingsClick(); }); });
    }
}

// The restore uses the name held in the entry's data, not its shown label. Basic data is captured
// only after the inputs have been restored.
void tSettingsMenu::SettingsSetClick(QAction *entry)
{
    settings::RestoreSettingsSet(store_, ToStd(entry->data().toString()), inputs_);
    captureBasicData_();
}

void tSettingsMenu::SaveSettingsClick()
{
    // A cancelled dialog or an empty name stores nothing, but the menu is rebuilt either way.
    const std::optional<QString> name = AskSetName(dialogParent_);
    if (name && !name->isEmpty())
        settings::StoreSettingsSet(store_, ToStd(*name), inputs_);
    RebuildSettingsMenu();
}

void tSettingsMenu::DeleteSettingsClick()
{
    // The list is taken once, before the first question.
    for (const std::string &name : settings::ListSettingsSets(store_)) {
        if (!settings::IsUserSet(name))
            continue;
        const QString question = QStringLiteral("delete stored setting set \"%1\"?").arg(QString::fromStdString(name));
        if (AskYesNo(dialogParent_, question))
            settings::DeleteSettingsSet(store_, name);
    }
    // After the rebuild, deleted names are gone, and "delete" is hidden once no user set remains.
    RebuildSettingsMenu();
}
