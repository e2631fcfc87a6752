// The demo plant's "Torfresma" line run by the headless host: a registered box gets its ZPL box
// label at the station's printer port (a file), a failed box its error pre-label.

#include "tests/support/EstacaoProcesso.h"
#include "tests/support/TestDatabase.h"

#include "database/Connection.h"
#include "labels/EtiquetaLoteEntrada.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// A free loopback port for the station's conveyor server.
quint16 portaLivre() {
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost, 0);
    return servidor.serverPort();
}

// Reads lines until one satisfies the condition; false on time-out.
bool aguardaLinha(QIODevice& origem, const std::function<bool(const QString&)>& procurada,
                  QStringList& vistas, int limiteMs = 30000) {
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        while (origem.canReadLine()) {
            const QString linha = QString::fromUtf8(origem.readLine()).trimmed();
            vistas << linha;
            if (procurada(linha)) return true;
        }
        if (relogio.elapsed() > limiteMs) return false;
        origem.waitForReadyRead(500);
    }
}

QString conteudo(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

class EstacaoDemo : public ::testing::Test {
protected:
    void SetUp() override {
        porta = portaLivre();
        orvex::Params p;
        p["porta"] = porta;
        db.connection().execute(
            "update orvex_pcp.linha_producao set port_automatizacao = :porta"
            " where id_linha_producao = 3",
            p);
    }

    void TearDown() override {
        if (estacao.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(estacao.processId()), SIGTERM);
        estacao.waitForFinished(30000);
    }

    // The demo's output files (its printer port among them) are in the database's folder.
    QString impressora() const { return db.folder() + "/printer-port.zpl"; }

    // Starts the station on line 3, as the user the demo plant was loaded for, and connects as
    // its conveyor.
    void iniciaEstacao() {
        estacao.setProcessChannelMode(QProcess::MergedChannels);
        estacao.start(
            orvex::test::programaHost(),
            {"run", db.fileName(), "--user", db.connection().session().user, "--headless", "--line",
             "3", "--date", QDate::currentDate().toString("dd/MM/yyyy"), "--start"});
        ASSERT_TRUE(aguardaLinha(
            estacao, [](const QString& l) { return l.startsWith("ERP Disponível"); }, saida))
            << saida.join('\n').toStdString();
        esteira.connectToHost(QHostAddress::LocalHost, porta);
        ASSERT_TRUE(esteira.waitForConnected(10000));
    }

    // Sends one box and returns the station's reply.
    QString enviaCaixa(const QByteArray& dados) {
        esteira.write(dados);
        EXPECT_TRUE(esteira.waitForBytesWritten(5000));
        if (esteira.bytesAvailable() == 0 && !esteira.waitForReadyRead(30000)) {
            ADD_FAILURE() << "no reply to " << dados.constData() << "\n"
                          << estacao.readAll().constData();
            return {};
        }
        return QString::fromLatin1(esteira.readAll());
    }

    orvex::test::TestDatabase db{orvex::test::TestDatabase::Content::Demo};
    quint16 porta = 0;
    QProcess estacao;
    QTcpSocket esteira;
    QStringList saida;
};

TEST_F(EstacaoDemo, ARegisteredBoxGetsItsLabelAndAFailedBoxItsErrorPreLabel) {
    iniciaEstacao();

    // Product 1001 on pre-label 1000000031: 20.15 kg with 5 pieces.
    EXPECT_EQ(enviaCaixa("0000010011000000031R1 05%20150g"), QStringLiteral("200: Transação OK"));
    const QString etiqueta = conteudo(impressora());
    EXPECT_TRUE(etiqueta.startsWith("^XA")) << etiqueta.toStdString();
    EXPECT_TRUE(etiqueta.contains("1001 - Contra filé bovino resfriado")) << etiqueta.toStdString();
    EXPECT_TRUE(etiqueta.contains("Peso líquido: ")) << etiqueta.toStdString();
    EXPECT_TRUE(etiqueta.contains("Validade: ")) << etiqueta.toStdString();
    EXPECT_TRUE(etiqueta.contains("^BCN")) << etiqueta.toStdString();
    EXPECT_FALSE(etiqueta.contains("<<")) << etiqueta.toStdString();
    auto c = db.openAnother();
    const QString numeroCaixa =
        c->execute("select numero_caixa from orvex_pcp.lote_entrada").rows.at(0).at(0).toString();
    EXPECT_TRUE(etiqueta.contains("Caixa: " + numeroCaixa)) << etiqueta.toStdString();

    // Pre-label 1000000034 with 40 kg: above the item's 25 kg.
    const QString resposta = enviaCaixa("0000010011000000034R1 05%40000g");
    EXPECT_TRUE(resposta.startsWith("400: ERROR_0009")) << resposta.toStdString();
    const QString etiquetaErro = conteudo(impressora());
    EXPECT_TRUE(etiquetaErro.contains("CAIXA REJEITADA")) << etiquetaErro.toStdString();
    EXPECT_TRUE(etiquetaErro.contains("ERROR_0009")) << etiquetaErro.toStdString();
    EXPECT_TRUE(etiquetaErro.contains("1000000034")) << etiquetaErro.toStdString();
    const QString idLog = c->execute(
                               "select max(id_producao_automatica)"
                               " from orvex_pcp.producao_automatica")
                              .rows.at(0)
                              .at(0)
                              .toString();
    EXPECT_TRUE(etiquetaErro.contains("Registro: " + idLog)) << etiquetaErro.toStdString();
}

// The label drawn again from the box's lot entry is the label printed: the same text, the same
// picture.
TEST_F(EstacaoDemo, TheLabelDrawnFromTheLotEntryIsTheLabelPrinted) {
    iniciaEstacao();
    EXPECT_EQ(enviaCaixa("0000010011000000031R1 05%20150g"), QStringLiteral("200: Transação OK"));
    QFile impresso(impressora());
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    const QByteArray etiqueta = impresso.readAll();
    auto c = db.openAnother();
    const QString id = c->execute("select id_lote_entrada from orvex_pcp.lote_entrada")
                           .rows.at(0)
                           .at(0)
                           .toString();

    const QList<QByteArray> desenhadas = orvex::etiquetasDoLoteEntrada(id.toDouble());
    ASSERT_EQ(desenhadas.size(), 1);
    EXPECT_EQ(desenhadas[0] + "\r\n", etiqueta);

    const QString pasta = db.folder();
    const auto porLote = orvex::test::runHost(
        {"label-image", db.fileName(), "--lot-entry", id, "--out", pasta + "/lote.png"});
    EXPECT_EQ(porLote.exitCode, 0) << porLote.err.toStdString();
    const auto porArquivo = orvex::test::runHost(
        {"label-image", "--zpl", impressora(), "--out", pasta + "/impressa.png"});
    EXPECT_EQ(porArquivo.exitCode, 0) << porArquivo.err.toStdString();
    const QImage lote(pasta + "/lote.png");
    EXPECT_FALSE(lote.isNull());
    EXPECT_EQ(lote, QImage(pasta + "/impressa.png"));
}

// The rows of a query, each column in the data layer's text (NULL for Null).
QList<QStringList> linhas(orvex::Connection& c, const QString& sql) {
    QList<QStringList> resultado;
    for (const auto& linha : c.execute(sql).rows) {
        QStringList colunas;
        for (const orvex::Value& v : linha) colunas << (v.isVoid() ? "NULL" : v.toString());
        resultado << colunas;
    }
    return resultado;
}

// The printer port is a file in a folder that does not exist: the box keeps its lot entry (its
// label can be printed again from it) and is logged and answered as failed, once.
TEST_F(EstacaoDemo, ABoxWhoseLabelCannotBePrintedIsAnsweredAsFailed) {
    const QString porta = db.folder() + "/sem-pasta/printer-port.zpl";
    orvex::Params p;
    p["porta"] = porta;
    db.connection().execute("update orvex_pcp.parametro_balanca set porta_impressora_1 = :porta",
                            p);
    iniciaEstacao();

    const QByteArray caixa = "0000010011000000031R1 05%20150g";
    EXPECT_EQ(enviaCaixa(caixa),
              QStringLiteral("400: ERROR_9992: Erro na impressão da etiqueta testeira"));
    // The next box hears its own answer: nothing else was sent for the first one.
    EXPECT_EQ(enviaCaixa("0000010011000000034R1 05%40000g"),
              QStringLiteral("400: ERROR_0009: Peso acima do permitido"));
    EXPECT_FALSE(QFile::exists(porta));

    auto c = db.openAnother();
    const QList<QStringList> lotes =
        linhas(*c,
               "select id_lote_entrada, id_tabela_pcp, data_producao, usuario_criacao"
               " from orvex_pcp.lote_entrada");
    ASSERT_EQ(lotes.size(), 1);  // the box stays registered
    const QString lote = lotes[0][0], ordem = lotes[0][1], data = lotes[0][2],
                  usuario = lotes[0][3];
    const QString texto = QString::fromLatin1(caixa);
    const QString erro = "ERROR_9992: Erro na impressão da etiqueta testeira";
    EXPECT_EQ(linhas(*c,
                     "select id_linha_producao, id_pre_etiqueta, id_lote_entrada, id_tabela_pcp,"
                     " data_producao, usuario_criacao, string_plc, mensagem_erro,"
                     " case when data_criacao is null then 'sem data' else 'com data' end"
                     " from orvex_pcp.producao_automatica where id_pre_etiqueta = 1000000031"
                     " order by id_producao_automatica"),
              (QList<QStringList>{
                  {"3", "1000000031", lote, ordem, data, usuario, texto, "Gerado Lote Entrada",
                   "com data"},
                  {"3", "1000000031", lote, ordem, data, usuario, texto, erro, "com data"},
                  {"3", "1000000031", "NULL", ordem, data, usuario, texto, erro, "com data"},
              }));
}

// Killed after the box committed and its label printed, before its reply (the confirmation
// pause): the conveyor sends the box again to the restarted station and hears "200", once; the
// stock holds the box once, and the log records the repeat.
TEST_F(EstacaoDemo, ABoxWhoseReplyTheKillTookIsAnsweredAgainWhenSentAgain) {
    iniciaEstacao();
    const QByteArray caixa = "0000010011000000031R1 05%20150g";
    esteira.write(caixa);
    ASSERT_TRUE(esteira.waitForBytesWritten(5000));
    auto c = db.openAnother();
    QElapsedTimer relogio;
    relogio.start();
    const QString impressa =
        "select count(*) from orvex_estacao.resposta_pendente"
        " where id_pre_etiqueta = 1000000031 and impressa = 1";
    while (c->execute(impressa).rows.at(0).at(0).toInt() == 0) {
        ASSERT_LT(relogio.elapsed(), 30000) << estacao.readAll().constData();
        QThread::msleep(5);
    }
    ::kill(static_cast<pid_t>(estacao.processId()), SIGKILL);
    ASSERT_TRUE(estacao.waitForFinished(10000));
    ASSERT_EQ(esteira.bytesAvailable(), 0) << "the reply went out before the kill";
    esteira.abort();

    iniciaEstacao();
    EXPECT_EQ(enviaCaixa(caixa), QStringLiteral("200: Transação OK"));
    EXPECT_EQ(enviaCaixa(caixa),
              QStringLiteral("400: ERROR_0005: Código com etiqueta de caixa gerada (Caixa já "
                             "utilizada)"));

    const QList<QStringList> lotes =
        linhas(*c, "select id_lote_entrada from orvex_pcp.lote_entrada");
    ASSERT_EQ(lotes.size(), 1);
    const QString texto = QString::fromLatin1(caixa);
    EXPECT_EQ(linhas(*c,
                     "select id_pre_etiqueta, id_lote_entrada, string_plc, mensagem_erro"
                     " from orvex_pcp.producao_automatica where id_pre_etiqueta = 1000000031"
                     " order by id_producao_automatica"),
              (QList<QStringList>{
                  {"1000000031", lotes[0][0], texto, "Gerado Lote Entrada"},
                  {"1000000031", "NULL", texto,
                   "Resposta reenviada: caixa já registrada no lote de entrada " + lotes[0][0]},
                  {"1000000031", "NULL", texto,
                   "ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"},
              }));
}

}  // namespace
