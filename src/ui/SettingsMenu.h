// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;
class tParameterSink;
class tSettingsStore;

// A modal yes/no question titled "Confirm": true only for Yes.
bool AskYesNo(QWidget *parent, const QString &question);
// The text input box of "save"; nothing when cancelled.
std::optional<QString> AskSetName(QWidget *parent);

// Tests answer the questions instead of a person; null restores the boxes.
void SetYesNoAnswerer(std::function<bool(const QString &question)> answerer);
void SetSetNameAnswerer(std::function<std::optional<QString>()> answerer);

// The "settings" menu: one entry per stored set, then "save", and "delete"
// while a set of the user's own exists. It mirrors the store after every
// rebuild and keeps no state of its own.
class tSettingsMenu : public QObject {
    Q_OBJECT
public:
    tSettingsMenu(QMenu *menu, tSettingsStore &store, tParameterSink &inputs, std::function<void()> captureBasicData,
                  std::function<void(const std::function<void()> &)> handle, QWidget *dialogParent);

    void RebuildSettingsMenu();
    void SettingsSetClick(QAction *entry);
    void SaveSettingsClick();
    void DeleteSettingsClick();

private:
    QMenu *menu_;
    tSettingsStore &store_;
    tParameterSink &inputs_;
    std::function<void()> captureBasicData_;
    std::function<void(const std::function<void()> &)> handle_;
    QWidget *dialogParent_;
};
