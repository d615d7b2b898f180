// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

// The web address label: only a double-click opens it.
class tWebAddressLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// "about the quarvel program": which version runs, and who wrote it. Shown
// without being modal; every showing reads the version afresh from the
// running file.
class tfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit tfmAbout(QWidget *parent, std::function<void(const std::function<void()> &)> handle);

    // The file whose version record is read ("/proc/self/exe" unless a test says otherwise).
    void setExecutablePath(const QString &path) { executablePath_ = path; }
    // The program's own file: through /proc where it is mounted, otherwise
    // found from how the program was started (a chroot without /proc).
    static QString OwnExecutable();
    static QString WebAddress();

    void FormShow();
    void lbWebAddressDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString executablePath_ = OwnExecutable();
    QLabel *lbVersion_;
    std::function<void(const std::function<void()> &)> handle_;
};
