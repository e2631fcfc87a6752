#include "registration/ProcessamentoCaixa.h"

#include "common/TextLiteral.h"
#include "database/Connection.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"
#include "database/WriteLocks.h"
#include "registration/ConsultasProcessamento.h"
#include "registration/LoteSeparacao.h"
#include "registration/MensagensCaixa.h"
#include "registration/PassosCaixa.h"
#include "registration/RegistroFalha.h"
#include "registration/TipoEsteira.h"

#include <QScopeGuard>

namespace orvex {

namespace m = mensagens_caixa;

namespace {

void chama(const std::function<void()>& seam) {
    if (seam) seam();
}

bool ehConflito(const std::exception_ptr& erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const DatabaseError& e) {
        return e.conflict();
    } catch (...) {
        return false;
    }
}

}  // namespace

TRegistro ParametrosEmpresa(const TAcessoBanco& banco, const Value& codigoEmpresa) {
    Params p;
    p[s("codigo_empresa")] = codigoEmpresa;
    return banco.primeiraLinha(sql::Q_Parametros, p);
}

Connection& TContextoProcessamento::banco() const {
    return conexao ? *conexao : Database::connectionNamed(QStringLiteral("Data_Base"));
}

TProcessamentoCaixa::TProcessamentoCaixa(TContextoProcessamento contexto)
    : contexto_(std::move(contexto)), banco_(contexto_.banco()) {
    vImprimiEtiquetaErro_ = contexto_.linhaSelecionada[s("imprime_etiqueta_erro")].toInt();
}

const TCaixa& TProcessamentoCaixa::ProcessaCaixa(const QString& FRetorno, const TErroCaixa& vERRO,
                                                 int vLinhaProducao) {
    caixa_ = TCaixa();
    falhaGravada_ = false;
    idLogFalha_ = 0;
    marcaAtual_ = 0;
    caixa_.FRetorno = FRetorno;
    caixa_.vERRO = vERRO;
    caixa_.vLinhaProducao = vLinhaProducao;
    caixa_.vImprimiEtiquetaErro = vImprimiEtiquetaErro_;
    if (!FRetorno.isEmpty()) RegistraProducao();
    if (!caixa_.vERRO.isEmpty() && !falhaGravada_) ReportaErroCaixa();
    return caixa_;
}

// Everything the box writes is one transaction: the checks read what other stations committed,
// the lot decision holds the database's write lock until the box is committed, and an error
// leaves nothing of the box behind. A transaction the server rolled back to settle a conflict
// with another writer is run again from the box as it was received, a few times, so that the
// conflict never reaches the conveyor as a box error.
void TProcessamentoCaixa::RegistraProducao() {
    const TCaixa recebida = caixa_;
    const bool repetivel = banco_.conexao().backend().transactionDepth() == 0;
    for (int tentativa = 1;; ++tentativa) {
        try {
            GravaCaixaNumaTransacao();
            break;
        } catch (...) {
            // Nothing of the box was committed: no lot entry exists for it.
            caixa_.vIdLoteEntrada = 0;
            falhaGravada_ = false;
            if (!repetivel || tentativa == kTentativasNoConflito ||
                !ehConflito(std::current_exception()))
                throw;
            caixa_ = recebida;
        }
    }
    vImprimiEtiquetaErro_ = caixa_.vImprimiEtiquetaErro;
    if (caixa_.respostaPendente || caixa_.respostaPerdida)
        marcaAtual_ = caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa).toDouble();
    if (caixa_.respostaPerdida && caixa_.vERRO.isEmpty()) ConfirmaCaixa();
    if (caixa_.registrada()) ConcluiCaixaRegistrada();
    if (falhaGravada_) ConcluiCaixaComFalha();
}

void TProcessamentoCaixa::GravaCaixaNumaTransacao() {
    Transaction transacao(banco_.conexao(), WriteLock::Declared);
    ApagaMarcasEntregues();
    if (contexto_.reabreParametros) contexto_.parametros = contexto_.reabreParametros(banco_);
    TPassosCaixa passos(caixa_, banco_, contexto_, contexto_.parametros, &previsao_);
    // The box's reads are kept for the next box of its product until its first write, and never
    // beyond its transaction.
    const auto semGravar = qScopeGuard([this] { banco_.gravaLeituras(nullptr); });
    ExecutaPassos(passos);
    if (caixa_.respostaPerdida) {
        GravaRespostaPerdida();
    } else {
        if (caixa_.vERRO.isEmpty()) SeparaERegistra(passos);
        if (!caixa_.vERRO.isEmpty()) GravaFalha();
    }
    if (caixa_.registrada() && caixa_.vERRO.isEmpty() && PreveEtiqueta) PreveEtiqueta(caixa_);
    transacao.commit();
    respostasEntregues_.clear();
}

// What the box may share with other stations' boxes, locked before anything of it is read: its
// pre-label and its product. A string that could not be read writes only its failure.
void TProcessamentoCaixa::BloqueiaCaixa() {
    if (!caixa_.vERRO.isEmpty()) return;
    banco_.conexao().takeLocks(
        {lockKey(LockKind::PreEtiqueta, caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa).toInt64()),
         lockKey(LockKind::Produto, caixa_.FCodigoProduto)});
}

void TProcessamentoCaixa::ApagaMarcasEntregues() {
    for (const double preEtiqueta : respostasEntregues_) {
        Params p;
        p[s("id_pre_etiqueta")] = preEtiqueta;
        banco_.executa(consultas::ApagaRespostaPendente, p);
    }
}

void TProcessamentoCaixa::ApagaRespostasEntregues() {
    ApagaMarcasEntregues();
    respostasEntregues_.clear();
}

void TProcessamentoCaixa::ExecutaPassos(TPassosCaixa& passos) {
    passos.LeStringCaixa();
    BloqueiaCaixa();
    passos.AntecipaLeiturasDaCaixa();
    passos.LeRelogio();
    passos.VerificaCaixaUtilizada(respondeEsteira());
    if (caixa_.respostaPerdida) return;
    passos.VerificaPreEtiqueta();
    passos.LePeso();
    passos.LePecas();
    if (caixa_.vERRO.isEmpty()) {
        passos.DefineOrigem(origem_);
        if (contexto_.utiliza_rendimento.isVoid()) {
            const Value valor =
                ValorConfiguracao(QStringLiteral("utiliza_rendimento"), &banco_.conexao());
            contexto_.utiliza_rendimento = valor.isVoid() ? Value(0) : valor;
        }
        caixa_.utiliza_rendimento = contexto_.utiliza_rendimento;
        passos.CarregaDadosProduto(caixa_.FCodigoProduto);
        if (caixa_.vERRO.isEmpty()) passos.DefineAlmoxarifado();
    }
    passos.VerificaPecas();
    passos.CalculaPesoLiquido();
    passos.VerificaMateriaPrima();
}

// The lot separation's writes stay with a box that sampling refused or set aside, and with a
// registered box; a box that could not be numbered after its lot was decided leaves no trace in
// the lot (its weight would count there without a box in stock).
void TProcessamentoCaixa::SeparaERegistra(TPassosCaixa& passos) {
    Transaction separacao(banco_.conexao());
    TLoteSeparacao(caixa_, banco_, caixa::diaDaCaixa(caixa_, passos.diaProducao()), passos.agora())
        .Executa();
    if (caixa_.vERRO.isEmpty()) {
        GravaRegistro(passos);
        if (!caixa_.vERRO.isEmpty()) return;  // not numbered: the lot's writes are undone
    }
    // A failure of the writes still waiting gives the whole box up, wherever it is raised.
    separacao.commitLater();
}

void TProcessamentoCaixa::GravaRegistro(TPassosCaixa& passos) {
    passos.GravaLoteEntrada(especieMovimento_);
    if (!caixa_.vERRO.isEmpty()) return;
    if (tipoEsteira(contexto_.vEsteira) != TipoEsteira::Asuan) passos.VerificaQuantidadeProduzida();
    const Value preEtiqueta = caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa);
    GravaLog(m::GeradoLoteEntrada, preEtiqueta, Value(caixa_.vIdLoteEntrada));
    if (!respondeEsteira()) return;
    // Kept with the box: should the station die before its reply is written, the conveyor's
    // resend is still answered as registered instead of "already used".
    Params p;
    p[s("id_pre_etiqueta")] = preEtiqueta;
    p[s("id_lote_entrada")] = caixa_.vIdLoteEntrada;
    p[s("id_linha_producao")] = caixa::nuloSeZero(caixa_.vLinhaProducao);
    p[s("string_plc")] = caixa_.FRetorno;
    banco_.executa(consultas::InsereRespostaPendente, p);
    caixa_.respostaPendente = true;
}

// The same string as a registered box whose reply was never written: nothing is registered
// again; the row records the repeat. A label not known to have printed makes the box a box
// without its label, answered as one: its lot entry is the one that can be printed again.
void TProcessamentoCaixa::GravaRespostaPerdida() {
    const Value preEtiqueta = caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa);
    const double loteEntrada = caixa_.respostaPerdida->idLoteEntrada;
    if (!caixa_.respostaPerdida->impressa) {
        caixa_.vERRO = m::ERROR_9992;
        idLogFalha_ = GravaLog(m::EtiquetaSemConfirmacao(loteEntrada), preEtiqueta, Value::null());
        falhaGravada_ = true;
        return;
    }
    GravaLog(m::RespostaReenviada(loteEntrada), preEtiqueta, Value::null());
}

void TProcessamentoCaixa::GravaFalha() {
    // A pre-label that does not exist is not named; one whose product differs is.
    const bool semPreEtiqueta =
        caixa_.FNumeroCaixa.isEmpty() ||
        (caixa_.vERRO.codigo() == CodigoErro::E0004 && !caixa_.preEtiquetaExiste);
    idLogFalha_ =
        GravaLog(caixa_.vERRO,
                 semPreEtiqueta ? Value::null() : caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa),
                 Value::null());
    falhaGravada_ = true;
}

// The line of a box's log row: the box's line; when a check failed before the line was read, the
// line of its pre-label when that can be read; else the line the station serves.
int TProcessamentoCaixa::LinhaDoLog() const {
    return LinhaDoRegistro(banco_, caixa_.vLinhaProducao,
                           caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa),
                           contexto_.linhaSelecionada[s("ID_LINHA_PRODUCAO")].toInt());
}

double TProcessamentoCaixa::GravaLog(const QString& mensagem, const Value& preEtiqueta,
                                     const Value& loteEntrada) {
    const double id = banco_.proximoValor(consultas::ProximoProducaoAutomatica);
    Params p;
    p[s("id_producao_automatica")] = id;
    p[s("id_linha_producao")] = caixa::nuloSeZero(LinhaDoLog());
    p[s("id_pre_etiqueta")] = preEtiqueta;
    p[s("id_lote_entrada")] = loteEntrada;
    p[s("data_producao")] = caixa_.data_producao.isVoid() ? Value::null() : caixa_.data_producao;
    p[s("string_plc")] = m::textoRecebido(caixa_.FRetorno);
    p[s("mensagem_erro")] = mensagem;
    p[s("id_tabela_pcp")] =
        caixa_.numero_op.isEmpty() ? Value::null() : Value(caixa_.numero_op.toDouble());
    banco_.executa(consultas::Q_InsereProducao_Automatica, p);
    return id;
}

// The box's rows are committed: its label is printed, the conveyor is answered and the window
// refreshed. A label that was not printed turns the box into a failed one, which is answered
// once, as failed: a "200" before its "400" would pass the box as labelled, or the "400" would
// be taken for the next box's answer.
void TProcessamentoCaixa::ConcluiCaixaRegistrada() {
    if (PreparaEtiqueta) PreparaEtiqueta(caixa_);
    if (!caixa_.vERRO.isEmpty()) return;
    ConfirmaCaixa();
}

// A box in stock with its label: "200" to the conveyor, then the window.
void TProcessamentoCaixa::ConfirmaCaixa() {
    Responde(m::RespostaTorfresmaOk);
    chama(Aguardando);
    chama(ExecutaBotaoAtualizar);
}

// A box whose error is known before any of its rows were written (the reading step's error), or
// a registered box whose label was not printed. Its rows are its own: it shares nothing with
// other stations' boxes.
void TProcessamentoCaixa::ReportaErroCaixa() {
    {
        Transaction transacao(banco_.conexao(), WriteLock::Declared);
        ApagaMarcasEntregues();
        GravaFalha();
        transacao.commit();
        respostasEntregues_.clear();
    }
    // The connection is free again: the error pre-label's job reads its layout on it while this
    // thread waits for the job.
    ConcluiCaixaComFalha();
}

void TProcessamentoCaixa::ConcluiCaixaComFalha() {
    if (caixa_.vImprimiEtiquetaErro == 1 && ImpressaoErro) {
        ImpressaoErro(1, QString::number(static_cast<qlonglong>(idLogFalha_)),
                      caixa_.idioma_padrao);
        chama(Impressao);
    }
    RespondeFalha(caixa_.vERRO);
    chama(Aguardando);
    chama(ExecutaBotaoAtualizar);
}

void TProcessamentoCaixa::RespondeFalha(const QString& mensagem) {
    Responde(m::PrefixoRespostaTorfresmaErro + mensagem);
}

bool TProcessamentoCaixa::respondeEsteira() const {
    return tipoEsteira(contexto_.vEsteira) == TipoEsteira::Torfresma && RespostaTorfresma;
}

// Once any reply for a box with a pending-reply mark has been written, the mark goes with the
// next box's transaction: a box still commits once.
void TProcessamentoCaixa::Responde(const QString& texto) {
    if (!respondeEsteira()) return;
    if (!RespostaTorfresma(texto) || marcaAtual_ == 0) return;
    respostasEntregues_.push_back(marcaAtual_);
    marcaAtual_ = 0;
}

}  // namespace orvex
