// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/NumericSpinEdit.h"
#include "controls/SpinArrowButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window with the box under test, a second box and a button, so the focus
// has somewhere to go.
class SpinEditTest : public ::testing::Test {
protected:
    // SetUp only builds the widgets. Each test must call Configure before its first keystroke,
    // because Configure sets the type, range and text, calls finishLoading, shows and activates
    // the window, and creates the signal spies.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        // All three widgets are children of window, so window's unique_ptr owns them and deletes
        // them. The raw pointers only refer to them.
        spin = new tNumericSpinEdit(window.get());
        spin->setGeometry(150, 20, 130, 26);
        other = new tNumericSpinEdit(window.get());
        other->setGeometry(150, 60, 130, 26);
        other->finishLoading();
        button = new QPushButton(QStringLiteral("go"), window.get());
        button->setGeometry(150, 100, 80, 26);
    }

    // A real box takes the bounds and steps as doubles. A whole-number box takes them cast to
    // int32_t, so -1000.0 becomes -1000.
    void Configure(tNumericSpinEdit::tSpinType type, double minimum, double maximum, double step, double page,
                   const QString &text)
    {
        spin->setSpinType(type);
        if (type == tNumericSpinEdit::sptFloat) {
            spin->setMinFloatValue(minimum);
            spin->setMaxFloatValue(maximum);
            spin->setIncrementFloat(step);
            spin->setIncrementFloatPage(page);
        } else {
            spin->setMinValue(static_cast<int32_t>(minimum));
            spin->setMaxValue(static_cast<int32_t>(maximum));
            spin->setIncrement(static_cast<int32_t>(step));
            spin->setIncrementPage(static_cast<int32_t>(page));
        }
        // The text is set before finishLoading, and the spies are made only at the end. So neither
        // the starting text nor the setup ever counts in changes or exits.
        spin->setText(text);
        spin->finishLoading();
        window->show();
        window->activateWindow();
        // An ASSERT inside this void helper returns from Configure only, not from the test. The
        // failure still marks the test as failed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The activation gave the box the focus without selecting; the test
        // starts as a Tab into the box does.
        spin->clearFocus();
        // Taking the focus with TabFocusReason selects the whole text, so a test's first
        // keystrokes replace the starting text.
        spin->setFocus(Qt::TabFocusReason);
        changes = std::make_unique<QSignalSpy>(spin, &tNumericSpinEdit::OnChange);
        exits = std::make_unique<QSignalSpy>(spin, &tNumericSpinEdit::OnExit);
    }

    std::unique_ptr<QWidget> window;
    tNumericSpinEdit *spin = nullptr;
    tNumericSpinEdit *other = nullptr;
    QPushButton *button = nullptr;
    // Every change of the box opens a modal box, as a failing input's error
    // does, closed after `closeAfterMs`; `boxes` counts them.
    void FailEveryChange(int closeAfterMs, int &boxes)
    {
        // The handler runs inside the OnChange emission. box.exec() therefore holds the step that
        // emitted it in a nested event loop until the single-shot timer accepts the box. boxes is
        // captured by reference and counts one per change.
        QObject::connect(spin, &tNumericSpinEdit::OnChange, spin, [this, closeAfterMs, &boxes] {
            ++boxes;
            QMessageBox box(QMessageBox::Critical, QStringLiteral("t"), QStringLiteral("Floating point overflow"),
                            QMessageBox::Ok, window.get());
            // The timer uses the box as its context, so it only fires while that stack-allocated
            // box still exists. Accepting the box ends exec().
            QTimer::singleShot(closeAfterMs, &box, [&box] { box.accept(); });
            box.exec();
        });
    }

    std::unique_ptr<QSignalSpy> changes, exits;
};

TEST_F(SpinEditTest, RealStepsStopAtTheLimits)
{
    // 0.95 plus the step of 0.1 would pass 1, so Up stops at the maximum and shows "1", not 1.05.
    // PageDown by 1.0 from 1 lands exactly on the minimum, 0.
    Configure(tNumericSpinEdit::sptFloat, 0.0, 1.0, 0.1, 1.0, QStringLiteral("0.95"));
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("1"));
    QTest::keyClick(spin, Qt::Key_PageDown);
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
    EXPECT_EQ(changes->count(), 2);
    // At the minimum, Down writes the same 0 again, and changes stays at 2.
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
    EXPECT_EQ(changes->count(), 2) << "writing the value shown must not notify";
    // Ten steps of 0.1 from 0 must show exactly "1" and not stop short of it.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("1"));
}

TEST_F(SpinEditTest, WholeNumbersIgnoreTheirBounds)
{
    struct Case {
        const char *start;
        Qt::Key key;
        double step, page;
        const char *result;
    };
    // Each case sets its own step and page first. Results such as -1001 from -1000, or 366 from 1
    // with a page of 365, lie outside the configured -1000 to 1000 that Configure set.
    const Case cases[] = {
        {"1", Qt::Key_Down, 30, 365, "-29"},      {"1", Qt::Key_PageUp, 30, 365, "366"},
        {"-1000", Qt::Key_Up, 1, 10, "-999"},     {"-999", Qt::Key_PageUp, 1, 10, "-989"},
        {"-1000", Qt::Key_Down, 1, 10, "-1001"},  {"10", Qt::Key_Down, 1, 100, "9"},
    };
    Configure(tNumericSpinEdit::sptNormal, -1000, 1000, 1, 10, QStringLiteral("0"));
    for (const auto &c : cases) {
        spin->setIncrement(static_cast<int32_t>(c.step));
        spin->setIncrementPage(static_cast<int32_t>(c.page));
        spin->setText(QString::fromLatin1(c.start));
        QTest::keyClick(spin, c.key);
        EXPECT_EQ(spin->text().toStdString(), c.result) << c.start;
    }
}

TEST_F(SpinEditTest, TypedValueIsHeldToItsRangeOnLeaving)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 100.0, 0.01, 0.1, QStringLiteral("0"));
    std::vector<double> read;
    std::vector<QString> events;
    QObject::connect(spin, &tNumericSpinEdit::OnChange, spin, [&] {
        read.push_back(spin->FloatValue());
        events.push_back(QStringLiteral("change"));
    });
    QObject::connect(spin, &tNumericSpinEdit::OnExit, spin, [&] { events.push_back(QStringLiteral("exit ") + spin->text()); });
    // Configure's Tab-reason focus left the whole "0" selected, so typing "150" replaces it.
    EXPECT_EQ(spin->selectedText(), QStringLiteral("0")) << "focus selects the whole text";
    QTest::keyClicks(spin, QStringLiteral("150"));
    // OnChange fires on each keystroke with the value read so far: 1, then 15, then 150. 150 is
    // above the maximum of 100 but is not held to the range while typing.
    EXPECT_EQ(read, (std::vector<double>{1, 15, 150}));
    // Leaving holds 150 to 100. That emits one more change with 100 before OnExit, which the last
    // two events confirm in that order.
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->text(), QStringLiteral("100"));
    EXPECT_EQ(read.back(), 100.0);
    EXPECT_EQ(events.back(), QStringLiteral("exit 100"));
    EXPECT_EQ(events[events.size() - 2], QStringLiteral("change"));
}

// Text that is no number is never read as 0 or the minimum: the last number
// confirmed (written, stepped, left or entered) stays in force, not a prefix
// seen while typing ("3" of "3-00"), the text stays as typed, marked with a
// tooltip that says so, and Escape restores the number.
TEST_F(SpinEditTest, UnreadableTextsKeepTheLastValueInForce)
{
    // The minimum of 10 matters below: the unreadable texts must not fall back to it.
    Configure(tNumericSpinEdit::sptNormal, 10, 15000, 1, 100, QStringLiteral("306"));
    // "12.5" does not read as a whole number, so Value keeps 306, isValid turns false and the
    // tooltip names the value still in force.
    spin->setText(QStringLiteral("12.5"));
    EXPECT_EQ(spin->Value(), 306);
    EXPECT_FALSE(spin->isValid());
    EXPECT_TRUE(spin->toolTip().contains(QStringLiteral("306 stays in force"))) << spin->toolTip().toStdString();
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->text(), QStringLiteral("12.5")) << "the text stays as typed";
    // Leaving with unreadable text still emits OnExit, exactly once.
    EXPECT_EQ(exits->count(), 1);
    spin->setFocus(Qt::TabFocusReason);
    // Escape puts back the text of the value in force and clears both the invalid mark and the
    // tooltip.
    QTest::keyClick(spin, Qt::Key_Escape);
    EXPECT_EQ(spin->text(), QStringLiteral("306"));
    EXPECT_TRUE(spin->isValid());
    EXPECT_TRUE(spin->toolTip().isEmpty());

    spin->setFocus(Qt::TabFocusReason);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("3-00"));
    EXPECT_EQ(spin->text(), QStringLiteral("3-00"));
    EXPECT_EQ(spin->Value(), 306) << "the prefix 3 was never confirmed";
    EXPECT_TRUE(spin->toolTip().contains(QStringLiteral("306 stays in force"))) << spin->toolTip().toStdString();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("400"));
    // Return confirms 400. The caret is then moved after the 4 and a minus is typed, which makes
    // the text unreadable, so 400 stays in force.
    QTest::keyClick(spin, Qt::Key_Return);
    QTest::keyClick(spin, Qt::Key_Home);
    QTest::keyClick(spin, Qt::Key_Right);
    QTest::keyClicks(spin, QStringLiteral("-"));
    EXPECT_EQ(spin->text(), QStringLiteral("4-00"));
    EXPECT_EQ(spin->Value(), 400) << "Return confirms";

    // The same box is switched to real numbers without calling Configure again, so the fixture's
    // spies keep counting.
    spin->setSpinType(tNumericSpinEdit::sptFloat);
    spin->setMinFloatValue(0);
    spin->setMaxFloatValue(1000);
    spin->setFloatValue(306);
    spin->setFocus(Qt::TabFocusReason);
    spin->selectAll();
    // "0.6.5" has two decimal points and is no number. The prefix 0.6 was only seen while typing
    // and is never taken.
    QTest::keyClicks(spin, QStringLiteral("0.6.5"));
    EXPECT_EQ(spin->text(), QStringLiteral("0.6.5"));
    EXPECT_EQ(spin->FloatValue(), 306.0) << "the last number confirmed, not 0.6";
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->text(), QStringLiteral("0.6.5"));
    EXPECT_EQ(spin->FloatValue(), 306.0);
}

// Every real box takes the locale's decimal separator, a full stop and a
// comma alike, in the C locale and in a German one.
TEST_F(SpinEditTest, EitherDecimalSeparatorIsTaken)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 5.0, 0.01, 0.1, QStringLiteral("0.7"));
    // Both forms are typed in each locale. The value must read 0.65 while typing and again after
    // Tab leaves the box.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        spin->setLocale(locale);
        for (const QString &typed : {QStringLiteral("0,65"), QStringLiteral("0.65")}) {
            spin->setFocus(Qt::TabFocusReason);
            spin->selectAll();
            QTest::keyClicks(spin, typed);
            EXPECT_EQ(spin->FloatValue(), 0.65) << typed.toStdString() << " in " << locale.name().toStdString();
            QTest::keyClick(spin, Qt::Key_Tab);
            EXPECT_EQ(spin->FloatValue(), 0.65) << typed.toStdString() << " in " << locale.name().toStdString();
        }
    }
}

TEST_F(SpinEditTest, EmptyBoxReadsZeroAndStaysEmpty)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 100.0, 0.01, 0.1, QStringLiteral("5"));
    // The focus selected the whole "5", so one Backspace empties the box.
    QTest::keyClick(spin, Qt::Key_Backspace);
    EXPECT_EQ(spin->text(), QString());
    EXPECT_EQ(spin->Value(), 0);
    EXPECT_EQ(spin->FloatValue(), 0.0);
    // Leaving an empty box does not fill in 0 or the minimum; the text stays empty.
    QTest::keyClick(spin, Qt::Key_Tab);
    EXPECT_EQ(spin->text(), QString());
}

TEST_F(SpinEditTest, CharacterFilter)
{
    Configure(tNumericSpinEdit::sptNormal, 0, 100, 1, 10, QStringLiteral(""));
    // The whole-number filter drops letters, the point and the e. Here only the leading minus
    // survives, giving "-123".
    QTest::keyClicks(spin, QStringLiteral("-1a2.-e3"));
    EXPECT_EQ(spin->text(), QStringLiteral("-123"));
    spin->setSpinType(tNumericSpinEdit::sptFloat);
    spin->clear();
    // The real-number filter keeps minus, e, comma and point wherever they are typed and drops
    // only the x. The kept text need not read as a number.
    QTest::keyClicks(spin, QStringLiteral("1-2e5,.x"));
    EXPECT_EQ(spin->text(), QStringLiteral("1-2e5,."));
    // Enter alone is consumed; Ctrl+Enter steps up.
    spin->setMinFloatValue(0);
    spin->setMaxFloatValue(10);
    spin->setText(QStringLiteral("1"));
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->text(), QStringLiteral("1"));
    // With the same text "1", plain Return changes nothing, but Ctrl+Return steps it to 1.1.
    QTest::keyClick(spin, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(spin->text(), QStringLiteral("1.1"));
}

TEST_F(SpinEditTest, PasteOnlyWhatReadsAsANumber)
{
    // The caret is set after "12", so a refused paste leaves the text unchanged.
    Configure(tNumericSpinEdit::sptNormal, 0, 100, 1, 10, QStringLiteral("12"));
    spin->setCursorPosition(2);
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->text(), QStringLiteral("12"));
    // A whole-number box judges a paste as a whole number: "1e3" after the 1
    // of "12" would show "11e32", which is none.
    for (const char *clip : {".5", "1e3"}) {
        spin->setCursorPosition(1);
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(spin->text(), QStringLiteral("12")) << clip;
        EXPECT_EQ(spin->Value(), 12) << clip;
    }
}

// Every way of pasting inserts at the caret, and only when the result reads
// as a number.
TEST_F(SpinEditTest, EveryPasteFollowsThePasteRule)
{
    struct Case {
        const char *name;
        std::function<void(tNumericSpinEdit *, const QString &)> paste;
    };
    // This opens the box's context menu with a synthetic right-click and takes the active popup.
    // It finds the paste action by the object name edit-paste, and otherwise takes the last action
    // whose text starts with "&Paste".
    const auto menuPaste = [](tNumericSpinEdit *box, const QString &clip) {
        QApplication::clipboard()->setText(clip);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The ASSERTs inside these void lambdas end only the lambda, so a missing menu or action
        // fails the test, and the loop in the caller goes on.
        ASSERT_NE(menu, nullptr);
        QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
        if (!paste)
            for (QAction *action : menu->actions())
                if (action->text().startsWith(QStringLiteral("&Paste")))
                    paste = action;
        ASSERT_NE(paste, nullptr);
        // As a click on the item does: the menu closes, the focus comes back
        // to the box, then the action runs (before the menu is deleted).
        menu->close();
        paste->trigger();
        QApplication::processEvents();
    };
    const auto dropPaste = [](tNumericSpinEdit *box, const QString &clip) {
        QMimeData data;
        data.setText(clip);
        // A point that lands where the caret stands.
        const int caret = box->cursorPosition();
        QPoint at(0, box->height() / 2);
        while (at.x() < box->width() && box->cursorPositionAt(at) != caret)
            at.rx() += 1;
        // A drag-enter event goes to the box before the drop, as a real drag would send it.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &drop);
    };
    const Case ways[] = {
        {"Ctrl+V", [](tNumericSpinEdit *box, const QString &clip) {
             QApplication::clipboard()->setText(clip);
             QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Shift+Insert", [](tNumericSpinEdit *box, const QString &clip) {
             QApplication::clipboard()->setText(clip);
             QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
         }},
        {"context menu", menuPaste},
        {"drop", dropPaste},
    };
    Configure(tNumericSpinEdit::sptNormal, 0, 100, 1, 10, QStringLiteral("12"));
    for (const Case &way : ways) {
        // Each way starts again from "12" with the caret after the 1. An accepted "5" then shows
        // "152", and a refused "abc" leaves "12".
        spin->setText(QStringLiteral("12"));
        spin->setCursorPosition(1);
        way.paste(spin, QStringLiteral("abc"));
        EXPECT_EQ(spin->text(), QStringLiteral("12")) << way.name << ": text that is no number is refused";
        spin->setCursorPosition(1);
        way.paste(spin, QStringLiteral("5"));
        EXPECT_EQ(spin->text(), QStringLiteral("152")) << way.name << ": inserted at the caret";
    }
}

// Focus that comes back from a menu or another window keeps the caret: the
// menu's Paste inserts inside the text, and typing after a window comes
// back to the front goes where the caret stood.
TEST_F(SpinEditTest, FocusComingBackKeepsTheCaret)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 1.0, 0.01, 0.1, QStringLiteral("0.05"));
    // Position 3 in "0.05" lies between "0.0" and "5", so pasting "1" there gives "0.015". A
    // select-all on the focus coming back from the menu would have replaced the whole text
    // instead.
    spin->setCursorPosition(3);
    QApplication::clipboard()->setText(QStringLiteral("1"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), spin->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(spin, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
    ASSERT_NE(paste, nullptr);
    menu->close();
    paste->trigger();
    QApplication::processEvents();
    EXPECT_EQ(spin->text(), QStringLiteral("0.015"));

    // Another window in front, then this one again: no select-all.
    spin->setText(QStringLiteral("14"));
    spin->setCursorPosition(2);
    // A second top-level window takes the activation and the focus away. Activating the test
    // window again must give the box back its focus with the caret at 2 and nothing selected.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(spin->hasFocus());
    EXPECT_FALSE(spin->hasSelectedText());
}

TEST_F(SpinEditTest, APasteIsJudgedAsTheBoxWouldCutIt)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 100.0, 1, 10, QStringLiteral("0"));
    spin->setText(QString());
    // A number up to the box's limit, then text that is no number: what would
    // show is only the number, and that is what is judged.
    QApplication::clipboard()->setText(QStringLiteral("0.") + QString(spin->maxLength() - 2, QLatin1Char('0')) +
                                       QStringLiteral("x"));
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->text().size(), spin->maxLength());
    EXPECT_FALSE(spin->text().contains(QLatin1Char('x')));
}

TEST_F(SpinEditTest, FocusTakenByAnArrowSelectsTheWholeText)
{
    Configure(tNumericSpinEdit::sptNormal, 0, 100, 1, 10, QStringLiteral("12"));
    // The focus starts on the button, so the arrow's press is what moves the focus into the box.
    button->setFocus();
    tSpinArrowButton *up = nullptr;
    // The up arrow is taken as the rightmost of the box's arrow buttons.
    for (tSpinArrowButton *b : spin->findChildren<tSpinArrowButton *>())
        if (!up || b->x() > up->x())
            up = b;
    QTest::mousePress(up, Qt::LeftButton, {}, up->rect().center());
    EXPECT_TRUE(spin->hasFocus());
    // A press alone does not step. The whole text is selected, and it stays selected when the
    // release steps 12 to 13.
    EXPECT_EQ(spin->selectedText(), QStringLiteral("12"));
    QTest::mouseRelease(up, Qt::LeftButton, {}, up->rect().center());
    EXPECT_EQ(spin->selectedText(), QStringLiteral("13"));
    QTest::keyClicks(spin, QStringLiteral("5"));
    EXPECT_EQ(spin->text(), QStringLiteral("5")) << "a digit typed next replaces the text";
}

// A step whose change handler opens a modal box (as an error does) must end
// the hold: the box takes the mouse release, so the arrow would step on.
TEST_F(SpinEditTest, AModalBoxDuringAHoldEndsIt)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 1000.0, 0.001, 0.1, QStringLiteral("1"));
    int boxes = 0;
    // Each box stays open 700 ms of the 1500 ms wait. If the hold went on after the box closed,
    // the repeat would step again and open a second box.
    FailEveryChange(700, boxes);
    tSpinArrowButton *up = nullptr;
    for (tSpinArrowButton *b : spin->findChildren<tSpinArrowButton *>())
        if (!up || b->x() > up->x())
            up = b;
    QTest::mousePress(up, Qt::LeftButton, {}, up->rect().center());
    QTest::qWait(1500);
    EXPECT_EQ(boxes, 1) << "one box for one hold";
    EXPECT_FALSE(up->isHeld());
    // This release stands for the one the modal box took, so it must not step.
    QTest::mouseRelease(up, Qt::LeftButton, {}, up->rect().center());
    QTest::qWait(300);
    EXPECT_EQ(boxes, 1) << "no step on the release the box took";
    // Exactly one step of 0.001 from 1 was taken.
    EXPECT_EQ(spin->text(), QStringLiteral("1.001"));
}

TEST_F(SpinEditTest, AKeyHeldOnAFailingInputShowsOneBox)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 1000.0, 0.001, 0.1, QStringLiteral("1"));
    int boxes = 0;
    FailEveryChange(50, boxes);
    // The press steps once, and its change handler opens a 50 ms box. The five events after it
    // carry autoRepeat set to true and must not step while the key is still down.
    QTest::keyPress(spin, Qt::Key_Up);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(spin, &repeat);
    }
    EXPECT_EQ(boxes, 1);
    QTest::keyRelease(spin, Qt::Key_Up);
    // After the key is released, a fresh press is no repeat and steps again.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(boxes, 2) << "a new press steps again";
}

TEST_F(SpinEditTest, KeyStepKeepsTheCaret)
{
    Configure(tNumericSpinEdit::sptNormal, 0, 100, 1, 10, QStringLiteral("0"));
    spin->setText(QStringLiteral("12"));
    // The caret between "1" and "2" is still at 1 after stepping to "13".
    spin->setCursorPosition(1);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("13"));
    EXPECT_EQ(spin->cursorPosition(), 1);
}

TEST_F(SpinEditTest, ArrowButtonsStepOnReleaseAndRepeatWhileHeld)
{
    Configure(tNumericSpinEdit::sptNormal, 0, 100, 1, 10, QStringLiteral("0"));
    button->setFocus();
    const auto buttons = spin->findChildren<tSpinArrowButton *>();
    ASSERT_EQ(buttons.size(), 2);
    // The up button is the one further right. It must lie within the box's right edge and inside
    // the strip of kButtonStripWidth, with 4 pixels of slack.
    tSpinArrowButton *up = buttons[0]->geometry().x() > buttons[1]->geometry().x() ? buttons[0] : buttons[1];
    EXPECT_LE(up->geometry().right(), spin->width());
    EXPECT_GE(up->geometry().left(), spin->width() - tNumericSpinEdit::kButtonStripWidth - 4);

    const QPoint middle = up->rect().center();
    // A short press followed by a release steps once, on the release, from 0 to 1.
    QTest::mousePress(up, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(spin->hasFocus()) << "a press moves the focus into the box";
    QTest::qWait(100);
    QTest::mouseRelease(up, Qt::LeftButton, {}, middle);
    EXPECT_EQ(spin->text(), QStringLiteral("1"));

    QTest::mousePress(up, Qt::LeftButton, {}, middle);
    QTest::qWait(950);
    // Steps taken during the 950 ms hold are counted before the release. The release adds one more
    // step, so the final value is 1 + whileHeld + 1.
    const int whileHeld = spin->Value() - 1;
    QTest::mouseRelease(up, Qt::LeftButton, {}, middle);
    // The repeat rate is the timer's; a loaded machine delays its ticks, so
    // only that it repeats, and not too fast, is asked.
    EXPECT_GE(whileHeld, 2);
    EXPECT_LE(whileHeld, 6);
    EXPECT_EQ(spin->Value(), 1 + whileHeld + 1);

    const int before = spin->Value();
    QTest::mousePress(up, Qt::LeftButton, {}, middle);
    // The release point (-20, -20) lies outside the button, so the press ends with no step.
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(spin->Value(), before) << "released off the button: no step";
}

TEST_F(SpinEditTest, LabelStandsLeftOfTheBox)
{
    // The margin and caption are set before Configure. The label is parented to the window and not
    // to the box, so it can stand outside the box's rectangle.
    spin->setLabelMargin(8);
    spin->setLabelCaption(QStringLiteral("magnitude"));
    Configure(tNumericSpinEdit::sptFloat, 0.0, 100.0, 0.01, 0.1, QStringLiteral("0"));
    QLabel *label = spin->label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), window.get());
    // geometry().right() is the label's last pixel, so right() + 1 must equal the box's left edge
    // minus the margin of 8. The label is centred vertically: for a box 26 high and a label 16
    // high, it sits 5 below the box's top.
    EXPECT_EQ(label->geometry().right() + 1, spin->geometry().left() - 8);
    EXPECT_EQ(label->y(), spin->y() + (spin->height() - label->height()) / 2);
    // Moving the box moves its label with it and keeps the same gap.
    spin->move(150, 120);
    EXPECT_EQ(label->geometry().right() + 1, spin->geometry().left() - 8);
    EXPECT_GE(spin->minimumSizeHint().height(), spin->fontMetrics().height() + 2);
}

TEST_F(SpinEditTest, ProgramWritesNotifyChangesOnlyNotExits)
{
    Configure(tNumericSpinEdit::sptFloat, 0.0, 100.0, 0.01, 0.1, QStringLiteral("0"));
    // 0.00005 is shown as "5E-5". Writing the same value again does not notify, and 250 is held to
    // 100. That makes two changes, and no exits, because exits come only from leaving the box.
    spin->setFloatValue(0.00005);
    EXPECT_EQ(spin->text(), QStringLiteral("5E-5"));
    spin->setFloatValue(0.00005);
    spin->setFloatValue(250);
    EXPECT_EQ(spin->text(), QStringLiteral("100"));
    EXPECT_EQ(changes->count(), 2);
    EXPECT_EQ(exits->count(), 0);
}

} // namespace

// A box of days takes a time with a unit: in force at once as the nearest
// day, shown as days once left; another unit stays red with the last number
// in force.
TEST_F(SpinEditTest, ABoxOfDaysTakesUnitsAndShowsTheDays)
{
    // Day units are switched on before Configure, so the box takes them from the first keystroke.
    spin->setAcceptsDayUnits(true);
    Configure(tNumericSpinEdit::sptNormal, 1, 100000, 1, 10, QStringLiteral("1"));
    const struct {
        const char *typed;
        int32_t value;
        const char *shown;
    } cases[] = {{"24m", 731, "731"}, {"2y", 731, "731"}, {"1y", 365, "365"}, {"730d", 730, "730"}, {"400", 400, "400"}};
    for (const auto &c : cases) {
        spin->setFocus(Qt::TabFocusReason);
        spin->selectAll();
        QTest::keyClicks(spin, QString::fromLatin1(c.typed));
        EXPECT_EQ(spin->Value(), c.value) << c.typed;
        QTest::keyClick(spin, Qt::Key_Tab);
        EXPECT_EQ(spin->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // A week unit is not taken, so the box is marked invalid. The 400 from the last case stays in
    // force.
    spin->setText(QStringLiteral("3w"));
    EXPECT_FALSE(spin->isValid());
    EXPECT_EQ(spin->Value(), 400) << "the last number shown stays in force";
}
