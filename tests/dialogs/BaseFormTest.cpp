/*
 * Drives the two base windows with simulated keys and clicks and checks what the user would see.
 * EntryForm fills a single form with two line edits, a grid and a memo, so each test can send
 * Enter to another kind of widget. The focus tests first call showActive, because widgets take
 * keyboard focus only in the active window.
 */
#include "dialogs/C_Form5.h"

#include "tests/dialogs/DialogTesting.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

struct EntryForm : TF_Single_Form5 {
    QLineEdit* first = new QLineEdit(this);
    QLineEdit* second = new QLineEdit(this);
    QTableView* grid = new QTableView(this);
    QPlainTextEdit* memo = new QPlainTextEdit(this);
    // The grid does not own the model, so it lives in the form itself, two rows by three columns.
    QStandardItemModel model{2, 3};

    EntryForm() {
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, grid, memo})
            clientLayout()->addWidget(w);
        grid->setModel(&model);
    }
};

TEST(SingleForm, EnterMovesToTheNextField) {
    EntryForm form;
    ASSERT_TRUE(showActive(form));
    form.first->setFocus();
    QTest::keyClick(form.first, Qt::Key_Return);
    EXPECT_TRUE(form.second->hasFocus());
    EXPECT_TRUE(form.isVisible());
}

TEST(SingleForm, EnterInAGridMovesToTheNextColumnAndWraps) {
    EntryForm form;
    ASSERT_TRUE(showActive(form));
    form.grid->setFocus();
    form.grid->setCurrentIndex(form.model.index(1, 1));
    QTest::keyClick(form.grid, Qt::Key_Return);
    // From (1, 1) Return reaches (1, 2), the last column; the next Enter wraps to (1, 0) in the
    // same row.
    EXPECT_EQ(form.grid->currentIndex(), form.model.index(1, 2));
    QTest::keyClick(form.grid, Qt::Key_Enter);
    EXPECT_EQ(form.grid->currentIndex(), form.model.index(1, 0));
    EXPECT_TRUE(form.grid->hasFocus());
}

TEST(SingleForm, EnterInAMemoStartsANewLine) {
    EntryForm form;
    ASSERT_TRUE(showActive(form));
    form.memo->setFocus();
    QTest::keyClicks(form.memo, QStringLiteral("a"));
    QTest::keyClick(form.memo, Qt::Key_Return);
    QTest::keyClicks(form.memo, QStringLiteral("b"));
    EXPECT_EQ(form.memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(form.memo->hasFocus());
}

TEST(SingleForm, SairAndEscapeClose) {
    EntryForm form;
    EXPECT_EQ(form.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(form.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    ASSERT_TRUE(showActive(form));
    form.B_Sair->click();
    EXPECT_FALSE(form.isVisible());
    // Closing only hides the form, so the same object can be shown again for the Escape half.
    ASSERT_TRUE(showActive(form));
    form.first->setFocus();
    QTest::keyClick(form.first, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST(GlobalForm, HasTheToolBarAndThePlaceholderCaption) {
    TF_Global_Form5 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(form.Panel_TopToolBar->height(), 5);
    EXPECT_NE(form.ToolBar1, nullptr);
}

}  // namespace
}  // namespace orvex::test
