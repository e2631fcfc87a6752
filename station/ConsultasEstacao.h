#pragma once
// The station window's query texts: the lines the user may run, the company's settings, the
// current process and the day's production log shown in the grid.

#include <QString>

namespace orvex::sql {

extern const QString Q_Empresa;
extern const QString Q_ValidaTodasLinhasAplipack;
extern const QString Q_ParametrosProducao;
extern const QString Q_Processo;
extern const QString MainTable;
}  // namespace orvex::sql
