/*
 * Tests the tabular report and its preview window. Reports of a chosen length are split into pages
 * and written as PDF, then shown in PreviewWindow, where keys and buttons scroll and turn pages.
 * Most preview tests send keys to the page number field, which holds the focus, and read the
 * result from the viewer's page and its vertical scroll bar.
 */
#include "dialogs/NumEdit.h"
#include "dialogs/PageViewer.h"
#include "dialogs/U_Preview.h"

#include "tests/dialogs/DialogTesting.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

// Builds a report of numbered rows with header and footer lines; 0 skips the loop and leaves a
// report without rows.
TTabularReport sampleReport(int rows) {
    TTabularReport report(QStringLiteral("Relação de Códigos de Erro"),
                          {{QStringLiteral("Código"), 1, Qt::AlignRight},
                           {QStringLiteral("Descrição"), 4, Qt::AlignLeft}});
    for (int i = 1; i <= rows; ++i)
        report.addRow({QString::number(i), QStringLiteral("Mensagem número %1").arg(i)});
    report.setHeaderLines({QStringLiteral("Empresa: TESTE")});
    report.setFooterText(QStringLiteral("Orvex"));
    return report;
}

// The window keeps a pointer to the report, so the report is declared first and is destroyed last.
struct PreviewWindow {
    TTabularReport report = sampleReport(150);
    TF_Preview window;
    QScrollBar* v() { return window.ppViewer1->verticalScrollBar(); }
    int page() { return window.ppViewer1->absolutePageNo(); }
    // Keys go to the page number field, so these tests also prove that the window picks navigation
    // keys out of its input.
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.NumEdit1, static_cast<Qt::Key>(key), modifiers);
    }
    // The report is set before showing, because showing the window generates the pages.
    bool open() {
        window.setReport(&report);
        window.resize(800, 600);
        return showActive(window) && window.NumEdit1->hasFocus();
    }
};

TEST(TabularReport, SplitsRowsOverPagesAndWritesPdf) {
    TTabularReport report = sampleReport(150);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(writeReportPdf(report, file));
    EXPECT_GT(report.pageCount(), 2);
    // Report pages count from 0, while the viewer's page numbers count from 1.
    EXPECT_EQ(report.firstRowOfPage(0), 0);
    // Each page must start after the one before it, or rows would be repeated or a page would be
    // empty.
    for (int page = 1; page < report.pageCount(); ++page)
        EXPECT_GT(report.firstRowOfPage(page), report.firstRowOfPage(page - 1));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

TEST(TabularReport, AnEmptyReportHasOnePage) {
    TTabularReport report = sampleReport(0);
    QTemporaryDir dir;
    ASSERT_TRUE(writeReportPdf(report, dir.filePath(QStringLiteral("empty.pdf"))));
    EXPECT_EQ(report.pageCount(), 1);
}

TEST(Preview, GeneratesOnShowWithTheZoomListAndStatus) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Visualização"));
    EXPECT_TRUE(w.window.Executed);
    EXPECT_GT(w.window.ppViewer1->pageCount(), 2);
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(w.window.NumEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(w.window.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    EXPECT_EQ(w.window.AdrockComboBox1->count(), 9);
    EXPECT_FALSE(w.window.L_Status->text().isEmpty());
}

TEST(Preview, PageDownScrollsThenTurnsThePage) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    ASSERT_GT(w.v()->maximum(), 0);
    w.key(Qt::Key_PageDown);
    // Page Down moves ten scroll steps but stops at the bottom; only a press made at the bottom
    // turns the page.
    EXPECT_EQ(w.v()->value(), std::min(w.v()->maximum(), 10 * w.v()->singleStep()));
    EXPECT_EQ(w.page(), 1);
    w.v()->setValue(w.v()->maximum());
    w.key(Qt::Key_PageDown);
    EXPECT_EQ(w.page(), 2);
    EXPECT_EQ(w.v()->value(), 0);
    EXPECT_EQ(w.window.NumEdit1->text(), QStringLiteral("2"));
}

TEST(Preview, PageUpAtTheTopGoesToTheBottomOfThePreviousPage) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    w.window.ppViewer1->gotoPage(2);
    // Going to a page lands at its top, so the next Page Up has nothing left to scroll and turns
    // back.
    ASSERT_EQ(w.v()->value(), 0);
    w.key(Qt::Key_PageUp);
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(w.v()->value(), w.v()->maximum());
    w.key(Qt::Key_PageUp);
    EXPECT_EQ(w.page(), 1);
    // No clamp here, so at this window size a page must have at least ten steps to scroll.
    EXPECT_EQ(w.v()->value(), w.v()->maximum() - 10 * w.v()->singleStep());
}

TEST(Preview, PageDownAtTheBottomOfTheLastPageGoesToItsTop) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    w.key(Qt::Key_End, Qt::ControlModifier);
    const int last = w.window.ppViewer1->pageCount();
    EXPECT_EQ(w.page(), last);
    // End alone moves within the page; with Control, as above, it goes to the last page.
    w.key(Qt::Key_End);
    EXPECT_EQ(w.v()->value(), w.v()->maximum());
    w.key(Qt::Key_PageDown);
    EXPECT_EQ(w.page(), last);
    // There is no next page, so the page number stays and only the scroll position returns to the
    // top.
    EXPECT_EQ(w.v()->value(), 0);
}

TEST(Preview, HomeJumpsPagesOnlyWithControlAlone) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    w.window.ppViewer1->gotoPage(3);
    w.v()->setValue(w.v()->maximum());
    // With Shift added the key counts as plain Home: it scrolls to the top and keeps page 3.
    w.key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.page(), 3);
    EXPECT_EQ(w.v()->value(), 0);
    w.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.page(), 1);
}

TEST(Preview, EnterGoesToTheTypedPageAndKeepsTheField) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    // The field holds 1; without the selection the typed 3 would join it instead of replacing it.
    w.window.NumEdit1->selectAll();
    QTest::keyClicks(w.window.NumEdit1, QStringLiteral("3"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.page(), 3);
    // Enter keeps the focus here, so another page number can be typed at once.
    EXPECT_TRUE(w.window.NumEdit1->hasFocus());
    EXPECT_TRUE(w.window.isVisible());
}

TEST(Preview, ButtonsTurnPagesAndEscapeCloses) {
    PreviewWindow w;
    ASSERT_TRUE(w.open());
    // Runs through last, previous, first and next, each step starting from the page the one before
    // left.
    w.window.SpeedButton6->click();
    EXPECT_EQ(w.page(), w.window.ppViewer1->pageCount());
    w.window.SpeedButton4->click();
    EXPECT_EQ(w.page(), w.window.ppViewer1->pageCount() - 1);
    w.window.SpeedButton3->click();
    EXPECT_EQ(w.page(), 1);
    w.window.SpeedButton5->click();
    EXPECT_EQ(w.page(), 2);
    w.window.AdrockComboBox1->setCurrentIndex(1);
    // Setting the index in code does not emit the combo box's activated signal, so the change
    // handler is called directly.
    w.window.AdrockComboBox1Change();
    EXPECT_EQ(w.window.ppViewer1->zoomSetting(), TPageViewer::ZoomSetting::WholePage);
    EXPECT_TRUE(w.window.NumEdit1->hasFocus());
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.window.isVisible());
}

}  // namespace
}  // namespace orvex::test
