/*
 * Checks that the error, search and preview windows answer by themselves in a headless run. No
 * test installs a modal handler, so a window that waited for input would hang the run. The fixture
 * switches headless mode on and loads two products.
 */
#include "common/Headless.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/U_Erro.h"
#include "dialogs/U_Preview.h"

#include "tests/support/TestDatabase.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvex::test {
namespace {

// Every modal window answers at once with its default button when nobody is at the screen.
class Headless : public ::testing::Test {
protected:
    TestDatabase db;
    void SetUp() override {
        setHeadless(true);
        db.exec(
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(1, '100', 'Picanha');"
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao) values "
            "(2, '200', 'Alcatra');");
    }
    // The mode holds for the whole process, so it must be switched off again or later tests with
    // real windows would answer themselves.
    void TearDown() override { setHeadless(false); }
};

TEST_F(Headless, ErrorWindowAnswersWithOk) {
    db.exec(
        "insert into orvex.traducao_erro (id_traducao_erro, trecho, mensagem) values (1, 'raw', "
        "'Falha na gravação')");
    TF_Erro window;
    window.Translate(nullptr, std::runtime_error("raw"));
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("Falha na gravação"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Headless, SearchWindowsAnswerWithTheirFirstRow) {
    const QString sql = QStringLiteral(
        "select sequencial_produto, codigo_produto, descricao from orvex_ven.produto");
    TF_PesquisaGlobal2 second;
    // The second argument is the result column, counted from one: column 2 of the first row is the
    // code 100.
    EXPECT_EQ(second.Open(sql, 2, 3, 1, pgStyle::pgWordSearch).toString(), QStringLiteral("100"));

    TF_PesquisaGlobal first;
    // The query carries a :WordSearch parameter that nobody types a value for; the first row must
    // still come back.
    first.Query.setSql(sql + QStringLiteral(" where upper(descricao) like :WordSearch"));
    first.WordSearch = true;
    first.ResultField = 3;
    EXPECT_EQ(first.Open().toString(), QStringLiteral("Picanha"));

    TF_PesquisaGlobal5Report report;
    report.parametrosPesquisa.Sql = sql;
    const auto chosen = report.Open();
    ASSERT_TRUE(chosen.has_value());
    // No result field is set, so the first column is returned, as text.
    EXPECT_EQ(*chosen, QStringList{QStringLiteral("1")});
}

TEST_F(Headless, PreviewReturnsAtOnce) {
    TTabularReport report(QStringLiteral("Relatório"), {{QStringLiteral("A"), 1, Qt::AlignLeft}});
    report.addRow({QStringLiteral("x")});
    TF_Preview preview;
    EXPECT_EQ(preview.Execute(report), QDialog::Accepted);
}

}  // namespace
}  // namespace orvex::test
