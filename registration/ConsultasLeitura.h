#pragma once
// The queries a run of the reading thread works with: the line of a box, the production log's
// insert, and the set of per-box queries each run copies from the window's templates.

#include "database/Query.h"

#include <QString>

#include <array>
#include <utility>

namespace orvex::sql {

// The company's production settings, read again for every box.
extern const QString Q_Parametros;
extern const QString Q_LinhaProducao;
extern const QString Q_InsereProducao_Automatica;
extern const QString ProximoIdProducaoAutomatica;

}  // namespace orvex::sql

namespace orvex {

// The per-box queries: the window keeps one set as templates, and each reading thread makes its
// own copies (same database, same text) so that no query object is shared between threads.
// Templates whose text is still empty belong to per-box steps that are not installed.
struct TConsultasLeitura {
    Query Q_DetalhesProduto;
    Query Q_OrdemProducao;
    Query Q_Prioridade_OP;
    Query Q_OrdemProducaoDefault;
    Query Q_InsereLoteEntrada;
    Query Q_Tara;
    Query Q_Aux;
    Query Q_InsereProducao_Automatica;
    Query Q_Layout_Ordem;
    Query Q_Layout;
    Query Q_Balanca;
    Query Q_ListaBalanca;
    Query Q_LinhaProducao;
    Query Q_ValidarEtiqueta;
    Query Q_DestinoOP;
    Query Q_LoteSeparacao;
    Query Q_PreEtiquetaQtdAmostra;
    Query Q_PreEtiqueta;
    Query Q_BuscaOPAtiva;
    Query Q_InsereLoteSeparacao;
    Query Q_AlteraPreEtiqueta;

    using Membro = Query TConsultasLeitura::*;
    static const std::array<std::pair<const char*, Membro>, 21>& membros();

    // The window's templates with their statement texts.
    static void preparaModelos(TConsultasLeitura& modelos);
    // Takes the database and text of every template (the thread's copies).
    void copiaDe(const TConsultasLeitura& modelos);
    // Closes every query, dropping its rows.
    void fechaTodas();
    // The query of that name, null when there is none.
    Query* porNome(const QString& nome);
};

}  // namespace orvex
