/*
 * Makes a line edit behave as a number field in which the text itself is the store: Value() parses
 * it on each call and setValue() writes it back through a format mask. Printable keys pass through
 * typeCharacter(), which edits the text or refuses with a beep, while other keys go straight to
 * QLineEdit. With the focus, the base class paints the plain text; without it, paintEvent() draws
 * a freshly formatted copy and leaves text() alone. The range is checked when the focus leaves,
 * not while typing.
 */
#include "dialogs/NumEdit.h"

#include "common/Formats.h"
#include "dialogs/Sound.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>

namespace orvex {

namespace {

// With separators and 2 decimals the mask is "#,##0.00"; with 0 decimals it has no point at all.
QString numberMask(int decimals, bool withSeparators) {
    QString mask = withSeparators ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0) mask += u'.' + QString(decimals, u'0');
    return mask;
}

// QChar::isDigit() would also accept the digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Keys the control leaves to the line edit: navigation, editing and shortcut keys, and the
// control characters (backspace, copy, paste, cut).
bool isPlainCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127) return false;
    return !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

TNumEdit::TNumEdit(QWidget* owner) : QLineEdit(owner) {
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    setValue(0);
}

double TNumEdit::Value() const {
    // Only the digits and the first decimal separator count; thousands separators, blanks and
    // anything else a paste may have brought are ignored.
    const QChar separator = formats::decimalSeparator();
    // The leading zero lets empty text read as 0 and a bare separator before digits read as "0.5".
    // With a comma as decimal separator, "-1.234,5" builds "01234.5" and returns -1234.5.
    QString number = QStringLiteral("0");
    bool separatorTaken = false;
    for (const QChar c : text()) {
        if (isAsciiDigit(c)) {
            number += c;
        } else if (c == separator && !separatorTaken) {
            number += u'.';
            separatorTaken = true;
        }
    }
    const double value = number.toDouble();
    // A minus counts only as the first character. Text without digits, such as a lone "-", gives
    // plain 0 rather than negative zero.
    return number != u"0" && text().startsWith(u'-') ? -value : value;
}

// setText() drops the selection, so it is made again when the field has the focus.
void TNumEdit::setValue(double value) {
    setText(formats::formatFloat(numberMask(FDecimals, false), value));
    selectAllIfFocused();
    update();
}

// The value passes through the text, so decimals dropped by a lower count do not return when the
// count is raised again.
void TNumEdit::setDecimals(int decimals) {
    const double value = Value();
    FDecimals = std::clamp(decimals, 0, 255);
    setValue(value);
}

void TNumEdit::setAlignment(Qt::Alignment alignment) {
    // The vertical bits are dropped because AlignVCenter is added wherever the alignment is used.
    FAlignment = alignment & Qt::AlignHorizontal_Mask;
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    selectAllIfFocused();
    update();
}

// A repaint is enough: shownText() adds the separators when drawing, and setValue() writes none
// into the text.
void TNumEdit::setShowSeparator(bool show) {
    FShowSeparator = show;
    update();
}

QString TNumEdit::formatValue(bool withSeparators) const {
    return formats::formatFloat(numberMask(FDecimals, withSeparators), Value());
}

QString TNumEdit::fixedText() const {
    return formatValue(false);
}

QString TNumEdit::shownText() const {
    return hasFocus() ? text() : formatValue(FShowSeparator);
}

bool TNumEdit::inRange() const {
    // Both limits at 0 mean that no range is set. Once either differs from 0, both apply, so a
    // range of 1 to 10 needs both set.
    if (FMinValue == 0 && FMaxValue == 0) return true;
    const double value = Value();
    return FMinValue <= value && value <= FMaxValue;
}

void TNumEdit::selectAllIfFocused() {
    if (hasFocus()) selectAll();
}

// Empty text does not count as wholly selected.
bool TNumEdit::wholeTextSelected() const {
    return hasSelectedText() && selectedText().size() == text().size();
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    if (!isPlainCharacter(*event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!typeCharacter(event->text().at(0))) Beep();
    // Accepted even when the character was refused, so that the key does not travel on to the
    // parent widget.
    event->accept();
}

bool TNumEdit::typeCharacter(QChar typed) {
    const QChar separator = formats::decimalSeparator();
    // Comma and point both type the decimal separator, whichever of them the process uses.
    if (typed == u',' || typed == u'.') typed = separator;
    if (!isAsciiDigit(typed) && typed != separator && typed != u'-') return false;
    // Nothing may go before the minus sign.
    if (typed != u'-' && cursorPosition() == 0 && !hasSelectedText() && Value() < 0) return false;
    if (typed == separator && FDecimals == 0) return false;

    if (typed == u'-') {
        // Over a full selection the minus starts a new negative number; otherwise it flips the
        // sign of the present one.
        if (wholeTextSelected())
            insert(QStringLiteral("-"));
        else
            toggleSign();
        return true;
    }
    if (typed == separator) {
        typeDecimalSeparator();
        return true;
    }
    if (!makeRoomForDigit()) return false;
    insert(QString(typed));
    return true;
}

// The caret stays between the same two digits: at 2 in "123" it moves to 3 in "-123". It must be
// set after setText(), which sends it to the end.
void TNumEdit::toggleSign() {
    if (Value() == 0) return;
    QString changed = text();
    int caret = cursorPosition();
    if (changed.startsWith(u'-')) {
        changed.remove(0, 1);
        // A caret in front of the minus is already at 0 and cannot move left.
        caret = std::max(0, caret - 1);
    } else {
        changed.prepend(u'-');
        ++caret;
    }
    setText(changed);
    setCursorPosition(caret);
}

void TNumEdit::typeDecimalSeparator() {
    const QChar separator = formats::decimalSeparator();
    if (wholeTextSelected()) {
        insert(QString(separator));
        return;
    }
    const qsizetype existing = text().indexOf(separator);
    // A second separator is never inserted here: the caret jumps behind the existing one, and a
    // partial selection is dropped without deleting its text.
    if (existing >= 0) {
        deselect();
        setCursorPosition(static_cast<int>(existing + 1));
        return;
    }
    if (hasSelectedText()) del();
    const int caret = cursorPosition();
    // The digits after the caret become the decimals: keep only as many as the control takes.
    const QString decimals = text().mid(caret).left(FDecimals);
    // With 2 decimals, a separator typed after the 1 of "1234" gives "1.23" (or "1,23"): the 4 is
    // cut off.
    setText(text().left(caret) + separator + decimals);
    setCursorPosition(caret + 1);
}

// Limits the decimals only; digits typed up to the separator always have room. With 2 decimals and
// the caret right after the point of "1.25", typing 7 first shortens the text to "1.2", then the
// insert makes "1.72". At the end of the text the digit is refused.
bool TNumEdit::makeRoomForDigit() {
    if (hasSelectedText()) return true;
    const qsizetype separatorAt = text().indexOf(formats::decimalSeparator());
    const int caret = cursorPosition();
    if (separatorAt < 0 || caret <= separatorAt) return true;
    if (text().size() - separatorAt - 1 < FDecimals) return true;
    if (caret == text().size()) return false;
    // The decimals are complete: the typed digit pushes the last one out.
    QString shortened = text();
    shortened.chop(1);
    setText(shortened);
    setCursorPosition(caret);
    return true;
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    // Rewrites the text in fixed notation before editing starts, so leftovers of an earlier paste
    // disappear.
    setText(fixedText());
    QLineEdit::focusInEvent(event);
    selectAll();
    // Read by the mouse press that follows; focus gained in another way clears it.
    focusedByMouse_ = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
    // Switching to another window is not leaving the field.
    const bool leavesField =
        event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (!leavesField || inRange()) return;
    // Taken before the handler runs, to tell afterwards whether the handler moved the focus.
    QWidget* target = QApplication::focusWidget();
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        Beep();
    // The handler may send the focus elsewhere on purpose; otherwise it comes back here.
    if (QApplication::focusWidget() != target) return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // A click that brings the focus selects the whole content.
    if (focusedByMouse_) selectAll();
    // Cleared after one press, so that the next click places the caret as usual.
    focusedByMouse_ = false;
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Only the frame comes from the style; the text is drawn by hand because it may differ from
    // text().
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    // The same text area the line edit itself uses (its contents less its 2 by 1 pixel margins).
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    area = area.marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, static_cast<int>(FAlignment | Qt::AlignVCenter), shownText());
}

}  // namespace orvex
