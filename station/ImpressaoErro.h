#pragma once
// The error pre-label of a failed box: a label job of its own, on the station's first printer,
// with the line's error pre-label layout and the box's log row id as the box number. The reading
// thread prints it and waits for its end before it takes the next box.

#include "labels/Etiqueta.h"
#include "station/TrabalhoEtiqueta.h"

namespace orvex {

class Query;
class TF_ProducaoAutomatizada;

// What the error pre-label takes from the station window; read on the user-interface thread
// before the station starts, since the reading thread must not touch the window's widgets.
struct TEstacaoEtiquetaErro {
    QString portaImpressora;  // PORTA_IMPRESSORA_1 of the station's peripheral settings, trimmed
    QString nomeTerminal;     // the station name the window shows
};

TEstacaoEtiquetaErro EstacaoEtiquetaErro(const TF_ProducaoAutomatizada& janela);

// The record of an error pre-label: every field empty, zero or false but those it needs. An
// idioma of 0 prints in language 14.
TEtiqueta MontaEtiquetaErro(const TEstacaoEtiquetaErro& estacao, double idLayoutErro,
                            const Value& codigoEmpresa, int qtd, const QString& NumeroCaixa,
                            double idioma);

// Prints an error pre-label for the session's company and waits for its job to end. True when
// the job finished; false on any failure on the way (never raises).
bool ImpressaoErro(const TEstacaoEtiquetaErro& estacao, double idLayoutErro, int qtd,
                   const QString& NumeroCaixa, double idioma, const TIniciaEtiqueta& inicia = {});

// The error pre-label layout of a line (ID_LAYOUT_PRE_ETQ_ERRO): the reading thread's line query
// is reopened for the box's line when the box has one, else its last row is used; 0 when the
// line is unknown.
double LayoutPreEtiquetaErro(Query& Q_LinhaProducao, int vLinhaProducao);

}  // namespace orvex
