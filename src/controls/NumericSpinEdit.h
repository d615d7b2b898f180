// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <optional>
#include <string>
#include <QPointer>

#include <cstdint>

class QLabel;
class tSpinArrowButton;

// A one-line numeric input with two arrow buttons inside its right end and a
// caption label to its left. The text is the only store of the value: every
// read parses it and every write formats into it, so what the user sees is
// always what the program reads.
class tNumericSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    enum tSpinType { sptNormal, sptFloat };

    explicit tNumericSpinEdit(QWidget *parent = nullptr);

    // Settings, applied while the window is built.
    // A full stop reads as the decimal point too, where the locale's is
    // another: for inputs whose values are usually written in the C locale.
    void setAcceptFullStop(bool accept) { acceptFullStop_ = accept; }
    // A whole number of days that also takes a time with a unit (24m, 2y,
    // 730d), rounded to the nearest day and shown as days once confirmed.
    void setAcceptsDayUnits(bool accept) { dayUnits_ = accept; }
    // A value that reads but that the model cannot take: shown red with the
    // reason as its tooltip until cleared with an empty reason.
    void SetProblem(const QString &why);
    QString problem() const { return problem_; }

    void setSpinType(tSpinType type) { spinType_ = type; }
    tSpinType spinType() const { return spinType_; }
    void setMinValue(int32_t value) { minValue_ = value; }
    void setMaxValue(int32_t value) { maxValue_ = value; }
    int32_t minValue() const { return minValue_; }
    void setCheckMinValue(bool on) { checkMinValue_ = on; }
    void setCheckMaxValue(bool on) { checkMaxValue_ = on; }
    void setMinFloatValue(double value) { minFloatValue_ = value; }
    void setMaxFloatValue(double value) { maxFloatValue_ = value; }
    void setIncrement(int32_t step) { increment_ = step; }
    void setIncrementPage(int32_t step) { incrementPage_ = step; }
    void setIncrementFloat(double step) { incrementFloat_ = step; }
    void setIncrementFloatPage(double step) { incrementFloatPage_ = step; }
    void setPrecision(int decimals) { precision_ = decimals; }
    void setAllowNullValue(bool on) { allowNullValue_ = on; }
    void setAutoSelect(bool on) { autoSelect_ = on; }
    void setLabelCaption(const QString &caption);
    void setLabelMargin(int pixels);
    QLabel *label() const { return label_; }

    // Ends the building: the text is rewritten once in the form of the mode,
    // without a change notification, and notifications start.
    void finishLoading();

    // The whole-number read: blank text reads 0, anything but a 32-bit whole
    // number reads the last whole number confirmed (written, stepped, left
    // or entered; it stays in force while the text, marked, is none). No
    // limit is applied.
    int32_t Value() const;
    // Whether the text is blank or a number of the box's kind.
    bool isValid() const;
    // Writes through the whole-number limit rule.
    void setValue(int32_t value);
    // The real read with the user's decimal separator, a full stop or a
    // comma; unreadable text reads the last value confirmed. No limit is
    // applied.
    double FloatValue() const;
    // Writes through the real limit rule, in the general form.
    void setFloatValue(double value);

    enum class tStepSource { Key, ArrowButton };
    void stepBy(int direction, bool page, tStepSource source);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kButtonStripWidth = 20;

signals:
    void OnChange(tNumericSpinEdit *sender);
    void OnExit(tNumericSpinEdit *sender);
    void OnUpClick(tNumericSpinEdit *sender);
    void OnDownClick(tNumericSpinEdit *sender);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setTextIfChanged(const QString &text);
    bool acceptsCharacter(const QString &typed) const;
    void pasteText(const QString &clip);
    void keyStep(QKeyEvent *event, int direction, bool page);
    int32_t holdWhole(int32_t value) const;
    double holdReal(double value) const;
    // The text as a number in the locale's form, or with a full stop where
    // that is accepted.
    std::optional<double> ParseTyped(const std::string &text) const;
    // A whole number, or with day units a time.
    std::optional<int32_t> ParseWholeText(const std::string &raw) const;
    void showMarks();
    void noteText();
    void confirmText();
    void restoreValid();
    void exitRewrite();
    void placeButtons();
    void placeLabel();
    int minimumHeight() const;
    QString decimalSeparator() const;
    QString groupSeparator() const;

    tSpinType spinType_ = sptNormal;
    int32_t minValue_ = 0, maxValue_ = 0;
    bool checkMinValue_ = false, checkMaxValue_ = false;
    double minFloatValue_ = 0.0, maxFloatValue_ = 0.0;
    int32_t increment_ = 1, incrementPage_ = 10;
    double incrementFloat_ = 0.1, incrementFloatPage_ = 1.0;
    int precision_ = 0;
    bool allowNullValue_ = true;
    bool autoSelect_ = true;
    bool acceptFullStop_ = false;
    bool dayUnits_ = false;
    // The value of the last text that was a number: in force while the text
    // is none.
    int32_t lastWhole_ = 0;
    double lastFloat_ = 0.0;
    bool invalid_ = false;
    QString problem_;
    bool marked_ = false; // shown red: invalid_ or a problem
    QPalette normalPalette_;
    QString normalToolTip_;
    int labelMargin_ = 4;
    bool loading_ = true;
    bool focusTakenByPress_ = false;
    bool keyRepeatEnded_ = false;

    tSpinArrowButton *downButton_;
    tSpinArrowButton *upButton_;
    QPointer<QLabel> label_;
};
