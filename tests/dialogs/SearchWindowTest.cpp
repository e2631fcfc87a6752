/*
 * Tests the search windows on five products: narrowing by column and operator, sorting, choosing,
 * cancelling and ticking several rows. Open blocks in a modal loop, so a ModalHandler created
 * beforehand plays the user, stores what it sees in local variables and closes the window; the
 * assertions follow once Open has returned. SearchWindows provides the data, and the derived
 * fixtures add a prepared window. Handlers stay active as long as they live, so a second opening
 * needs the first one gone or suited to both.
 */
#include "common/Headless.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/QueryModel.h"

#include "tests/dialogs/DialogTesting.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

// Result fields count these columns from one, so 1 is sequencial_produto and 3 descricao. Model
// columns and header sections count from zero.
const QString kProdutos =
    QStringLiteral("select sequencial_produto, codigo_produto, descricao from orvex_ven.produto");

class SearchWindows : public ::testing::Test {
protected:
    TestDatabase db;

    void SetUp() override {
        // Doubled quotes store a single one: product 4 is Picanha D'Oro and product 5 is x' OR
        // '1'='1. They show whether typed quotes are treated as data.
        db.exec(
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(1, '100', 'Picanha bovina');"
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(2, '200', 'Alcatra bovina');"
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(3, '300', 'Costela suína');"
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(4, '400', 'Picanha D''Oro');"
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(5, '500', 'x'' OR ''1''=''1');");
    }
    // Counted after a search to show that typed text was not run as a statement.
    int produtos() { return db.scalar("select count(*) from orvex_ven.produto").toInt(); }
};

// Types a value for a column and operator and runs the search button.
void searchFor(ColumnSearchWindow& w, const QString& column, const QString& op,
               const QString& value) {
    // A list-only combo box ignores a text it does not hold, and the search would then quietly run
    // on another column.
    EXPECT_GE(w.ComboBox1->findText(column), 0) << "no search column " << column.toStdString();
    w.ComboBox1->setCurrentText(column);
    w.ComboBox2->setCurrentText(op);
    w.Word_Search->setFocus();
    w.Word_Search->selectAll();
    QTest::keyClicks(w.Word_Search, value);
    // The button is enabled only while the edit holds a value, and clicking a disabled button does
    // nothing, so the typing must come first.
    w.searchButton->click();
}

struct OperatorCase {
    const char* name;
    const char* column;
    const char* op;
    const char* value;
    const char* caseOption;  // the radio button's object name
    int rows;                // rows after the search
    // Zero stands for a null result.
    int result;              // sequencial_produto returned (the first row when several)
};

void PrintTo(const OperatorCase& c, std::ostream* os) {
    *os << c.name;
}

// SearchWindows already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class SearchOperators : public SearchWindows, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(SearchOperators, NarrowsTheQueryAndReturnsTheChosenValue) {
    const OperatorCase& c = GetParam();
    TF_PesquisaGlobal5 window;
    // No search can give -1, so the test also fails when the handler never ran.
    int rows = -1;
    ModalHandler handler([&](QWidget&) {
        window.findChild<QRadioButton*>(QString::fromLatin1(c.caseOption))->setChecked(true);
        searchFor(window, QString::fromLatin1(c.column), QString::fromUtf8(c.op),
                  QString::fromUtf8(c.value));
        rows = window.DataSource1->rowCount();
        // A search with exactly one hit has already closed this window with that row, so OK is
        // clicked only in the other cases.
        if (window.isVisible()) window.B_OK->click();
    });
    const Value result = window.Open(kProdutos, 1, 3, 3, pgStyle::pgWordSearch);
    EXPECT_EQ(rows, c.rows);
    if (c.result)
        EXPECT_EQ(result.toInt(), c.result);
    else
        EXPECT_TRUE(result.isNull());
    EXPECT_EQ(produtos(), 5);
    // The query is closed again when Open returns.
    EXPECT_FALSE(window.Query.active());
}

// Codes above 300 are 400 and 500, so Greater gives two rows and returns product 4, the first of
// them. RadioIdentico compares the text as typed, so picanha misses the stored Picanha, while the
// upper and lower case options match whatever the case. The quoted texts must match as plain
// characters: the first two find exactly their product, and the DELETE text finds none.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SearchOperators,
    ::testing::Values(
        OperatorCase{"Contendo", "DESCRICAO", "Contendo", "bovina", "RadioMaiuscula", 2, 1},
        OperatorCase{"Iniciado", "DESCRICAO", "Iniciado", "pica", "RadioMaiuscula", 2, 1},
        OperatorCase{"FinalizadoSingleHit", "DESCRICAO", "Finalizado", "SUÍNA", "RadioMaiuscula", 1,
                     3},
        OperatorCase{"Equal", "CODIGO_PRODUTO", "=", "200", "RadioMaiuscula", 1, 2},
        OperatorCase{"Greater", "CODIGO_PRODUTO", ">", "300", "RadioMaiuscula", 2, 4},
        OperatorCase{"LessOrEqual", "CODIGO_PRODUTO", "<=", "200", "RadioMaiuscula", 2, 1},
        OperatorCase{"Different", "CODIGO_PRODUTO", "<>", "100", "RadioMaiuscula", 4, 2},
        OperatorCase{"IdenticoKeepsCase", "DESCRICAO", "Contendo", "picanha", "RadioIdentico", 0,
                     0},
        OperatorCase{"Minusculas", "DESCRICAO", "Contendo", "PICANHA", "RadioMinuscula", 2, 1},
        OperatorCase{"QuoteIsLiteral", "DESCRICAO", "Contendo", "D'Oro", "RadioIdentico", 1, 4},
        OperatorCase{"SqlTextIsLiteral", "DESCRICAO", "=", "x' OR '1'='1", "RadioIdentico", 1, 5},
        OperatorCase{"StatementIsLiteral", "DESCRICAO", "Contendo",
                     "'; DELETE FROM orvex_ven.produto; --", "RadioMaiuscula", 0, 0}),
    [](const ::testing::TestParamInfo<OperatorCase>& info) {
        // GoogleTest builds the test names from this, so each case needs its own name made of
        // letters, digits or underscores.
        return std::string(info.param.name);
    });

TEST_F(SearchWindows, CancelReturnsNull) {
    TF_PesquisaGlobal5 window;
    ModalHandler handler([&](QWidget&) { window.B_Cancela->click(); });
    EXPECT_TRUE(window.Open(kProdutos, 1, 3, 3, pgStyle::pgWordSearch).isNull());
    EXPECT_EQ(handler.handled(), 1);
}

// The row address is a usable result although the user never sees it: its column is hidden in the
// grid and missing from the search columns, but stays in the model.
TEST_F(SearchWindows, RowidIsNeitherShownNorOffered) {
    TF_PesquisaGlobal5 window;
    QStringList offered;
    bool hidden = false;
    ModalHandler handler([&](QWidget&) {
        for (int i = 0; i < window.ComboBox1->count(); ++i)
            offered << window.ComboBox1->itemText(i);
        hidden = window.DBGrid1->isColumnHidden(0);
        // One hit closes the window by itself, so the handler needs no click on OK.
        searchFor(window, QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("="),
                  QStringLiteral("300"));
    });
    const Value result = window.Open(
        QStringLiteral("select p.ROWID, p.codigo_produto, p.descricao from orvex_ven.produto p"), 1,
        2, 3, pgStyle::pgWordSearch);
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO")}));
    EXPECT_TRUE(hidden);
    // The chosen row's address, whatever form the engine gives it.
    EXPECT_EQ(result,
              db.scalar("select p.ROWID from orvex_ven.produto p where codigo_produto = '300'"));
}

TEST_F(SearchWindows, OrderFieldAndTitleClicksSort) {
    TF_PesquisaGlobal5 window;
    QString firstByOrderField, firstByTitle;
    ModalHandler handler([&](QWidget&) {
        firstByOrderField = window.DataSource1->value(0, 2).toString();
        // sectionClicked is a signal, so calling it does what a click on the title does without
        // needing a position on the header.
        window.DBGrid1->horizontalHeader()->sectionClicked(1);
        firstByTitle = window.DataSource1->value(0, 1).toString();
        window.DBGrid1->setFocus();
        // After the sort by code the current row is 100; Down moves to 200 and Return in the grid
        // accepts it.
        QTest::keyClick(window.DBGrid1, Qt::Key_Down);
        QTest::keyClick(window.DBGrid1, Qt::Key_Return);
    });
    const Value result =
        window.Open(kProdutos, 2, 3, 3, pgStyle::pgWordSearch, QStringLiteral(" descricao "));
    EXPECT_EQ(firstByOrderField, QStringLiteral("Alcatra bovina"));
    EXPECT_EQ(firstByTitle, QStringLiteral("100"));
    EXPECT_EQ(result.toString(), QStringLiteral("200"));
}

TEST_F(SearchWindows, ListOnlyStyleHidesTheSearchPanel) {
    TF_PesquisaGlobal5 window;
    // Starts as true, so a handler that never ran fails the test.
    bool panelShown = true;
    ModalHandler handler([&](QWidget&) {
        panelShown = window.Panel1->isVisible() || window.searchButton->isVisible();
        window.B_OK->click();
    });
    EXPECT_EQ(window.Open(kProdutos, 1, 1, 1, pgStyle::pgSingle).toInt(), 1);
    EXPECT_FALSE(panelShown);
}

// The button follows the edit's text as soon as the window is built, without an opening.
TEST_F(SearchWindows, SearchButtonOnlyWithAValue) {
    TF_PesquisaGlobal5 window;
    EXPECT_FALSE(window.searchButton->isEnabled());
    window.Word_Search->setText(QStringLiteral("x"));
    EXPECT_TRUE(window.searchButton->isEnabled());
    window.Word_Search->clear();
    EXPECT_FALSE(window.searchButton->isEnabled());
}

TEST_F(SearchWindows, HeadlessRunsAnswerWithTheFirstRow) {
    TF_PesquisaGlobal5 window;
    setHeadless(true);
    const Value result = window.Open(kProdutos, 2, 3, 3, pgStyle::pgWordSearch);
    // Switched off before any check, so the process-wide mode does not reach the next test.
    setHeadless(false);
    EXPECT_EQ(result.toString(), QStringLiteral("100"));
}

// Unlike TF_PesquisaGlobal5, this window stays open after a single hit, and Return in the grid
// takes the row.
TEST_F(SearchWindows, PesquisaGlobal2NeverClosesBySearchAndTakesEnterInTheGrid) {
    TF_PesquisaGlobal2 window;
    EXPECT_EQ(window.ComboBox2->itemText(0), QStringLiteral("Contendo"));
    EXPECT_EQ(window.searchButton->text(), QStringLiteral("&Pesquisar"));
    int rows = 0;
    bool stillOpen = false;
    ModalHandler handler([&](QWidget&) {
        searchFor(window, QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("="),
                  QStringLiteral("400"));
        rows = window.DataSource1->rowCount();
        stillOpen = window.isVisible();
        window.DBGrid1->setFocus();
        QTest::keyClick(window.DBGrid1, Qt::Key_Return);
    });
    const Value result = window.Open(kProdutos, 3, 2, 1, pgStyle::pgWordSearch);
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result.toString(), QStringLiteral("Picanha D'Oro"));
}

TEST_F(SearchWindows, EnterInTheValueEditSearchesAndMovesToTheGrid) {
    TF_PesquisaGlobal2 window;
    int rows = 0;
    bool gridFocused = false;
    ModalHandler handler([&](QWidget&) {
        window.Word_Search->setFocus();
        // No column is chosen, so the two hits for bovina show that the window starts out
        // searching descricao.
        QTest::keyClicks(window.Word_Search, QStringLiteral("bovina"));
        QTest::keyClick(window.Word_Search, Qt::Key_Return);
        rows = window.DataSource1->rowCount();
        gridFocused = window.DBGrid1->hasFocus();
        window.B_Cancela->click();
    });
    window.Open(kProdutos, 1, 3, 1, pgStyle::pgWordSearch);
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(gridFocused);
}

// Here the caller's own query holds the search parameter and the window only fills it in.
class PesquisaGlobal : public SearchWindows {
protected:
    // Built after the database of the base class and destroyed before it.
    TF_PesquisaGlobal window;
    void SetUp() override {
        // The base class loads the products; without this call each search would find an empty
        // table.
        SearchWindows::SetUp();
        // The column is compared in upper case, so a value typed in lower case finds rows only if
        // the window converts it.
        window.Query.setSql(kProdutos + QStringLiteral(" where upper(descricao) like :WordSearch"));
        window.ResultField = 2;
        window.WordSearch = true;
    }
};

TEST_F(PesquisaGlobal, SearchesThroughTheCallersParameterAndKeepsTheRow) {
    int rows = 0;
    Value result;
    {
        // Scoped: the handler must be gone before the window opens again, or it would act on the
        // second opening too.
        ModalHandler handler([&](QWidget&) {
            window.ComboModo->setCurrentIndex(1);  // "Iniciado por"
            // The spaces around the word must be trimmed: with the trailing one kept, no product
            // would begin with the text.
            QTest::keyClicks(window.Word_Search, QStringLiteral(" pica "));
            window.searchButton->click();
            rows = window.DataSource1->rowCount();
            // The hits are products 1 and 4, so row 1 is product 4 and result field 2 gives 400.
            window.DBGrid1->setCurrentIndex(window.DataSource1->index(1, 0));
            window.B_OK->click();
        });
        result = window.Open();
    }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(result.toString(), QStringLiteral("400"));
    EXPECT_EQ(window.GetResults(1).toInt(), 4);
    EXPECT_EQ(window.GetResults(3).toString(), QStringLiteral("Picanha D'Oro"));
    // Fields count from one and the query has three, so the fourth gives null and no error.
    EXPECT_TRUE(window.GetResults(4).isNull());

    ModalHandler cancel([&](QWidget&) { window.B_Cancela->click(); });
    EXPECT_TRUE(window.Open().isNull());
    // Cancelling returns null but leaves the row from the last OK readable.
    EXPECT_EQ(window.GetResults(1).toInt(), 4);
}

TEST_F(PesquisaGlobal, TitleClicksToggleTheOrder) {
    QString ascending, descending, text;
    ModalHandler handler([&](QWidget&) {
        // The first click on a title sorts upwards and the second click on the same title reverses
        // it.
        window.DBGrid1->horizontalHeader()->sectionClicked(2);
        ascending = window.DataSource1->value(0, 2).toString();
        window.DBGrid1->horizontalHeader()->sectionClicked(2);
        descending = window.DataSource1->value(0, 2).toString();
        text = window.Query.sql();
        window.B_Cancela->click();
    });
    window.Open();
    EXPECT_EQ(ascending, QStringLiteral("Alcatra bovina"));
    // The x sorts after the capital letters that begin the other descriptions, so this product
    // comes first in descending order.
    EXPECT_EQ(descending, QStringLiteral("x' OR '1'='1"));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" order by \"DESCRICAO\" DESC /* ORDER DESC */")))
        << text.toStdString();
}

TEST_F(PesquisaGlobal, AFailingSortRestoresTheQuery) {
    // The split finds the sub-query's "order by" and loses its closing parenthesis.
    const QString sql = QStringLiteral(
        "select codigo_produto from (select codigo_produto from orvex_ven.produto order by 1 "
        "limit 2)");
    window.Query.setSql(sql);
    window.WordSearch = false;
    QString message;
    int rows = 0;
    QString text;
    ModalHandler handler([&](QWidget& modal) {
        // The message box opens while the click further down is still waiting, so this lambda is
        // entered a second time, for the box. Accepting it lets the first run go on.
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            message = box->text();
            box->accept();
            return;
        }
        window.DBGrid1->horizontalHeader()->sectionClicked(0);
        // Read after the failed sort: the two rows and the exact query text must be back, so the
        // window remains usable.
        rows = window.DataSource1->rowCount();
        text = window.Query.sql();
        window.B_Cancela->click();
    });
    window.Open();
    EXPECT_EQ(message, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(text, sql);
}

// Covers the window that can return several rows. Its settings travel in parametrosPesquisa, which
// Open resets, so every opening needs them set again.
class ReportSearch : public SearchWindows {
protected:
    TF_PesquisaGlobal5Report window;
    // SEL supplies the tick boxes. With it in front, result field 1 gives sequencial_produto, the
    // first column after it.
    void multiple(const QString& sql = QStringLiteral(
                      "select 0 SEL, sequencial_produto, codigo_produto, descricao from "
                      "orvex_ven.produto")) {
        window.parametrosPesquisa.Sql = sql;
        window.parametrosPesquisa.utilizaMultiplasSelecao = true;
        window.parametrosPesquisa.ResultField = 1;
        window.parametrosPesquisa.DefaultField = 3;
    }
    // Ticks a row through the model, as its check box would; rows count from zero.
    void tick(int row) {
        window.DataSource1->setData(window.DataSource1->index(row, 0), Qt::Checked,
                                    Qt::CheckStateRole);
    }
};

TEST_F(ReportSearch, ReturnsTheTickedRowsInRowOrder) {
    multiple();
    int listed = 0;
    bool panelShown = false;
    QStringList offered;
    ModalHandler handler([&](QWidget&) {
        listed = window.DataSource1->rowCount();
        panelShown = window.panelSelecao->isVisible();
        for (int i = 0; i < window.ComboBox1->count(); ++i)
            offered << window.ComboBox1->itemText(i);
        window.SelecionarTodos();
        // Inverting a full selection leaves nothing ticked, so only the two rows ticked next are
        // returned.
        window.InverterSelecao();
        tick(3);
        tick(1);
        window.B_OK->click();
    });
    const auto chosen = window.Open();
    ASSERT_TRUE(chosen.has_value());
    // Row 3 was ticked before row 1, yet the list follows the rows: products 2 and 4.
    EXPECT_EQ(*chosen, (QStringList{QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_EQ(listed, 5);
    EXPECT_TRUE(panelShown);
    EXPECT_FALSE(offered.contains(QStringLiteral("SEL")));
    // The settings are back at their defaults, so a later opening does not inherit the tick boxes
    // or the old query.
    EXPECT_FALSE(window.parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_TRUE(window.parametrosPesquisa.Sql.isEmpty());
    EXPECT_EQ(produtos(), 5);
}

// A search with one hit closes the window with that row, unticked, without a further click; so
// does the search that runs when the window opens on a query of one row.
TEST_F(ReportSearch, ASingleHitClosesWithThatRowEvenUnticked) {
    multiple();
    {
        ModalHandler handler([&](QWidget&) {
            searchFor(window, QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("="),
                      QStringLiteral("300"));
        });
        const auto chosen = window.Open();
        EXPECT_EQ(handler.handled(), 1);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, QStringList{QStringLiteral("3")});
    }
    // The guard only rejects a window that stays open. The edit keeps the last value typed.
    ModalHandler guarda([](QWidget&) {});
    // Without this the 300 left in the edit would still be there for the second opening, which has
    // to run on its query alone.
    window.Word_Search->clear();
    window.parametrosPesquisa.Sql = QStringLiteral(
        "select codigo_produto, descricao from orvex_ven.produto where "
        "sequencial_produto = 4");
    const auto unica = window.Open();
    ASSERT_TRUE(unica.has_value());
    EXPECT_EQ(*unica, QStringList{QStringLiteral("400")});
}

TEST_F(ReportSearch, DoubleClickTicksTheRowAndCloses) {
    multiple();
    ModalHandler handler([&](QWidget&) {
        tick(0);
        // Row 4 is not ticked beforehand; the double click adds it to the ticked row 0, so
        // products 1 and 5 come back.
        emit window.DBGrid1->doubleClicked(window.DataSource1->index(4, 1));
    });
    const auto chosen = window.Open();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
}

TEST_F(ReportSearch, ActiveFlagFiltersAndColoursTheRows) {
    // The ATIVO column is 1 for products 1 and 2 and 0 for the other three, and its presence
    // brings up the filter panel.
    window.parametrosPesquisa.Sql = QStringLiteral(
        "select p.codigo_produto, p.descricao, case when p.sequencial_produto < 3 then 1 else 0 "
        "end ATIVO from orvex_ven.produto p");
    window.parametrosPesquisa.DefaultField = 2;
    int ativos = 0, todos = 0, inativos = 0;
    QString info;
    QVariant inactiveColour;
    bool filterShown = false;
    ModalHandler handler([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            info = box->text();
            box->accept();
            return;
        }
        filterShown = window.panelAtivo->isVisible();
        ativos = window.DataSource1->rowCount();
        // The window opens with active rows only. This click adds the inactive ones, giving five
        // rows, and the next one takes the active ones away, leaving three.
        window.chkInativos->click();
        todos = window.DataSource1->rowCount();
        window.chkAtivos->click();
        inativos = window.DataSource1->rowCount();
        // Read while only inactive rows are listed, so row 0 is sure to be one of them.
        inactiveColour =
            window.DataSource1->data(window.DataSource1->index(0, 0), Qt::ForegroundRole);
        // Would leave neither state chosen. The message box answers instead, and the click returns
        // only when the nested handler run has accepted it.
        window.chkInativos->click();
        window.B_OK->click();
    });
    const auto chosen = window.Open();
    EXPECT_TRUE(filterShown);
    EXPECT_EQ(ativos, 2);
    EXPECT_EQ(todos, 5);
    EXPECT_EQ(inativos, 3);
    EXPECT_EQ(inactiveColour.value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(info, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    ASSERT_TRUE(chosen.has_value());
    // The refused click left the inactive rows in place, so OK returns the first of them, product
    // 3.
    EXPECT_EQ(*chosen, QStringList{QStringLiteral("300")});
}

TEST_F(ReportSearch, CancelAndErrorsGiveNoListAndResetTheParameters) {
    multiple();
    ModalHandler handler([&](QWidget&) { window.B_Cancela->click(); });
    EXPECT_FALSE(window.Open().has_value());
    // The helper had set 3; cancelling restores the default of 2.
    EXPECT_EQ(window.parametrosPesquisa.DefaultField, 2);
    // A query that cannot run gives an empty result like a cancel, and its text is dropped too, so
    // it cannot run again by accident.
    multiple(QStringLiteral("select nothing from nowhere"));
    EXPECT_FALSE(window.Open().has_value());
    EXPECT_TRUE(window.parametrosPesquisa.Sql.isEmpty());
}

}  // namespace
}  // namespace orvex::test
