// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"
#include "model/Error.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each row pairs a raw message with the expected box text: a full stop is appended after a letter
// or digit, but not after a closing quote or parenthesis, an existing full stop, or an empty
// message.
TEST(ErrorReport, FullStopOnlyAfterCharactersAboveIt)
{
    struct Case {
        const char *message, *shown;
    };
    const Case cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"Failed to get data for 'RelativeRisk'", "Failed to get data for 'RelativeRisk'"},
        {"Cannot create file \"x\". Permission denied", "Cannot create file \"x\". Permission denied."},
        {"List capacity out of bounds (-2)", "List capacity out of bounds (-2)"},
        {"Already stopped.", "Already stopped."},
        {"ends in a digit 5", "ends in a digit 5."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ErrorReport, ApplicationTitleFromTheExecutableName)
{
    // A bare name without an extension keeps its original case.
    EXPECT_EQ(ApplicationTitle(QStringLiteral("/usr/bin/quarvel")), QStringLiteral("quarvel"));
    // With an extension, everything from the first dot is dropped and the rest is recased to an
    // initial capital, as the next line also shows with two dots.
    EXPECT_EQ(ApplicationTitle(QStringLiteral("/opt/QUARVEL.EXE")), QStringLiteral("Quarvel"));
    EXPECT_EQ(ApplicationTitle(QStringLiteral("TaVeLiN.app.bin")), QStringLiteral("Tavelin"));
}

TEST(ErrorReport, TheBoxIsModalWithAnErrorIconAndOneButton)
{
    SetApplicationTitle(QStringLiteral("Quarvel"));
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool modal = false;
    // The zero-delay timer fires only once the modal box's own event loop runs; accepting the box
    // there lets the call below return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        modal = box->isModal();
        box->accept();
    });
    // The thrown tError is caught and shown in the box instead of escaping the test.
    RunReportingErrors([] { throw tError("Stream write error"); });
    EXPECT_EQ(title, QStringLiteral("Quarvel"));
    EXPECT_EQ(text, QStringLiteral("Stream write error."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(modal);
}

} // namespace
