#pragma once
// A numeric edit control: keeps a floating-point value in its text, accepts only the characters of
// a number, limits the decimal places while typing, shows the value with thousands separators and
// the chosen alignment while it has no focus, and can check a range when the focus leaves it.

#include <QLineEdit>

#include <functional>

namespace orvex {

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* owner = nullptr);

    double Value() const;
    void setValue(double value);

    int Decimals() const { return FDecimals; }
    void setDecimals(int decimals);

    Qt::Alignment Alignment() const { return FAlignment; }
    // Hides QLineEdit::setAlignment: also selects the whole text when focused and repaints.
    void setAlignment(Qt::Alignment alignment);

    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool show);

    double MinValue() const { return FMinValue; }
    void setMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double value) { FMaxValue = value; }

    // Called when the value is outside [MinValue, MaxValue] as the focus leaves; without it the
    // control beeps. Either way the focus stays in the control.
    std::function<void(QObject* sender)> OnOutOfRange;

    // The text as the operator sees it: the edited text while focused, otherwise the value with
    // the thousands separators (when shown) and the decimal places.
    QString shownText() const;
    // The value in fixed notation with Decimals places, the process's decimal separator.
    QString fixedText() const;
    bool inRange() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a typed character does; false when it is refused.
    bool typeCharacter(QChar typed);
    bool wholeTextSelected() const;
    void toggleSign();
    void typeDecimalSeparator();
    bool makeRoomForDigit();
    void selectAllIfFocused();
    QString formatValue(bool withSeparators) const;

    Qt::Alignment FAlignment = Qt::AlignRight;
    int FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    bool focusedByMouse_ = false;
};

}  // namespace orvex
