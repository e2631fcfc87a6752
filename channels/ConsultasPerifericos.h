#pragma once
// Query texts of the peripheral set-up: the station's default scale and the list of its scales.

#include <QString>

namespace orvex::sql {

// The default scale of a station (parameters CODIGO_EMPRESA, NOME_ESTACAO); INDICE is the
// 0-based position of its port among the station's distinct ports (a network scale counts by its
// address and port). Ports sort as the suite's database sorts them: missing ones last.
extern const QString Q_Balanca;

// The station's scale items, one per distinct port, in port order (parameters CODIGO_EMPRESA,
// NOME_ESTACAO).
extern const QString Q_ListaBalanca;

}  // namespace orvex::sql
