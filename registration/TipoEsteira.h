#pragma once
// The kind of conveyor a line has, from its supplier setting (FORNECEDOR_ESTEIRA_AUTOMAT): any
// supplier other than the three conveyors is a serial bar-code reader with a scale. The setting
// keeps its text; code decides by the kind.

#include <QString>

namespace orvex {

enum class TipoEsteira { LeitorBalanca, Aplipack, Torfresma, Asuan };

TipoEsteira tipoEsteira(const QString& fornecedor);

}  // namespace orvex
