/*
 * Checks the error window, the accounting inconsistency list, the standard message box and the
 * loader of tracing weights against a test database. Translate and MostraMensagemPadrao block in a
 * modal loop, so the tests that need an answer build a ModalHandler first, let it act from inside
 * that loop and assert after the call returns. The ErrorWindows fixture supplies the translation
 * rows and replaces two accounting procedures with stubs that count their calls.
 */
#include "common/Application.h"
#include "common/Headless.h"
#include "database/DatabaseError.h"
#include "dialogs/C_Form5.h"
#include "dialogs/U_Erro.h"
#include "dialogs/U_MensagemPadrao.h"
#include "dialogs/U_Preview.h"

#include "tests/dialogs/DialogTesting.h"
#include "tests/support/PackageStub.h"
#include "tests/support/TestDatabase.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace orvex::test {
namespace {

// Members are destroyed in reverse order, so both stubs go before the database they were installed
// in.
class ErrorWindows : public ::testing::Test {
protected:
    TestDatabase db;
    // Optional because a stub needs the database to be built, and because recordInconsistencies
    // replaces it when a test wants another row count.
    std::optional<PackageStub> recording;
    std::optional<PackageStub> clearing;

    void SetUp() override {
        // Each row pairs a fragment of a raw error text with the wording to show for it. The two
        // wordings differ, so a test can tell which fragment matched.
        db.exec(
            "insert into orvex.traducao_erro (id_traducao_erro, trecho, mensagem) values (1, "
            "'UNIQUE', 'Não foi possível gravar. Registro repetido.');"
            "insert into orvex.traducao_erro (id_traducao_erro, trecho, mensagem) values (2, "
            "'falha', 'Não foi possível gravar.')");
        // This stub deletes nothing. A test that finds the table empty afterwards therefore shows
        // that the rows went by another way than this procedure.
        clearing.emplace(
            db, "orvex_fis.pkg_inconsistencia_contabil__zera_inconsistencia", 0,
            [](SqlFunctionContext&, const std::vector<Value>&) { return Value::null(); },
            "() RETURNS void", "");
        // Tests start with a recording procedure that adds no rows; one that needs rows calls this
        // again with its own count.
        recordInconsistencies(0);
    }

    // The accounting package records this many inconsistencies when asked.
    void recordInconsistencies(int count) {
        // One insert text serves both forms of the stub: %1 takes the date expression and %2 the
        // row number, which appears twice. Row 1 gets the key K1 and the document DOC1.
        const char* const insert =
            "insert into orvex_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, "
            "especie, documento, descricao_erro) values (1, %1, 'K' || %2, 'NFE', 'DOC' || %2, "
            "'Conta contábil não informada')";
        // emplace destroys the previous stub before it builds the new one, so recorded() counts
        // calls of the latest stub only. The lambda outlives this method, which is why it copies
        // count and the pointer; the literal behind the pointer lives as long as the program.
        recording.emplace(
            db, "orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia", 0,
            [count, insert](SqlFunctionContext& c, const std::vector<Value>&) {
                for (int i = 1; i <= count; ++i) {
                    Params p;
                    p["n"] = i;
                    c.connection.execute(QString::fromUtf8(insert).arg("SYSDATE", ":n"), p);
                }
                return Value::null();
            },
            "() RETURNS void",
            QStringLiteral("    FOR n IN 1..%1 LOOP\n        %2;\n    END LOOP;")
                .arg(count)
                .arg(QString::fromUtf8(insert).arg("orvex_sql.orvex_sysdate()", "n")));
    }

    int recorded() const { return recording->calls(); }
    int cleared() const { return clearing->calls(); }

    int inconsistencies() {
        return db.scalar("select count(*) from orvex_fis.inconsistencia_contabilizacao").toInt();
    }
};

TEST_F(ErrorWindows, ShowsTheDatabaseWordingAndCopiesTheRawText) {
    TF_Erro window;
    QString shown;
    // Runs while Translate is blocked. The copy action has to come before the Return key, because
    // Return closes the window.
    ModalHandler handler([&](QWidget& modal) {
        EXPECT_EQ(&modal, &window);
        shown = window.Memo1->toPlainText();
        window.Copiarinformaestcnicas1->trigger();
        QTest::keyClick(window.Memo1, Qt::Key_Return);
    });
    window.Translate(nullptr, DatabaseError("UNIQUE constraint failed: lote_entrada.numero_caixa"));
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(shown, QStringLiteral("Não foi possível gravar. Registro repetido."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mensagem"));
    // The raw text is kept beside the translated one, and the clipboard carries both under their
    // own headings.
    EXPECT_EQ(window.sMensagemTecnica,
              QStringLiteral("UNIQUE constraint failed: lote_entrada.numero_caixa"));
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\n"
                             "Não foi possível gravar. Registro repetido.\n"
                             "\n"
                             "****** Mensagem Técnica ******\n"
                             "UNIQUE constraint failed: lote_entrada.numero_caixa"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ErrorWindows, IsTheApplicationsExceptionHandler) {
    TF_Erro window;
    // The handler is set for the whole process and refers to the local window, so it is removed
    // again before the window goes out of scope.
    setApplicationExceptionHandler(
        [&window](QObject* sender, const std::exception& e) { window.Translate(sender, e); });
    ModalHandler handler([&](QWidget&) { window.SpeedButton1->click(); });
    handleApplicationException(nullptr, std::runtime_error("escaped from an event"));
    setApplicationExceptionHandler({});
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(window.sMensagemTecnica, QStringLiteral("escaped from an event"));
}

TEST_F(ErrorWindows, OkButtonCloses) {
    TF_Erro window;
    ModalHandler handler([&](QWidget&) { window.SpeedButton1->click(); });
    window.Translate(nullptr, std::runtime_error("falha"));
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("Não foi possível gravar."));
}

// A raw text containing CTB_ONLINE takes another path: the procedure records the inconsistencies,
// their list opens in place of the error window, and they are cleared once it closes.
TEST_F(ErrorWindows, AccountingErrorListsTheInconsistenciesAndClearsThem) {
    recordInconsistencies(2);
    TF_Erro window;
    QString listed;
    int rows = 0;
    ModalHandler handler([&](QWidget& modal) {
        auto* list = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(&modal);
        // A failed ASSERT only leaves this lambda, not the test. The list would then stay open
        // until ModalHandler rejects it at its time limit.
        ASSERT_NE(list, nullptr);
        rows = list->cxGrid1->model()->rowCount();
        listed = list->footerTotal->text();
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        list->B_Sair->click();
    });
    window.Translate(nullptr, DatabaseError("ORA-20001: CTB_ONLINE lançamento sem conta"));
    // A single modal window was handled and the cast proved it to be the list, so the error window
    // itself did not open.
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(listed, QStringLiteral("Total:2"));
    EXPECT_EQ(recorded(), 1);
    EXPECT_EQ(cleared(), 1);
    EXPECT_EQ(inconsistencies(), 0);
    // The accounting path leaves the technical text empty, unlike the ordinary errors above.
    EXPECT_TRUE(window.sMensagemTecnica.isEmpty());
}

// The marker may stand anywhere in the text and come from a plain exception. With nothing recorded
// no window opens, yet both procedures still run once.
TEST_F(ErrorWindows, AccountingErrorWithoutInconsistenciesShowsNothing) {
    TF_Erro window;
    ModalHandler handler([](QWidget& modal) { qobject_cast<QDialog*>(&modal)->reject(); });
    window.Translate(nullptr, std::runtime_error("erro CTB_ONLINE"));
    EXPECT_EQ(handler.handled(), 0);
    EXPECT_EQ(recorded(), 1);
    EXPECT_EQ(cleared(), 1);
}

TEST_F(ErrorWindows, InconsistencyListPrintsItsRows) {
    recordInconsistencies(3);
    // Calls the stubbed procedure directly. The three rows must exist before the window is built,
    // since the footer is read without ever showing it.
    db.exec("BEGIN ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    TF_ProcessarContabilizacaoInconsistencia window;
    EXPECT_EQ(window.footerTotal->text(), QStringLiteral("Total:3"));
    EXPECT_TRUE(window.sPeriodoContabil.contains(QStringLiteral(" a ")));
    const auto report = window.Relatorio();
    EXPECT_EQ(report->title(), QStringLiteral("Relação Inconsistências Contabilização"));
    EXPECT_EQ(report->rowCount(), 3);
    // The list prints on A4 (595 x 842 points).
    EXPECT_EQ(report->pageSize().id(), QPageSize::A4);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("i.pdf"));
    ASSERT_TRUE(writeReportPdf(*report, pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Matched as raw bytes, with the six decimals the PDF writer prints, so a change in number
    // format fails here even when the paper size is right.
    EXPECT_TRUE(file.readAll().contains("/MediaBox [0 0 595.000000 842.000000]"));
}

TEST(StandardMessage, ShowsTheTrimmedTextWithOkOnlyAndBeepsWithoutTheSoundFile) {
    QTemporaryDir dir;
    // The path points into a fresh temporary folder where no such file exists, which forces the
    // fallback to a beep.
    setErrorSoundFile(dir.filePath(QStringLiteral("missing.wav")));
    BeepCounter beeps;
    QString text;
    int pointSize = 0;
    bool onlyOk = false;
    ModalHandler handler([&](QWidget& modal) {
        auto& window = dynamic_cast<TF_MensagemPadrao&>(modal);
        text = window.lblMsg->text();
        pointSize = window.lblMsg->font().pointSize();
        // Read before the click, because the children of a closed window no longer count as
        // visible and the OK button would seem hidden.
        onlyOk =
            window.btnOk->isVisible() && !window.btnSim->isVisible() && !window.btnNao->isVisible();
        window.btnOk->click();
    });
    // The leading control character, the outer spaces and the line end are all stripped from the
    // label; 20 is the font size in points and true asks for sound.
    MostraMensagemPadrao(QStringLiteral("\x02  Etiqueta sem layout! \r\n"), 20, true);
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(text, QStringLiteral("Etiqueta sem layout!"));
    EXPECT_EQ(pointSize, 20);
    EXPECT_TRUE(onlyOk);
    EXPECT_EQ(beeps.count(), 1);
    // The sound path outlives the test, so it is set back for those that follow.
    setErrorSoundFile(QStringLiteral("/work/Erro.wav"));
}

TEST(StandardMessage, WithoutSoundMakesNoNoise) {
    BeepCounter beeps;
    // The key goes to the window and not to a button, so this also covers Return reaching the OK
    // button.
    ModalHandler handler([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Return); });
    MostraMensagemPadrao(QStringLiteral("Aviso"), 12, false);
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(beeps.count(), 0);
}

TEST(StandardMessage, NeverBlocksAHeadlessRun) {
    setHeadless(true);
    QTemporaryDir dir;
    setErrorSoundFile(dir.filePath(QStringLiteral("missing.wav")));
    BeepCounter beeps;
    // No ModalHandler is installed here: a window that waited for an answer would hang the test.
    // The sound is still made, as the one beep shows.
    MostraMensagemPadrao(QStringLiteral("Parada da linha"), 14, true);
    setHeadless(false);
    EXPECT_EQ(beeps.count(), 1);
    setErrorSoundFile(QStringLiteral("/work/Erro.wav"));
}

// Control characters and spaces go from both ends, while inner spaces and accented letters stay. A
// text of spaces alone becomes empty.
TEST(StandardMessage, TrimsControlCharactersOnly) {
    EXPECT_EQ(trimControl(QStringLiteral("\x02\t x y \x03\r\n")), QStringLiteral("x y"));
    EXPECT_EQ(trimControl(QStringLiteral("  ")), QString());
    EXPECT_EQ(trimControl(QStringLiteral("ímpar")), QStringLiteral("ímpar"));
}

// Loads three traced items of one reception. Item 9 counts, item 10 is flagged to be ignored, and
// item 11 has no flag and no entries.
class RastreioOrigem : public ::testing::Test {
protected:
    TestDatabase db;
    void SetUp() override {
        // Item 9 has three entries: 500 tied to a reception item, 120.5 tied to a production
        // table, and 30 that is also tied to a returned lot. Entry 4, of 80, belongs to the
        // ignored item 10.
        db.exec(
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, descricao, "
            "codigo_unidade_medida) values (7, '100200', 'Carcaça bovina', 'KG');"
            "insert into orvex_ven.recepcao_produto (id_recepcao_produto, data_recepcao) "
            "values (50, '2026-03-04 00:00:00');"
            "insert into orvex_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, "
            "id_recepcao_produto, sequencial_produto, ignorar_recepcao) values (9, 50, 7, 0);"
            "insert into orvex_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, "
            "id_recepcao_produto, sequencial_produto, ignorar_recepcao) values (10, 50, 7, 1);"
            "insert into orvex_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, "
            "id_recepcao_produto, sequencial_produto) values (11, 50, 7);"
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, "
            "id_item_recepcao_produto) values (1, 500, 9, 77);"
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, "
            "id_tabela_pcp) values (2, 120.5, 9, 3);"
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, "
            "id_tabela_pcp, id_item_lote_devolucao) values (3, 30, 9, 3, 4);"
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, peso, id_rastreio_origem, "
            "id_item_recepcao_produto) values (4, 80, 10, 77);");
    }
};

TEST_F(RastreioOrigem, SumsReceivedAndProducedWeights) {
    TRastreioOrigem r;
    CarregaRastreioOrigem(r, 9);
    EXPECT_DOUBLE_EQ(r.idRastreioOrigem, 9);
    EXPECT_DOUBLE_EQ(r.idOrdemRecebimento, 50);
    EXPECT_EQ(r.dataRecebimento.date(), QDate(2026, 3, 4));
    EXPECT_DOUBLE_EQ(r.pesoRecepcionado, 500);
    // The returned-lot entry of 30 is left out, so production is 120.5 and the balance is 500 -
    // 120.5 = 379.5.
    EXPECT_DOUBLE_EQ(r.pesoProduzido, 120.5);
    EXPECT_DOUBLE_EQ(r.saldoProduzir, 379.5);
    EXPECT_EQ(r.unidadeMedida, QStringLiteral("KG"));
}

TEST_F(RastreioOrigem, IgnoredItemsAndItemsWithoutEntriesGiveZeros) {
    for (double id : {10.0, 11.0}) {
        TRastreioOrigem r;
        // A leftover value shows that the loader resets the structure even when it finds nothing
        // to load.
        r.pesoProduzido = 99;
        CarregaRastreioOrigem(r, id);
        EXPECT_DOUBLE_EQ(r.idRastreioOrigem, 0);
        EXPECT_DOUBLE_EQ(r.pesoRecepcionado, 0);
        EXPECT_DOUBLE_EQ(r.pesoProduzido, 0);
        EXPECT_DOUBLE_EQ(r.saldoProduzir, 0);
        EXPECT_TRUE(r.unidadeMedida.isEmpty());
    }
}

}  // namespace
}  // namespace orvex::test
