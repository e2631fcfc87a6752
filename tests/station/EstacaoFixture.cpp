/*
 * Runs a real station window against a fake channel and a fake registration. A text given to the
 * window reaches its queue, the channel takes it out on the reading thread, and the registration
 * acts on its first word. Both fakes and the test share one state object with counters and a gate
 * that can hold a registration. The window must be opened before a line is selected or a box
 * handed over, since those helpers use it unchecked.
 */
#include "tests/station/EstacaoFixture.h"

#include "database/DatabaseError.h"

#include <QComboBox>
#include <QKeyEvent>

namespace orvex::test {

// The event is delivered directly, so its handler has run by the time this returns.
void pressionaTecla(QWidget* widget, int tecla) {
    QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &evento);
}

void EstadoFalso::fechaPorta() {
    std::lock_guard lock(mutex);
    portaAberta = false;
}

// Wakes all waiters because the registration and the test wait on the same condition variable for
// different things.
void EstadoFalso::abrePorta() {
    {
        std::lock_guard lock(mutex);
        portaAberta = true;
    }
    mudou.notify_all();
}

// With the gate open, the flag rises and falls under one hold of the lock, so nobody sees it set.
// A test that wants to catch a registration under way must close the gate first.
void EstadoFalso::aguardaPorta() {
    std::unique_lock lock(mutex);
    registrando = true;
    mudou.notify_all();
    mudou.wait(lock, [this] { return portaAberta; });
    registrando = false;
}

bool EstadoFalso::aguardaRegistrando(int limiteMs) {
    std::unique_lock lock(mutex);
    return mudou.wait_for(lock, std::chrono::milliseconds(limiteMs),
                          [this] { return registrando; });
}

void TCanalFalso::abre(TContextoCanal&) {
    ++estado_->preparacoes;
    if (abortaPreparacao_) throw AbortoSilencioso(paraEstacao_);
}

// Takes one new text per call and drops those equal to the last one accepted: a queue of A, A, B
// gives A, then B. Tests must therefore vary the text to send a second box.
QString TCanalFalso::LeituraEsteira(TContextoCanal& contexto) {
    QString texto;
    contexto.aguardaTroca([&texto](TTrocaDados::Estado& e) {
        auto& fila = e.filas[TTrocaDados::FilaTorfresma];
        while (!fila.empty()) {
            const QString recebido = fila.front().texto;
            fila.pop_front();
            if (recebido == e.vControleValor) continue;
            texto = recebido;
            e.vControleValor = recebido;
            return true;
        }
        return false;
    });
    if (!texto.isEmpty()) contexto.estado().vLinhaProducao = 1;
    if (texto.startsWith(QStringLiteral("ERRO:"))) {
        contexto.estado().vERRO = TErroCaixa::doTexto(texto.mid(5));
        return {};
    }
    if (!texto.isEmpty()) ++estado_->caixasRecebidas;
    return texto;
}

void TCanalFalso::fecha() {
    ++estado_->fechamentos;
}

// The counter rises before the outcome is decided, so it includes registrations that fail. Any
// first word other than the two failure words registers.
void TProcessoFalso::RegistraProducao(TThreadLeitura& thread) {
    estado_->aguardaPorta();
    const QString tipo = thread.FRetorno.section(u' ', 0, 0);
    ++estado_->registrosTerminados;
    if (tipo == u"FALHA") {
        thread.vERRO = mensagens::ERROR_0006;
    } else if (tipo == u"BANCO") {
        throw DatabaseError("disk I/O error");
    } else {
        thread.vIdLoteEntrada = 1;
        try {
            thread.GravaProducaoAutomatica(QStringLiteral("Gerado Lote Entrada"));
        } catch (...) {
            thread.vIdLoteEntrada = 0;  // nothing of the box was committed
            throw;
        }
        thread.Aguardando();
        thread.ExecutaBotaoAtualizar();
    }
}

EstacaoTest::EstacaoTest() {
    tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
}

// The gate is opened first, or a registration held there could keep the window from stopping.
// Deferred deletions are then run while the database and the temporary folder still exist.
EstacaoTest::~EstacaoTest() {
    if (janela) {
        estado->abrePorta();
        janela->stopAndClose(10000);
    }
    dono.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (tmpAnterior.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpAnterior);
}

// The window has one owner: the fixture, or itself when it deletes on close.
TF_ProducaoAutomatizada& EstacaoTest::abreJanela(bool autoDelete) {
    auto* w = new TF_ProducaoAutomatizada();
    janela = w;
    if (autoDelete)
        w->setAttribute(Qt::WA_DeleteOnClose);
    else
        dono.reset(w);
    // The factories capture this copy, not the fixture, so they keep the state alive themselves.
    auto estadoCompartilhado = estado;
    w->setFabricaCanal(
        [estadoCompartilhado] { return std::make_unique<TCanalFalso>(estadoCompartilhado); });
    w->setFabricaProcesso(
        [estadoCompartilhado] { return std::make_unique<TProcessoFalso>(estadoCompartilhado); });
    w->show();
    return *w;
}

// A failed assertion here leaves only this helper, not the calling test.
void EstacaoTest::selecionaLinha(int idLinha) {
    const int indice = janela->DBLookupComboBox1->findData(double(idLinha));
    ASSERT_GE(indice, 0);
    janela->DBLookupComboBox1->setCurrentIndex(indice);
}

void EstacaoTest::entregaCaixa(const QString& texto) {
    janela->ssServerAutomatizacaoClientRead(texto.toLatin1());
}

// A null text counts all rows; an empty but non-null one is used as a filter.
int EstacaoTest::contaLogs(const QString& mensagem) {
    Params p;
    p[QStringLiteral("m")] = mensagem;
    const QString sql = mensagem.isNull()
                            ? QStringLiteral("select count(*) from orvex_pcp.producao_automatica")
                            : QStringLiteral(
                                  "select count(*) from orvex_pcp.producao_automatica "
                                  "where mensagem_erro = :m");
    return db.scalar(sql, mensagem.isNull() ? Params() : p).toInt();
}

QStringList EstacaoTest::arquivosMonitor() const {
    return QDir(temp.path()).entryList({QStringLiteral("logEsteira*.doc")}, QDir::Files);
}

void EstacaoTest::insereLog(int id, int linha, const Value& preEtiqueta, const Value& mensagem,
                            const QDateTime& criacao) {
    Params p;
    p[QStringLiteral("id")] = id;
    p[QStringLiteral("linha")] = linha;
    p[QStringLiteral("pre")] = preEtiqueta;
    p[QStringLiteral("msg")] = mensagem;
    // Bound only when the statement contains its placeholder.
    if (criacao.isValid()) p[QStringLiteral("criacao")] = criacao;
    const QString quando =
        criacao.isValid() ? QStringLiteral(":criacao") : QStringLiteral("sysdate");
    db.exec(QStringLiteral("insert into orvex_pcp.producao_automatica (id_producao_automatica, "
                           "id_linha_producao, id_pre_etiqueta, data_criacao, mensagem_erro, "
                           "origem_automatica) values (:id, :linha, :pre, %1, :msg, 1)")
                .arg(quando),
            p);
}

}  // namespace orvex::test
