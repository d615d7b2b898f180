// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumericSpinEdit.h"

#include "ModalWatch.h"
#include "SpinArrowButton.h"
#include "model/Extended.h"
#include "model/DayText.h"
#include "model/NumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

std::string Utf8(const QString &text) { return text.toStdString(); }

} // namespace

tNumericSpinEdit::tNumericSpinEdit(QWidget *parent)
    : QLineEdit(QStringLiteral("0"), parent),
      downButton_(new tSpinArrowButton(tSpinArrowButton::tArrow::Down, this)),
      upButton_(new tSpinArrowButton(tSpinArrowButton::tArrow::Up, this))
{
    setTextMargins(0, 0, kButtonStripWidth, 0);
    setDragEnabled(false);
    // Dropped text goes through the paste rule (dropEvent).
    setAcceptDrops(true);
    for (tSpinArrowButton *button : {downButton_, upButton_}) {
        const int direction = button == upButton_ ? 1 : -1;
        connect(button, &tSpinArrowButton::pressed, this, [this] {
            // The press has already given this box the focus as a mouse
            // click would, which leaves the caret where it was; focus taken
            // through an arrow selects the whole text as the keyboard does.
            if (!hasFocus())
                setFocus(Qt::OtherFocusReason);
            else if (focusTakenByPress_ && autoSelect_)
                selectAll();
            focusTakenByPress_ = false;
        });
        connect(button, &tSpinArrowButton::stepRequested, this,
                [this, direction] { stepBy(direction, false, tStepSource::ArrowButton); });
    }
    connect(this, &QLineEdit::textChanged, this, [this] {
        noteText();
        if (!loading_)
            emit OnChange(this);
    });
    placeButtons();
}

QString tNumericSpinEdit::decimalSeparator() const { return locale().decimalPoint(); }
QString tNumericSpinEdit::groupSeparator() const { return locale().groupSeparator(); }

void tNumericSpinEdit::finishLoading()
{
    if (spinType_ == sptFloat)
        setFloatValue(FloatValue());
    else
        setValue(Value());
    setMinimumHeight(minimumHeight());
    loading_ = false;
}

void tNumericSpinEdit::setTextIfChanged(const QString &newText)
{
    if (newText != text())
        setText(newText);
    confirmText();
}

int32_t tNumericSpinEdit::Value() const
{
    const std::string raw = Utf8(text());
    if (TrimBlanks(raw).empty())
        return 0;
    // Text that is no number leaves the last value the box showed in force.
    return ParseWholeText(raw).value_or(lastWhole_);
}

bool tNumericSpinEdit::isValid() const
{
    const std::string raw = Utf8(text());
    if (TrimBlanks(raw).empty())
        return true;
    return spinType_ == sptFloat ? ParseTyped(raw).has_value() : ParseWholeText(raw).has_value();
}

// The value of a text that is a number, once confirmed (written, stepped,
// left or entered), is the one that stays in force while a text that is
// none is shown: not a prefix seen while typing ("3" of "3-00").
void tNumericSpinEdit::confirmText()
{
    const std::string raw = Utf8(text());
    if (TrimBlanks(raw).empty() || !isValid())
        return;
    if (const auto whole = ParseWholeText(raw))
        lastWhole_ = *whole;
    if (const auto real = ParseTyped(raw))
        lastFloat_ = *real;
}

// Marks a text that is no number: its colour, and a tooltip that says what
// stays in force.
void tNumericSpinEdit::noteText()
{
    const bool valid = isValid();
    if (valid == !invalid_)
        return;
    invalid_ = !valid;
    showMarks();
}

void tNumericSpinEdit::SetProblem(const QString &why)
{
    if (why == problem_)
        return;
    problem_ = why;
    showMarks();
}

// Red, with a tooltip saying why, while the text is no number or the model
// refuses the value; the normal look and tooltip otherwise.
void tNumericSpinEdit::showMarks()
{
    const bool marked = invalid_ || !problem_.isEmpty();
    if (marked && !marked_) {
        normalPalette_ = palette();
        normalToolTip_ = toolTip();
        QPalette red = palette();
        // Red reads on light and dark backgrounds alike.
        red.setColor(QPalette::Text, QColor(0xe0, 0x30, 0x30));
        setPalette(red);
    } else if (!marked && marked_) {
        setPalette(normalPalette_);
        setToolTip(normalToolTip_);
    }
    marked_ = marked;
    if (invalid_) {
        const QString inForce = spinType_ == sptFloat ? locale().toString(lastFloat_, 'g', 15) : QString::number(lastWhole_);
        setToolTip(QStringLiteral("\"%1\" is not a number; %2 stays in force until it is corrected (Escape restores it)")
                       .arg(text(), inForce));
    } else if (!problem_.isEmpty()) {
        setToolTip(problem_);
    }
}

int32_t tNumericSpinEdit::holdWhole(int32_t value) const
{
    const bool active =
        minValue_ != maxValue_ || checkMinValue_ != checkMaxValue_ || (checkMinValue_ && checkMaxValue_);
    if (!active)
        return value;
    if (checkMinValue_ && value < minValue_)
        return minValue_;
    if (checkMaxValue_ && value > maxValue_)
        return maxValue_;
    return value;
}

void tNumericSpinEdit::setValue(int32_t value) { setTextIfChanged(QString::number(holdWhole(value))); }

double tNumericSpinEdit::FloatValue() const
{
    const std::string raw = Utf8(text());
    if (TrimBlanks(raw).empty())
        return 0.0;
    double value = ParseTyped(raw).value_or(lastFloat_);
    if (precision_ != 0) {
        const double scale = std::pow(10.0, precision_);
        value = std::round(value * scale) / scale;
    }
    return value;
}

// The locale's decimal separator, a full stop or a comma: these inputs have
// no thousands grouping for either to be mistaken for.
std::optional<double> tNumericSpinEdit::ParseTyped(const std::string &text) const
{
    // A time with a unit is the whole days it gives.
    if (dayUnits_ && HasDayUnit(TrimBlanks(text))) {
        const auto days = ParseWholeDays(TrimBlanks(text));
        return days ? std::optional<double>(*days) : std::nullopt;
    }
    auto value = ParseReal(text, Utf8(decimalSeparator()));
    for (const char *separator : {".", ","})
        if (!value)
            value = ParseReal(text, separator);
    return value;
}

double tNumericSpinEdit::holdReal(double value) const
{
    const bool active = minFloatValue_ != maxFloatValue_ || checkMinValue_ != checkMaxValue_;
    if (!active)
        return value;
    return std::clamp(value, minFloatValue_, maxFloatValue_);
}

void tNumericSpinEdit::setFloatValue(double value)
{
    value = holdReal(value);
    QString formatted;
    if (precision_ > 0)
        formatted = locale().toString(value, 'f', precision_).remove(groupSeparator());
    else
        formatted = QString::fromStdString(FormatGeneral(value, Utf8(decimalSeparator())));
    setTextIfChanged(formatted);
}

void tNumericSpinEdit::stepBy(int direction, bool page, tStepSource source)
{
    const int oldStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int oldLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const bool hadMinus = text().contains(QLatin1Char('-'));

    if (spinType_ == sptNormal) {
        const int64_t step = page ? incrementPage_ : increment_;
        // Whole numbers wrap at 32 bits like the rest of the program's integer arithmetic.
        setValue(static_cast<int32_t>(static_cast<uint32_t>(int64_t{Value()} + direction * step)));
    } else {
        const double step = page ? incrementFloatPage_ : incrementFloat_;
        const tExtended sum = static_cast<tExtended>(FloatValue()) + direction * static_cast<tExtended>(step);
        setFloatValue(static_cast<double>(sum));
    }

    int start = oldStart;
    if (source == tStepSource::ArrowButton) {
        const bool hasMinus = text().contains(QLatin1Char('-'));
        if (hadMinus && !hasMinus)
            start = std::max(0, start - 1);
        else if (!hadMinus && hasMinus)
            ++start;
    }
    start = std::min<int>(start, static_cast<int>(text().size()));
    if (oldLength > 0)
        setSelection(start, std::min<int>(oldLength, static_cast<int>(text().size()) - start));
    else
        setCursorPosition(start);

    if (!page)
        emit(direction > 0 ? OnUpClick(this) : OnDownClick(this));
}

bool tNumericSpinEdit::acceptsCharacter(const QString &typed) const
{
    if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128)
        return true;
    const bool sign = typed == QLatin1String("+") || typed == QLatin1String("-");
    if (spinType_ == sptNormal) {
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        // A time's unit after its number, and the decimals a number of months
        // or years may have ("1.5y").
        if (dayUnits_ && (typed == QLatin1String("d") || typed == QLatin1String("m") || typed == QLatin1String("y") ||
                          typed == QLatin1String(".")))
            return true;
        return sign && caret <= 1;
    }
    if (dayUnits_ && (typed == QLatin1String("d") || typed == QLatin1String("m") || typed == QLatin1String("y")))
        return true;
    return sign || typed == QLatin1String("E") || typed == QLatin1String("e") || typed == decimalSeparator() ||
           typed == groupSeparator() || typed == QLatin1String(".") || typed == QLatin1String(",");
}

void tNumericSpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        return;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier) {
        pasteText(QApplication::clipboard()->text());
        return;
    }
    // Arrow keys step by the arrow step, page keys by the page step.
    const struct {
        int key;
        int direction;
        bool page;
    } steps[] = {{Qt::Key_Up, 1, false}, {Qt::Key_Down, -1, false}, {Qt::Key_PageUp, 1, true}, {Qt::Key_PageDown, -1, true}};
    for (const auto &step : steps) {
        if (event->key() == step.key) {
            keyStep(event, step.direction, step.page);
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && invalid_) {
        restoreValid();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter alone is consumed, confirming the text; Ctrl+Enter acts as the Up key.
        if (event->modifiers() & Qt::ControlModifier)
            keyStep(event, 1, false);
        else
            confirmText();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (printable && !acceptsCharacter(typed)) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void tNumericSpinEdit::keyStep(QKeyEvent *event, int direction, bool page)
{
    // A key held down on an input whose step fails would otherwise open one
    // error box after another: once a step has opened a modal window, the
    // key's repeats are ignored until it is pressed anew.
    if (event->isAutoRepeat() && keyRepeatEnded_) {
        event->accept();
        return;
    }
    keyRepeatEnded_ = false;
    tModalWatch watch(this);
    stepBy(direction, page, tStepSource::Key);
    if (watch.blocked())
        keyRepeatEnded_ = true;
}

void tNumericSpinEdit::pasteText(const QString &clip)
{
    if (isReadOnly())
        return;
    QString result = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    // The box keeps no more than its maximum length: the text judged is the
    // one that would show, cut as the insertion cuts it.
    const qsizetype room = std::max<qsizetype>(0, maxLength() - (result.size() - length));
    const QString inserted = clip.left(room);
    result.replace(start, length, inserted);
    // A paste that would leave no number is refused whole, as typing a
    // character that makes none is: a whole number by the whole-number rule.
    const std::string judged = Utf8(result);
    if (spinType_ == sptFloat ? !ParseTyped(judged) : !ParseWholeText(judged))
        return;
    insert(inserted);
}

void tNumericSpinEdit::restoreValid()
{
    if (spinType_ == sptFloat)
        setFloatValue(lastFloat_);
    else
        setValue(lastWhole_);
    selectAll();
}

bool tNumericSpinEdit::event(QEvent *event)
{
    // Escape in a box showing no number restores it, before the window's
    // Escape (Stop) sees the key.
    if (event->type() == QEvent::ShortcutOverride && invalid_ &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void tNumericSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Paste from the menu follows the same rule as the paste key.
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") ||
            (!pasteCaption.isEmpty() && action->text().section(QLatin1Char('\t'), 0, 0) == pasteCaption)) {
            action->setObjectName(QStringLiteral("edit-paste"));
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { pasteText(QApplication::clipboard()->text()); });
        }
    }
    menu->popup(event->globalPos());
}

void tNumericSpinEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText() && !isReadOnly())
        event->acceptProposedAction();
    else
        event->ignore();
}

void tNumericSpinEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && !isReadOnly()) {
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void tNumericSpinEdit::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText() || isReadOnly()) {
        event->ignore();
        return;
    }
    // A drop inserts at the place it lands, under the same rule as a paste.
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    pasteText(event->mimeData()->text());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void tNumericSpinEdit::mousePressEvent(QMouseEvent *event)
{
    focusTakenByPress_ = false;
    QLineEdit::mousePressEvent(event);
}

void tNumericSpinEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle-button paste of X11 obeys the paste rule as well.
    if (event->button() == Qt::MiddleButton) {
        pasteText(QApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void tNumericSpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Tab selects the whole text, as does a press on an arrow button (which
    // reports it). A click places the caret, and focus coming back from a
    // popup menu or another window keeps the caret and selection as they
    // were, so that the menu's Paste inserts where the caret stood.
    focusTakenByPress_ = event->reason() == Qt::MouseFocusReason;
    if (autoSelect_ && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        selectAll();
}

void tNumericSpinEdit::exitRewrite()
{
    if (text().isEmpty() && allowNullValue_)
        return;
    // Text that is no number stays as typed, marked, and is not replaced.
    if (invalid_)
        return;
    if (spinType_ == sptFloat) {
        setFloatValue(FloatValue());
    } else {
        const int32_t value = Value();
        // A time with a unit is shown as the days it gives.
        if (holdWhole(value) != value || (dayUnits_ && HasDayUnit(Utf8(text()))))
            setValue(value);
    }
}

std::optional<int32_t> tNumericSpinEdit::ParseWholeText(const std::string &raw) const
{
    return dayUnits_ ? ParseWholeDays(TrimBlanks(raw)) : ParseWhole(raw);
}

void tNumericSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the window or opening a menu keeps this the window's focused
    // control; the exit comes when the focus moves on inside the window.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    confirmText();
    exitRewrite();
    emit OnExit(this);
}

int tNumericSpinEdit::minimumHeight() const
{
    const int fontHeight = fontMetrics().height();
    const int systemHeight = QFontMetrics(QApplication::font()).height();
    const int border = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    return fontHeight + std::min(fontHeight, systemHeight) / 4 + 2 + 4 * border;
}

QSize tNumericSpinEdit::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    size.setHeight(std::max(size.height(), minimumHeight()));
    return size;
}

QSize tNumericSpinEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    size.setHeight(std::max(size.height(), minimumHeight()));
    return size;
}

void tNumericSpinEdit::placeButtons()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int half = kButtonStripWidth / 2;
    const int left = width() - frame - kButtonStripWidth;
    const int height = std::max(0, this->height() - 2 * frame);
    downButton_->setGeometry(left, frame, half, height);
    upButton_->setGeometry(left + half, frame, half, height);
}

void tNumericSpinEdit::setLabelCaption(const QString &caption)
{
    if (!label_ && parentWidget()) {
        label_ = new QLabel(parentWidget());
        label_->setFont(font());
    }
    if (label_) {
        // The caption names the box for a screen reader, and an access key
        // marked in it would focus the box.
        label_->setText(caption);
        label_->setBuddy(this);
        setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        label_->adjustSize();
        placeLabel();
    }
}

void tNumericSpinEdit::setLabelMargin(int pixels)
{
    labelMargin_ = pixels;
    placeLabel();
}

void tNumericSpinEdit::placeLabel()
{
    if (!label_)
        return;
    label_->adjustSize();
    const QRect box = geometry();
    label_->move(box.left() - label_->width() - labelMargin_, box.top() + (box.height() - label_->height()) / 2);
}

void tNumericSpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButtons();
    placeLabel();
}

void tNumericSpinEdit::moveEvent(QMoveEvent *event)
{
    QLineEdit::moveEvent(event);
    placeLabel();
}

void tNumericSpinEdit::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    if (label_)
        label_->show();
    placeLabel();
}

void tNumericSpinEdit::hideEvent(QHideEvent *event)
{
    QLineEdit::hideEvent(event);
    if (label_ && !event->spontaneous() && isHidden())
        label_->hide();
}

void tNumericSpinEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        if (label_)
            label_->setFont(font());
        setMinimumHeight(minimumHeight());
        placeLabel();
    }
}
