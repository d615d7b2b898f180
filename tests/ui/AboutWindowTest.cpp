// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutWindow.h"
#include "ui/VersionRecord.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each case pairs a file path with the text GetVersionText must return for it. A path that does
// not exist and this test's own source file both give "n/a".
TEST(VersionRecord, TextForEachKindOfFile)
{
    struct Case {
        const char *file;
        const char *text;
    };
    const Case cases[] = {
        {QUARVEL_EXE, "5.2.0.42"},
        {SAMPLE_NONE, "n/a"},
        {SAMPLE_BLANKS, "5.2.0.42"},
        {SAMPLE_OTHER_BLOCK, "n/a"},
        {"/nonexistent/file", "n/a"},
        {__FILE__, "n/a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetVersionText(c.file), c.text) << c.file;
}

TEST(AboutWindow, ReadsTheVersionEachTimeItIsShown)
{
    // The lambda runs each handler it is given at once, so the label can be read right after
    // show().
    tfmAbout about(nullptr, [](const std::function<void()> &handler) { handler(); });
    about.setExecutablePath(QStringLiteral(QUARVEL_EXE));
    EXPECT_FALSE(about.isVisible());
    about.show();
    auto *version = about.findChild<QLabel *>(QStringLiteral("lbVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("version 5.2.0.42"));
    // The window is hidden, its path is changed and it is shown again. The label then follows the
    // new file, which shows the version is read on each show rather than once.
    about.hide();
    about.setExecutablePath(QStringLiteral(SAMPLE_NONE));
    about.show();
    EXPECT_EQ(version->text(), QStringLiteral("version n/a"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("about the quarvel program"));
    EXPECT_FALSE(about.isModal());
    // Only the presence of these labels is checked, not their text.
    for (const char *name : {"lbProgramBy", "imageOrwen", "lbOrwen", "lbWebAddress"})
        EXPECT_NE(about.findChild<QLabel *>(QString::fromLatin1(name)), nullptr) << name;
}

} // namespace
