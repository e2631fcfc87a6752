#pragma once
// The reading thread's per-box work on a real station: each box the channel delivers is handed to
// the per-box processing, which registers it or reports it as failed, and whose results the thread
// keeps in its own fields.

#include "registration/ProcessamentoCaixa.h"
#include "station/ImpressaoErro.h"
#include "station/PreparaEtiqueta.h"
#include "station/U_ThreadLeitura.h"

#include <memory>

namespace orvex {

class TF_ProducaoAutomatizada;

class TProcessoRegistro : public TProcessoCaixa {
public:
    // Takes the run's settings from the window: its selected line, the company's production
    // settings, the current process and the station name. User-interface thread.
    explicit TProcessoRegistro(TF_ProducaoAutomatizada& janela);

    void RegistraProducao(TThreadLeitura& thread) override;
    void ReportaErroCaixa(TThreadLeitura& thread) override;
    void RespondeFalha(TThreadLeitura& thread, const QString& mensagem) override;
    void ConcluiExecucao(TThreadLeitura& thread) override;

    // Seams the label issue fills (label of a registered box, error pre-label).
    TProcessamentoCaixa& processamento() { return *processamento_; }

private:
    void processa(TThreadLeitura& thread);
    void copiaCaixa(TThreadLeitura& thread) const;
    void ligaAoThread(TThreadLeitura& thread);
    void ligaEtiquetas(TThreadLeitura& thread);

    std::unique_ptr<TProcessamentoCaixa> processamento_;
    std::unique_ptr<TPreparaEtiqueta> etiqueta_;
    TEstacaoEtiquetaErro estacaoEtiquetaErro_;
    // What the last error pre-label read: sent ahead when the next one starts.
    RepeatedReads leiturasEtiquetaErro_;
    TThreadLeitura* ligado_ = nullptr;
    bool reportada_ = false;  // the box of this turn was already reported by the processing
};

}  // namespace orvex
