/*
 * Tests the numeric edit: which keys it accepts, how it shows and reads numbers, and when it lets
 * the focus leave. A table of typing cases covers the single keys, each giving a start text, a
 * caret, the keys and the expected outcome. The remaining tests use NumEditWindow, whose second
 * field gives the focus somewhere to go, or a bare edit when only text and value matter. Refused
 * input is observed through BeepCounter.
 */
#include "dialogs/NumEdit.h"

#include "tests/dialogs/DialogTesting.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

// A window with the numeric edit and a second field to move the focus to.
struct NumEditWindow {
    // Declared first because the two edits take it as their parent while the members are being
    // initialised.
    QWidget window;
    TNumEdit* edit = new TNumEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    NumEditWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
    }
    // Gives the edit the focus as the Tab key would, which selects its whole text. The result is
    // false when the window never became active, so callers assert it.
    bool focusEdit() {
        if (!showActive(window)) return false;
        edit->setFocus(Qt::TabFocusReason);
        return edit->hasFocus();
    }
};

// Carets count the characters to their left. The texts use the decimal comma, and each refused key
// is expected to beep once.
struct TypingCase {
    const char* name;
    int decimals;
    const char* startText;
    int caret;  // -1: the whole text stays selected
    const char* keys;
    const char* expectedText;
    int expectedCaret;
    int expectedBeeps;
};

// GoogleTest finds this by the argument's namespace and prints the case name instead of the raw
// bytes of the structure.
void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

class NumEditTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(NumEditTyping, TypesAsTheControlAllows) {
    const TypingCase& c = GetParam();
    NumEditWindow w;
    w.edit->setDecimals(c.decimals);
    ASSERT_TRUE(w.focusEdit());
    // Text and caret are set after the focus arrives, because taking the focus selects everything
    // and would undo the caret.
    w.edit->setText(QString::fromUtf8(c.startText));
    if (c.caret >= 0)
        w.edit->setCursorPosition(c.caret);
    else
        w.edit->selectAll();
    // Created last, so that it counts only the beeps caused by the typed keys.
    BeepCounter beeps;
    QTest::keyClicks(w.edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.expectedText));
    EXPECT_EQ(w.edit->cursorPosition(), c.expectedCaret);
    EXPECT_EQ(beeps.count(), c.expectedBeeps);
}

// In SeparatorCutsExtraDecimals a comma after the 1 of 12345 would give 1,2345, which is cut to
// two decimals: 1,23. In DigitPushesTheLastOut a 9 typed after the comma of 1,23 gives 1,92
// because the 3 drops off; with the caret at the end there is nothing to push out, so the digit is
// refused with a beep.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumEditTyping,
    ::testing::Values(TypingCase{"MinusOnZeroChangesNothing", 2, "0,00", 4, "-", "0,00", 4, 0},
                      TypingCase{"MinusMakesNegative", 0, "5", 1, "-", "-5", 2, 0},
                      TypingCase{"MinusMakesPositive", 0, "-5", 2, "-", "5", 1, 0},
                      TypingCase{"MinusReplacesWholeSelection", 2, "12,00", -1, "-", "-", 1, 0},
                      TypingCase{"SeparatorJumpsAfterExisting", 2, "12,50", 0, ",", "12,50", 3, 0},
                      TypingCase{"FullStopIsTheSeparator", 2, "1234", 2, ".", "12,34", 3, 0},
                      TypingCase{"SeparatorCutsExtraDecimals", 2, "12345", 1, ",", "1,23", 2, 0},
                      TypingCase{"SeparatorRefusedWithoutDecimals", 0, "12", 2, ",", "12", 2, 1},
                      TypingCase{"LetterRefused", 2, "12", 2, "a", "12", 2, 1},
                      TypingCase{"NothingBeforeTheMinus", 2, "-12", 0, "3", "-12", 0, 1},
                      TypingCase{"DigitPushesTheLastOut", 2, "1,23", 2, "9", "1,92", 3, 0},
                      TypingCase{"DigitRefusedWhenDecimalsComplete", 2, "1,23", 4, "9", "1,23", 4,
                                 1},
                      TypingCase{"BackspaceAlwaysAllowed", 2, "1,23", 4, "\b", "1,2", 3, 0},
                      TypingCase{"DigitsAndSeparator", 2, "", 0, "12.5", "12,5", 4, 0},
                      TypingCase{"DigitsReplaceSelection", 2, "77,00", -1, "3", "3", 1, 0}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

// The thousands separators belong to the display only: they vanish while the edit has the focus
// and return when it leaves, unless they are switched off.
TEST(NumEdit, ShowsThousandsSeparatorsOnlyWithoutFocus) {
    NumEditWindow w;
    w.edit->setValue(1234.56);
    EXPECT_EQ(w.edit->shownText(), QStringLiteral("1.234,56"));
    ASSERT_TRUE(w.focusEdit());
    EXPECT_EQ(w.edit->shownText(), QStringLiteral("1234,56"));
    EXPECT_EQ(w.edit->selectedText(), QStringLiteral("1234,56"));
    w.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.edit->shownText(), QStringLiteral("1.234,56"));
    w.edit->setShowSeparator(false);
    EXPECT_EQ(w.edit->shownText(), QStringLiteral("1234,56"));
}

TEST(NumEdit, ReadsOnlyDigitsAndTheFirstSeparator) {
    TNumEdit edit;
    // Full stops are skipped, the first comma is the decimal separator and the second is dropped,
    // so the digits read as -1234.56.
    edit.setText(QStringLiteral("-1.234,5,6"));
    EXPECT_DOUBLE_EQ(edit.Value(), -1234.56);
    edit.setText(QString());
    EXPECT_DOUBLE_EQ(edit.Value(), 0);
    edit.setText(QStringLiteral("-0"));
    EXPECT_DOUBLE_EQ(edit.Value(), 0);
    edit.setDecimals(0);
    edit.setValue(7.4);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
}

TEST(NumEdit, OutOfRangeKeepsTheFocusAndBeeps) {
    NumEditWindow w;
    w.edit->setMinValue(1);
    w.edit->setMaxValue(10);
    ASSERT_TRUE(w.focusEdit());
    BeepCounter beeps;
    // Replaces the selected text with 0, which is below the minimum of 1, so Tab is refused.
    QTest::keyClicks(w.edit, QStringLiteral("0"));
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(beeps.count(), 1);
    // The refused text is selected again, so the 5 typed next replaces it instead of making 05.
    EXPECT_EQ(w.edit->selectedText(), w.edit->text());

    QTest::keyClicks(w.edit, QStringLiteral("5"));
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_EQ(beeps.count(), 1);
}

TEST(NumEdit, OutOfRangeCallsItsHandlerInsteadOfBeeping) {
    NumEditWindow w;
    w.edit->setMinValue(1);
    w.edit->setMaxValue(10);
    int calls = 0;
    // The handler takes the place of the beep only; the focus stays in the edit all the same.
    w.edit->OnOutOfRange = [&](QObject* sender) {
        EXPECT_EQ(sender, w.edit);
        ++calls;
    };
    ASSERT_TRUE(w.focusEdit());
    BeepCounter beeps;
    QTest::keyClicks(w.edit, QStringLiteral("11"));
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_TRUE(w.edit->hasFocus());
}

TEST(NumEdit, WithoutBoundsAnyValueLeaves) {
    NumEditWindow w;
    ASSERT_TRUE(w.focusEdit());
    BeepCounter beeps;
    // With neither bound set there is no range to check, so a large negative number leaves without
    // a beep.
    QTest::keyClicks(w.edit, QStringLiteral("-"));
    QTest::keyClicks(w.edit, QStringLiteral("99999"));
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_EQ(beeps.count(), 0);
}

TEST(NumEdit, AClickThatBringsTheFocusSelectsEverything) {
    NumEditWindow w;
    w.edit->setValue(42);
    ASSERT_TRUE(showActive(w.window));
    // The focus must start elsewhere, since the click selects everything only when it brings the
    // focus.
    w.other->setFocus();
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(3, w.edit->height() / 2));
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), QStringLiteral("42,00"));
}

}  // namespace
}  // namespace orvex::test
