#include "station/ProcessoRegistro.h"

#include "common/Headless.h"
#include "labels/PrinterPorts.h"
#include "registration/NumeracaoCaixa.h"
#include "station/U_ProducaoAutomatizada.h"

#include <stdexcept>

namespace orvex {

namespace {

// The lines a run takes boxes of: the selected one, or every line of the user for 'TODAS'.
QList<TRegistro> linhasDaExecucao(const TF_ProducaoAutomatizada& janela,
                                  const TLinhaDaExecucao& linha) {
    if (linha.idLinha != 0) return {linha.linha};
    QList<TRegistro> linhas;
    for (int i = 0; i < janela.Q_Empresa.recordCount(); ++i) {
        const TRegistro r = TRegistro::linhaDe(janela.Q_Empresa, i);
        if (r[QStringLiteral("id_linha_producao")].toInt() != 0) linhas << r;
    }
    return linhas;
}

// Lines whose boxes cannot be numbered are told to the operator when the station is started;
// the run starts all the same and each of their boxes fails with the reason. The periodic
// restarts set runs up too: the operator hears of it once, at the start.
void avisaNumeracaoCaixa(const TF_ProducaoAutomatizada& janela, const TLinhaDaExecucao& linha,
                         const TContextoProcessamento& contexto) {
    if (janela.supervisor().state() != RunSupervisor::State::Starting) return;
    const QString aviso =
        AvisoNumeracaoCaixa(TAcessoBanco(contexto.banco()), linhasDaExecucao(janela, linha));
    if (!aviso.isEmpty())
        mostraAviso(QMessageBox::Warning, QStringLiteral(".:: Advertência ::."), aviso);
}

}  // namespace

TProcessoRegistro::TProcessoRegistro(TF_ProducaoAutomatizada& janela) {
    TContextoProcessamento contexto;
    const TLinhaDaExecucao linha = janela.linhaDaExecucao();
    contexto.linhaSelecionada = linha.linha;
    contexto.parametros = TRegistro::linhaDe(janela.Q_Parametros, 0);
    // The settings are read again for every box, for the company of the selected line, as the
    // window's settings query would be reopened (the window's own query stays on its thread).
    contexto.reabreParametros =
        [empresa = contexto.linhaSelecionada[QStringLiteral("codigo_empresa")]](
            const TAcessoBanco& banco) { return ParametrosEmpresa(banco, empresa); };
    contexto.processo = TRegistro::linhaDe(janela.Q_Processo, 0);
    contexto.nomeEstacao = linha.nomeEstacao;
    contexto.vEsteira =
        contexto.linhaSelecionada[QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")].toString();
    avisaNumeracaoCaixa(janela, linha, contexto);
    processamento_ = std::make_unique<TProcessamentoCaixa>(std::move(contexto));
    // The station's printer and name are read here, on the user-interface thread.
    estacaoEtiquetaErro_ = EstacaoEtiquetaErro(janela);
    // A networked printer written without its scheme would be taken for a file name, and every
    // label "printed" into a file of that name.
    const QString& porta = estacaoEtiquetaErro_.portaImpressora;
    if (printerports::looksLikeBareNetworkAddress(porta))
        throw std::runtime_error(
            QStringLiteral("Porta da impressora \"%1\" inválida: uma impressora de rede é escrita "
                           "tcp://%1")
                .arg(porta)
                .toStdString());
    TContextoEtiqueta etiqueta;
    etiqueta.portaImpressora = estacaoEtiquetaErro_.portaImpressora;
    etiqueta.Impressao = [this] {
        if (processamento_->Impressao) processamento_->Impressao();
    };
    etiqueta_ = std::make_unique<TPreparaEtiqueta>(processamento_->contexto(), std::move(etiqueta));
}

void TProcessoRegistro::ligaAoThread(TThreadLeitura& thread) {
    if (ligado_ == &thread) return;
    ligado_ = &thread;
    TThreadLeitura* t = &thread;
    processamento_->Aguardando = [t] { t->Aguardando(); };
    processamento_->ExecutaBotaoAtualizar = [t] { t->ExecutaBotaoAtualizar(); };
    processamento_->Impressao = [t] { t->Impressao(); };
    // The reply goes to the connection the box in hand came from.
    processamento_->RespostaTorfresma = [t](const QString& texto) {
        return t->RespondeEsteira(texto);
    };
    ligaEtiquetas(thread);
}

void TProcessoRegistro::ligaEtiquetas(TThreadLeitura& thread) {
    TThreadLeitura* t = &thread;
    processamento_->PreparaEtiqueta = [this](TCaixa& caixa) {
        etiqueta_->PreparaEtiqueta(caixa, 1, caixa.numeroCaixa);
    };
    processamento_->PreveEtiqueta = [this](const TCaixa& caixa) {
        etiqueta_->PreveEtiqueta(caixa);
    };
    processamento_->ImpressaoErro = [this, t](int quantidade, const QString& idLog, double idioma) {
        // The pre-label's reads, up to the end of its job: one round trip where they repeat
        // the last one's.
        const RepeatedReads::Run leitura(leiturasEtiquetaErro_, processamento_->contexto().banco());
        // The layout of the line the box's row was logged on; with no line at all there is no
        // layout to print.
        const int linha = processamento_->LinhaDoLog();
        if (linha == 0) {
            t->monitor().registraErro(
                QStringLiteral("Pré-etiqueta de erro não impressa: linha da caixa desconhecida"));
            return;
        }
        const double layout = LayoutPreEtiquetaErro(t->consultas.Q_LinhaProducao, linha);
        ImpressaoErro(estacaoEtiquetaErro_, layout, quantidade, idLog, idioma);
    };
}

// The thread keeps the box's state in its own fields: the monitor reads them, and so does the row
// of a box whose processing raised halfway (its pre-label, line, order and date as far as they
// were known).
void TProcessoRegistro::copiaCaixa(TThreadLeitura& thread) const {
    const TCaixa& caixa = processamento_->caixa();
    thread.vERRO = caixa.vERRO;
    thread.vIdLoteEntrada = caixa.vIdLoteEntrada;
    thread.numero_op = caixa.numero_op;
    thread.FCodigoProduto = caixa.FCodigoProduto;
    thread.FNumeroCaixa = caixa.FNumeroCaixa;
    thread.FPecas = caixa.FPecas;
    thread.FPeso = caixa.FPeso;
    thread.data_producao = caixa.data_producao;
    thread.data_Validade = caixa.data_Validade;
    thread.data_abate = caixa.data_abate;
    thread.vPesoPadraoReal = caixa.vPesoPadraoReal;
    thread.vIdProcesso = caixa.vIdProcesso;
    if (caixa.vLinhaProducao) thread.vLinhaProducao = caixa.vLinhaProducao;
}

void TProcessoRegistro::processa(TThreadLeitura& thread) {
    ligaAoThread(thread);
    try {
        processamento_->ProcessaCaixa(thread.FRetorno, thread.vERRO, thread.vLinhaProducao);
    } catch (...) {
        copiaCaixa(thread);
        throw;
    }
    copiaCaixa(thread);
}

void TProcessoRegistro::RegistraProducao(TThreadLeitura& thread) {
    processa(thread);
    // A failed box was reported by the processing itself; the thread's error reporting that
    // follows in the same turn must not report it again.
    reportada_ = !thread.vERRO.isEmpty();
}

void TProcessoRegistro::RespondeFalha(TThreadLeitura& thread, const QString& mensagem) {
    ligaAoThread(thread);
    processamento_->RespondeFalha(mensagem);
}

void TProcessoRegistro::ConcluiExecucao(TThreadLeitura&) {
    processamento_->ApagaRespostasEntregues();
}

void TProcessoRegistro::ReportaErroCaixa(TThreadLeitura& thread) {
    // A box that went through the processing was reported there; only a failure of the reading
    // step itself (no data string) is reported here.
    if (reportada_) {
        reportada_ = false;
        return;
    }
    processa(thread);
}

}  // namespace orvex
