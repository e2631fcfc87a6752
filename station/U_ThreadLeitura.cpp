#include "station/U_ThreadLeitura.h"

#include "common/LibraryGlobals.h"
#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"
#include "station/MensagensEstacao.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QLineEdit>
#include <QMetaObject>

namespace orvex {

namespace {

const QString kAsuan = QStringLiteral("Asuan");
const QString kAplipack = QStringLiteral("Aplipack");

// OPC slots of the "Asuan" handshake: 98 tells the PLC the station is ready, 99 confirms a read.
constexpr int kSlotPronto = 98;
constexpr int kSlotConfirmacao = 99;

Value textoOuNulo(const QString& texto) {
    return texto.isEmpty() ? Value::null() : Value(texto);
}

}  // namespace

void TCanalLeitura::VerificarPerifericos(TThreadLeitura&) {}
void TCanalLeitura::ConectaOPC(TThreadLeitura&) {}
void TCanalLeitura::FechaDispositivos(TThreadLeitura&) {}
void TCanalLeitura::DesconectaOPC(TThreadLeitura&) {}
void TCanalLeitura::EscreveItemOPC(int, const QString&) {}

QString TCanalSemDispositivo::LeituraEsteira(TThreadLeitura& thread) {
    thread.aguardaTroca([](TTrocaDados::Valores&) { return false; });
    return {};
}

void TProcessoCaixa::RegistraProducao(TThreadLeitura&) {}

void TProcessoCaixa::ReportaErroCaixa(TThreadLeitura& thread) {
    thread.GravaProducaoAutomatica(thread.vERRO);
    thread.Aguardando();
    thread.ExecutaBotaoAtualizar();
}

TThreadLeitura::TThreadLeitura(TF_ProducaoAutomatizada& janela, QLineEdit* AEdit,
                               std::unique_ptr<TCanalLeitura> canal,
                               std::unique_ptr<TProcessoCaixa> processo)
    : janela_(janela),
      FEdit(AEdit),
      canal_(canal ? std::move(canal) : std::make_unique<TCanalSemDispositivo>()),
      processo_(processo ? std::move(processo) : std::make_unique<TProcessoCaixa>()) {
    setObjectName(QStringLiteral("ThreadLeitura"));
    vEsteira = janela_.linhaAtual(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString();
    vImprimiEtiquetaErro = janela_.linhaAtual(QStringLiteral("imprime_etiqueta_erro")).toInt();
    CriaConsultas();
    if (vEsteira == kAsuan)
        canal_->ConectaOPC(*this);
    else
        canal_->VerificarPerifericos(*this);
}

TThreadLeitura::~TThreadLeitura() {
    // The owner deletes a thread only after its run ended; this guards against misuse.
    SolicitaTermino();
    wait();
}

void TThreadLeitura::SolicitaTermino() {
    terminado_.store(true);
    requestInterruption();
    janela_.troca().acordaTodos();
}

void TThreadLeitura::LimpaVariaveis() {
    janela_.troca().limpa(TTrocaDados::vRetornoComPortLeitor);
    janela_.troca().limpa(TTrocaDados::vRetornoComPortBalanca);
    for (QString* campo : {&vERRO, &FCodigoProduto, &FNumeroCaixa, &FTemperatura, &FTipoLinha,
                           &FPecas, &FPeso, &FPesoUN, &FSequencialProduto, &FRetorno, &numero_op})
        campo->clear();
    layout_padrao = true;
    data_producao = Value::null();
    data_Validade = Value::null();
    data_abate = Value::null();
    vIdLoteEntrada = 0;
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
}

void TThreadLeitura::CriaConsultas() {
    consultas.copiaDe(janela_.modelosConsultas());
}

void TThreadLeitura::LimpaReferencias() {
    consultas.fechaTodas();
}

void TThreadLeitura::DesconectarThread() {
    if (vEsteira == kAsuan) {
        canal_->DesconectaOPC(*this);
        return;
    }
    pesagemAtiva = false;
    FechaDispositivos();
}

void TThreadLeitura::FechaDispositivos() {
    canal_->FechaDispositivos(*this);
}

bool TThreadLeitura::aguardaTroca(const std::function<bool(TTrocaDados::Valores&)>& pronto,
                                  TTrocaDados::Relogio::time_point limite) {
    return janela_.troca().aguarda(pronto, terminado_, limite);
}

void TThreadLeitura::enfileira(std::function<void()> chamada) {
    QMetaObject::invokeMethod(&janela_, std::move(chamada), Qt::QueuedConnection);
}

void TThreadLeitura::escreveOPCEnfileirado(int slot, const QString& valor) {
    TCanalLeitura* canal = canal_.get();
    enfileira([canal, slot, valor] { canal->EscreveItemOPC(slot, valor); });
}

void TThreadLeitura::MostraStatus(const QString& texto) {
    monitor_.registraStatus(texto);
    QLineEdit* edit = FEdit;
    if (edit)
        QMetaObject::invokeMethod(
            edit, [edit, texto] { edit->setText(texto); }, Qt::QueuedConnection);
}

void TThreadLeitura::Aguardando() {
    if (vEsteira == kAplipack) {
        MostraStatus(QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack..."));
    } else if (vEsteira == kAsuan) {
        escreveOPCEnfileirado(kSlotPronto, QStringLiteral("1"));
        MostraStatus(QStringLiteral("ERP Disponível - Aguardando Retorno..."));
    } else {
        MostraStatus(QStringLiteral("ERP Disponível - Aguardando..."));
    }
}

void TThreadLeitura::Sincronizar() {
    if (vEsteira == kAplipack) {
        MostraStatus(QStringLiteral("Executando Processo..."));
    } else if (vEsteira == kAsuan) {
        escreveOPCEnfileirado(kSlotPronto, QStringLiteral("0"));
        MostraStatus(QStringLiteral("Processando Retorno..."));
        escreveOPCEnfileirado(kSlotConfirmacao, QStringLiteral("0"));
    } else {
        MostraStatus(QStringLiteral("Lendo Peso..."));
    }
}

void TThreadLeitura::ExecutaBotaoAtualizar() {
    TF_ProducaoAutomatizada* janela = &janela_;
    enfileira([janela] { janela->btnatualizarClick(); });
}

void TThreadLeitura::GravaProducaoAutomatica(const QString& mensagem) {
    Query& aux = consultas.Q_Aux;
    aux.setSql(sql::ProximoIdProducaoAutomatica);
    aux.open();
    const Value id = aux.field(QStringLiteral("id_producao_automatica"));
    aux.close();

    Query& insere = consultas.Q_InsereProducao_Automatica;
    insere.param(QStringLiteral("id_producao_automatica")) = id;
    insere.param(QStringLiteral("id_linha_producao")) =
        vLinhaProducao != 0 ? Value(vLinhaProducao) : Value::null();
    insere.param(QStringLiteral("string_plc")) = FRetorno;
    insere.param(QStringLiteral("mensagem_erro")) = mensagem;
    insere.param(QStringLiteral("id_pre_etiqueta")) = textoOuNulo(FNumeroCaixa);
    insere.param(QStringLiteral("id_lote_entrada")) =
        vIdLoteEntrada > 0 ? Value(vIdLoteEntrada) : Value::null();
    insere.param(QStringLiteral("data_producao")) =
        data_producao.isVoid() ? Value::null() : Value(data_producao.toString());
    insere.param(QStringLiteral("id_tabela_pcp")) = textoOuNulo(numero_op);
    insere.execSql();
}

QString TThreadLeitura::arquivoMonitor() const {
    std::lock_guard lock(arquivoMutex_);
    return arquivoMonitor_;
}

void TThreadLeitura::run() {
    Aguardando();
    FStringAnterior.clear();
    try {
        while (!Terminated()) ExecutaTurno();
    } catch (const std::exception& e) {
        TrataErroExecucao(QString::fromUtf8(e.what()));
    } catch (...) {
        TrataErroExecucao(QStringLiteral("erro desconhecido"));
    }
    FinalizaExecucao();
}

void TThreadLeitura::ExecutaTurno() {
    LimpaVariaveis();
    FRetorno = canal_->LeituraEsteira(*this);
    if (!FRetorno.isEmpty()) {
        Sincronizar();
        if (vEsteira == kAsuan) FStringAnterior = FRetorno;
        processo_->RegistraProducao(*this);
    }
    if (!vERRO.isEmpty()) processo_->ReportaErroCaixa(*this);
    if (FRetorno.isEmpty() && vERRO.isEmpty()) return;
    const bool registrada = vERRO.isEmpty() && vIdLoteEntrada > 0;
    monitor_.registraCaixa(FRetorno, !vERRO.isEmpty() ? vERRO
                                     : registrada     ? mensagens::GeradoLoteEntrada
                                                  : QStringLiteral("caixa lida, não registrada"));
}

// An unexpected failure ends the run. Its log row keeps the box's error message when a check had
// already failed; otherwise it says "Erro geral", so that the grid shows a red row instead of a
// blank one. The failure's own text goes to the monitor file, never to the operator's screen.
void TThreadLeitura::TrataErroExecucao(const QString& descricao) {
    erroExecucao_.store(true);
    monitor_.registraErro(descricao);
    try {
        GravaProducaoAutomatica(vERRO.isEmpty() ? mensagens::ERROR_9999 : vERRO);
    } catch (const std::exception& e) {
        monitor_.registraErro(QStringLiteral("registro do erro não gravado: ") +
                              QString::fromUtf8(e.what()));
    }
    ExecutaBotaoAtualizar();
}

void TThreadLeitura::FinalizaExecucao() {
    pesagemAtiva = false;
    // The devices belong to the user-interface thread: the window closes them in its
    // end-of-run handler, after this run has returned.
    LimpaReferencias();
    if (!Terminated()) SolicitaTermino();
    monitor_.registraStatus(QStringLiteral("Fim da execução"));
    const QString arquivo = monitor_.salva(DiretorioTemporario());
    std::lock_guard lock(arquivoMutex_);
    arquivoMonitor_ = arquivo;
}

}  // namespace orvex
