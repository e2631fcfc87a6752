#pragma once
// Every statement of the per-box processing (registration, lot separation and sampling), in one
// place. Texts keep the suite's Oracle style (schema-qualified names, nvl/decode/trunc, sequences'
// NEXTVAL, SYSDATE, USER) with ANSI joins; every value is a named parameter.

#include "registration/ConsultasLeitura.h"

#include <QString>

namespace orvex::consultas {

// --- Catalogue queries -------------------------------------------------------------------------

// The product and its order item (outer join: one row for the product with or without the item).
// DATA_BASE_VALIDADE is the date the validity days count from; the processing adds DATA_VALIDADE
// to the row it keeps (the engines share no date arithmetic).
extern const QString Q_DetalhesProduto;
// Tare of the box for its pieces.
extern const QString Q_Tara;
// The line's default order and the orders programmed for the production date.
extern const QString Q_OrdemProducaoDefault;
// The line's active orders of the product by priority.
extern const QString Q_Prioridade_OP;
// The chosen orders (key 9 of ORVEX.CLAUSULA_IN) with the item to produce.
extern const QString Q_OrdemProducao;
// Pieces still available for the order item from the raw material that entered production.
extern const QString Q_ValidarEtiqueta;
// Slaughter destination settings of the order item.
extern const QString Q_DestinoOP;
// The day's newest separation lot of a product (id 0), or one lot by id.
extern const QString Q_LoteSeparacao;
// The lot totals of an order's labelled boxes of a day, over the lot of its newest box.
extern const QString Q_PreEtiqueta;
// The totals of one lot over every box in it, whichever order, line or station put it there:
// the lot values of Q_PreEtiqueta (total and mean net weight, last sequence, automatic samples,
// newest box's time) without its order and creation-day filters.
extern const QString TotaisLoteSeparacao;
// Number of sample boxes of a lot.
extern const QString Q_PreEtiquetaQtdAmostra;
// Orders of a destination on the line for the product and day, with the weight still to weigh.
extern const QString Q_BuscaOPAtiva;
extern const QString Q_InsereLoteSeparacao;
extern const QString Q_AlteraPreEtiqueta;
// The order item's label layout, and the product's layout through its material.
extern const QString Q_Layout_Ordem;
extern const QString Q_Layout;
extern const QString Q_InsereLoteEntrada;
// The station's own texts of these two (the log row and the line of a box).
using sql::Q_InsereProducao_Automatica;
using sql::Q_LinhaProducao;

// --- Short statements of the processing --------------------------------------------------------

extern const QString CaixaJaUtilizada;
// A registered conveyor box still waiting for its reply to reach the conveyor (see station.sql):
// written with the box, marked once its label printed, read when the same string comes again,
// deleted once a reply was written.
extern const QString InsereRespostaPendente;
extern const QString MarcaRespostaImpressa;
extern const QString RespostaPendente;
extern const QString ApagaRespostaPendente;
// The pre-label with the company of its line and the code of the product it was printed for.
extern const QString PreEtiquetaComEmpresa;
extern const QString SituacaoItem;
extern const QString ControlePecaPorOrdemVenda;
extern const QString ControlePecaMercadoInterno;
extern const QString CodigoFabricaLinha;
extern const QString ParametroNumeroEtiqueta;
// Close the order item when its quantity is reached: by its boxes, or by their weight.
extern const QString ConcluiItemAtingidoUnidades;
extern const QString ConcluiItemAtingidoPeso;
// Adds the box's weight (or a box's change of weight) inside the statement, so that a concurrent
// box is never lost; the total is kept to the gram.
extern const QString SomaPesoLoteSeparacao;
extern const QString FechaLoteSeparacao;
extern const QString MaiorSequenciaLote;
// The box's pre-label: its sample marks and, when it already belongs to a lot that exists, its
// lot, place and weight there (id_lote_separacao null otherwise).
extern const QString PreEtiquetaLote;
extern const QString EspecieMovimento;
extern const QString DiasValidadeProduto;

// "select <sequence>.nextval <column> from dual" for the sequences the processing uses.
extern const QString ProximoLoteEntrada;
extern const QString ProximoProducaoAutomatica;
extern const QString ProximoNumeroCaixa;
extern const QString ProximoLoteSeparacao;

}  // namespace orvex::consultas
