#pragma once
// The label of a registered box: the reading thread fills a label record from the box, its order
// and product and the station's settings, chooses the label layout, starts the label job and
// waits until it has ended before it takes the next box. A record that cannot be filled, a job
// that cannot be started or a label that did not print turns the box into a failed one
// (ERROR_9992) while its lot entry stays: the box is registered, and its label can be printed
// again from that entry.

#include "database/RepeatedReads.h"
#include "labels/Etiqueta.h"
#include "registration/ProcessamentoCaixa.h"
#include "station/TrabalhoEtiqueta.h"

#include <functional>

namespace orvex {

// What label preparation takes from the station besides the processing's own settings.
struct TContextoEtiqueta {
    // The station's first printer port (PORTA_IMPRESSORA_1 of its peripheral settings).
    QString portaImpressora;
    // Starts a label job; the label job thread when empty.
    TIniciaEtiqueta iniciaEtiqueta;
    // Queued to the user-interface thread once the job is started: the print acknowledgement of
    // the conveyor's controller. May stay empty.
    std::function<void()> Impressao;
};

// Rounds to 3 decimals, halves away from zero; a half that binary storage keeps as 0.4999...
// is still a half.
double ArredondaTresCasas(double valor);

class TPreparaEtiqueta {
public:
    // The processing's settings must outlive this object (the processing owns them).
    TPreparaEtiqueta(const TContextoProcessamento& processamento, TContextoEtiqueta contexto);
    // The run's context is kept by reference: it must outlive the preparation.
    TPreparaEtiqueta(TContextoProcessamento&& processamento, TContextoEtiqueta contexto) = delete;

    // Prints the label of a registered box and returns once its job has ended. A box without a
    // product code gets no label. Filling the record, starting the job or printing the label may
    // fail: the box's error becomes ERROR_9992 and a log row says so; nothing is raised then. A
    // failure to write that log row is raised.
    void PreparaEtiqueta(TCaixa& caixa, int qtdEtiquetas, const QString& numeroCaixa);
    // Called before the box's rows are committed: the label's reads, foreseen from the last
    // label of its product, go with the commit.
    void PreveEtiqueta(const TCaixa& caixa);

    // The label record of a registered box; raises on a database error.
    TEtiqueta MontaEtiqueta(const TCaixa& caixa, int qtdEtiquetas,
                            const QString& numeroCaixa) const;
    // The box's label layout: the order item's (0 when its row names none); the product's only
    // when the order item has no row (0 when that one is inactive).
    double BuscaLayoutEtiqueta(const TCaixa& caixa) const;

private:
    void preencheIdentificacao(TEtiqueta& e, const TCaixa& caixa, int qtdEtiquetas,
                               const QString& numeroCaixa) const;
    void preenchePesos(TEtiqueta& e, const TCaixa& caixa) const;
    void preencheMovimento(TEtiqueta& e, const TCaixa& caixa) const;
    void preencheDatas(TEtiqueta& e, const TCaixa& caixa) const;
    void preencheProcesso(TEtiqueta& e) const;
    TAguardaEtiqueta iniciaTrabalho(const TCaixa& caixa, int qtdEtiquetas,
                                    const QString& numeroCaixa) const;
    void registraFalha(TCaixa& caixa, const QString& motivo = {}) const;
    std::function<void()> registraImpressao(const Value& preEtiqueta) const;

    const TContextoProcessamento& processamento_;
    TContextoEtiqueta contexto_;
    TAcessoBanco banco_;
    // What each product's last label read: sent ahead when its next one starts.
    RepeatedReads leituras_;
};

}  // namespace orvex
