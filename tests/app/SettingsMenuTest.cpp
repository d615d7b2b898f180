// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorReport.h"
#include "app/MainWindow.h"
#include "controls/NumericSpinEdit.h"
#include "model/ParameterValues.h"
#include "settings/RegFormat.h"
#include "settings/SettingsSets.h"
#include "ui/AboutWindow.h"
#include "ui/SettingsMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ErrorOf.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Windows over one temporary store, started and closed as the program does.
class StartAndMenuTest : public ::testing::Test {
protected:
    // Replaces the program's error box and yes/no question with recorders: each error text goes
    // into errors, each question into questions, and each answer is taken from the front of
    // answers, so a test queues its answers in the order the questions will come.
    void SetUp() override
    {
        SetErrorBoxPresenter([this](const QString &text) { errors << text; });
        SetYesNoAnswerer([this](const QString &question) {
            questions << question;
            // An empty answers list answers no, so a question the test did not plan for refuses
            // rather than agrees.
            return !answers.isEmpty() && answers.takeFirst();
        });
    }
    // The hooks are reset after each test so that none of them keeps pointing at this fixture's
    // lists once it is gone.
    void TearDown() override
    {
        SetErrorBoxPresenter(nullptr);
        SetYesNoAnswerer(nullptr);
        SetSetNameAnswerer(nullptr);
    }

    // The store lies inside the temporary folder, under Orwen/Tavelin.reg, so each test begins
    // with no store at all, and the store is removed along with the folder.
    std::string storePath() const { return folder.filePath(QStringLiteral("Orwen/Tavelin.reg")).toStdString(); }

    // Builds the window over the test's store and runs its start through FormShow, as the program
    // does.
    std::unique_ptr<tfmTavelin> Start()
    {
        auto window = std::make_unique<tfmTavelin>(storePath());
        window->FormShow();
        return window;
    }

    // Lists the settings menu from top to bottom, with each separator as "-", so one comparison
    // checks both the order of the sets and the commands after them.
    static QStringList Captions(const tfmTavelin &window)
    {
        QStringList captions;
        for (QAction *action : window.menuSettings()->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }

    // Matches the action's text exactly, so a name with an '&' has to be given doubled, as the
    // menu shows it; returns null when no entry matches.
    static QAction *Entry(const tfmTavelin &window, const QString &caption)
    {
        for (QAction *action : window.menuSettings()->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }

    static QString CurrentTab(const tfmTavelin &window) { return window.tabs()->currentWidget()->objectName(); }

    QTemporaryDir folder;
    QStringList errors;
    QStringList questions;
    QList<bool> answers;
};

TEST_F(StartAndMenuTest, FirstStartThenLaterStarts)
{
    // A first start over an empty store opens on the notes tab and offers only the last-session
    // and demo sets.
    auto first = Start();
    EXPECT_EQ(CurrentTab(*first), QStringLiteral("tabNotes"));
    EXPECT_EQ(Captions(*first), (QStringList{"(from last session)", "demo", "-", "save"}));
    EXPECT_EQ(first->input(tParam::RandomizedOD)->text(), QStringLiteral("10"));

    // Closing the window stores the session, so the next start shows 321 and the 365-day trial and
    // opens on the basics tab.
    first->input(tParam::RandomizedOD)->setText(QStringLiteral("321"));
    first->input(tParam::MaximumTrialLength)->setText(QStringLiteral("365"));
    first->close();
    first.reset();

    auto second = Start();
    EXPECT_EQ(CurrentTab(*second), QStringLiteral("tabBasics"));
    EXPECT_EQ(second->input(tParam::RandomizedOD)->text(), QStringLiteral("321"));
    EXPECT_EQ(second->findChild<QPushButton *>(QStringLiteral("btnOneTrial"))->text(),
              QStringLiteral("one 365-day trial"));
    EXPECT_EQ(second->scenario().RandomizedOD, 321);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StartAndMenuTest, SaveRestoreAndDeleteUserSets)
{
    auto window = Start();
    // Each name's length times 100 goes into RandomizedND: "one" and "two" give 300 and "three"
    // gives 500, so picking "three" later must bring back 500.
    for (const char *name : {"one", "two", "three"}) {
        window->input(tParam::RandomizedND)->setText(QString::number(std::strlen(name) * 100));
        SetSetNameAnswerer([name] { return std::optional<QString>(QString::fromLatin1(name)); });
        window->settingsMenu().SaveSettingsClick();
    }
    // The menu lists the user sets by name after the two fixed ones (one, three, two), and shows
    // delete only once a user set exists.
    SetSetNameAnswerer([] { return std::optional<QString>(QString()); });
    window->settingsMenu().SaveSettingsClick(); // OK on an empty field stores nothing
    EXPECT_EQ(Captions(*window),
              (QStringList{"(from last session)", "demo", "one", "three", "two", "-", "save", "delete"}));

    window->settingsMenu().SettingsSetClick(Entry(*window, QStringLiteral("three")));
    EXPECT_EQ(window->input(tParam::RandomizedND)->text(), QStringLiteral("500"));
    EXPECT_EQ(window->scenario().RandomizedND, 500) << "picking a set captures the basic data";

    // DeleteSettingsClick asks about each user set in menu order; the answers false, true, false
    // remove only "three".
    answers = {false, true, false};
    window->settingsMenu().DeleteSettingsClick();
    EXPECT_EQ(questions, (QStringList{"delete stored setting set \"one\"?", "delete stored setting set \"three\"?",
                                      "delete stored setting set \"two\"?"}));
    EXPECT_EQ(Captions(*window), (QStringList{"(from last session)", "demo", "one", "two", "-", "save", "delete"}));

    // Once both remaining user sets are removed, the delete entry goes as well.
    answers = {true, true};
    window->settingsMenu().DeleteSettingsClick();
    EXPECT_EQ(Captions(*window), (QStringList{"(from last session)", "demo", "-", "save"}));
}

// The menu shows a name with an '&' as it is, and restores that very set,
// not one without the '&'.
TEST_F(StartAndMenuTest, AnAmpersandIsPartOfTheName)
{
    auto window = Start();
    tParameterValues values;
    values.SetWhole(tParam::RandomizedOD, 77);
    // A second store object over the same path writes sets beside the window's own;
    // RebuildSettingsMenu then reads them into the menu.
    tSettingsStore store(storePath());
    settings::StoreSettingsSet(store, "R&D", values);
    values.SetWhole(tParam::RandomizedOD, 66);
    settings::StoreSettingsSet(store, "RD", values);
    window->settingsMenu().RebuildSettingsMenu();
    // The caption doubles the '&' so that it is not taken as a mnemonic, while iconText keeps the
    // stored name; picking the entry must load 77 from "R&D", not 66 from "RD".
    QAction *entry = Entry(*window, QStringLiteral("R&&D"));
    ASSERT_NE(entry, nullptr) << Captions(*window).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(entry->iconText(), QStringLiteral("R&D"));
    window->settingsMenu().SettingsSetClick(entry);
    EXPECT_EQ(window->input(tParam::RandomizedOD)->text(), QStringLiteral("77"));
}

// A backslash would split the name into keys: such a name is refused with a
// message, and nothing is stored.
TEST_F(StartAndMenuTest, ANameWithABackslashIsRefused)
{
    auto window = Start();
    tSettingsStore store(storePath());
    // The list taken before the refused store shows afterwards that no set was added.
    const auto before = settings::ListSettingsSets(store);
    EXPECT_EQ(ErrorOf([&] { settings::StoreSettingsSet(store, "a\\b", tParameterValues{}); }),
              "A set name cannot contain a backslash (\\): \"a\\b\"");
    EXPECT_EQ(settings::ListSettingsSets(store), before);
}

TEST_F(StartAndMenuTest, AMissingValueEndsTheStartWithTheErrorShown)
{
    // A first start and close leave a store behind; the last-session set is then rewritten without
    // its RelativeRisk value.
    Start()->close();
    tSettingsStore store(storePath());
    tParameterValues values;
    values.SetWhole(tParam::RandomizedOD, 42);
    values.SetWhole(tParam::MaximumTrialLength, 30);
    settings::StoreSettingsSet(store, settings::kLastSession, values);
    tRegistryTree tree = store.Read();
    // A set's key path is the base key, a backslash, then the set name, which is why a backslash
    // inside a name is refused.
    tree.Find(std::string(settings::kBaseKey) + "\\" + settings::kLastSession)->DeleteValue("RelativeRisk");
    store.Write(tree);

    // This start restores the broken last session: the error is shown once, and RandomizedOD's
    // field still shows 42.
    auto window = Start();
    // No full stop after a closing quotation mark.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to get data for 'RelativeRisk'")});
    EXPECT_EQ(window->input(tParam::RandomizedOD)->text(), QStringLiteral("42"));
    // The second capture was skipped: the scenario still holds the initial values.
    EXPECT_EQ(window->scenario().RandomizedOD, 10);
}

TEST_F(StartAndMenuTest, AboutShowsOneWindowWithoutBlocking)
{
    auto window = Start();
    QAction *about = nullptr;
    for (QAction *action : window->menuBar()->actions())
        if (action->text() == QStringLiteral("&about"))
            about = action;
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(window->about()->isVisible());
    // Triggering about twice must still give a single window, and since it is not modal the main
    // window stays usable.
    about->trigger();
    about->trigger();
    EXPECT_TRUE(window->about()->isVisible());
    EXPECT_FALSE(window->about()->isModal());
    EXPECT_EQ(window->findChildren<tfmAbout *>().size(), 1);
}

} // namespace

namespace {

// The store's first read fails once, as with an I/O error: the start shows
// the error naming the file and its cause, and neither the start nor the
// close writes anything.
TEST_F(StartAndMenuTest, AFailedFirstReadLeavesTheStoreAsItWas)
{
    {
        // The scope ends this store object before the window opens the same file.
        tSettingsStore store(storePath());
        tParameterValues values;
        values.SetWhole(tParam::RandomizedOD, 555);
        for (const char *name : {"mine", settings::kDemo, settings::kLastSession})
            settings::StoreSettingsSet(store, name, values);
    }
    // The file's bytes are kept so that, after the close, the store can be compared byte for byte.
    QFile file(QString::fromStdString(storePath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    auto window = std::make_unique<tfmTavelin>(storePath());
    // failures counts down from 1, so only the first "read" step throws; later reads go through.
    int failures = 1;
    // The hook is set before FormShow so that the throw hits the start's first read.
    window->store().SetStepHook([&](const char *step) {
        if (std::string(step) == "read" && failures-- > 0)
            throw std::runtime_error("cannot read \"" + storePath() + "\": Input/output error");
    });
    window->FormShow();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Input/output error"))) << errors[0].toStdString();
    window->close();
    window.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// A signal during the start (asked between its steps, before each read of
// the store and in a write before its new file replaces the old) ends it
// there: whatever the moment, the store holds every set it held, each set
// written whole, no temporary file is left, and the window says it quits.
TEST_F(StartAndMenuTest, AnEndAskedDuringTheStartLeavesTheStoreWhole)
{
    // endAt runs from 1 to 8 so that each round ends the start at a different check; each round
    // begins from an empty folder holding only the set "mine".
    for (int endAt = 1; endAt <= 8; ++endAt) {
        SCOPED_TRACE("ended at the check " + std::to_string(endAt));
        QDir(folder.path()).removeRecursively();
        {
            tSettingsStore store(storePath());
            tParameterValues values;
            values.SetWhole(tParam::RandomizedOD, 555);
            settings::StoreSettingsSet(store, "mine", values);
        }
        int asked = 0;
        auto window = std::make_unique<tfmTavelin>(storePath());
        // The callback is asked at every check and returns true from the endAt-th call onward, so
        // the start ends at exactly that check.
        window->FormShow([&] { return ++asked >= endAt; });
        EXPECT_TRUE(window->quitRequested());
        window.reset();
        tSettingsStore store(storePath());
        tParameterValues restored;
        ASSERT_TRUE(settings::SetExists(store, "mine"));
        settings::RestoreSettingsSet(store, "mine", restored);
        EXPECT_EQ(restored.WholeValue(tParam::RandomizedOD), 555);
        // A file whose name contains "tmp" would be a write left half done.
        const QStringList left = QDir(folder.filePath(QStringLiteral("Orwen"))).entryList(QDir::Files);
        for (const QString &name : left)
            EXPECT_FALSE(name.contains(QStringLiteral("tmp"))) << name.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

// The menus are reached by keys: F10 opens the menu bar at "settings", and
// each menu has its mnemonic.
TEST_F(StartAndMenuTest, TheMenusAreReachedByKeys)
{
    auto window = Start();
    QStringList texts;
    for (QAction *action : window->menuBar()->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&settings"), QStringLiteral("&about")}));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // F10 makes the menu bar's first entry active.
    QTest::keyClick(window.get(), Qt::Key_F10);
    ASSERT_NE(window->menuBar()->activeAction(), nullptr);
    EXPECT_EQ(window->menuBar()->activeAction()->text(), QStringLiteral("&settings"));
    // Escape goes to the popup if one opened, and to the window otherwise, so the test leaves no
    // menu open.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : window.get(), Qt::Key_Escape);
}

} // namespace
