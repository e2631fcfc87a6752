#pragma once
// How the boxes of a production line are numbered: the next value of the box number sequence in
// the company's number format, with the line's factory code appended when the company prints it.
// A box is never given an empty number: what keeps a line's boxes from being numbered is told to
// the box (it fails) and, when a run starts, to the operator.

#include "registration/RegistroConsulta.h"

#include <QList>
#include <QString>

namespace orvex {

struct TNumeracaoCaixa {
    int idLinha = 0;
    QString formato;  // formato_numero_caixa; "00000000" when the company has none
    bool imprimeEmpresa = false;
    QString codigoFabrica;  // the line's codigo_fabrica

    // Why no number can be made for the line: the factory code is to be appended and is not a
    // number. Empty when numbers can be made.
    QString problema() const;
    // The box number of a sequence value; raises when problema() is not empty.
    QString numero(double sequencia) const;
};

// The numbering of a line, from its row of ORVEX_PCP.LINHA_PRODUCAO (id_linha_producao,
// codigo_empresa, codigo_fabrica) and its company's ORVEX_PCP.PARAMETRO_NUMERO_ETIQUETA (no row:
// the default format, no factory code).
TNumeracaoCaixa LeNumeracaoCaixa(const TAcessoBanco& banco, const TRegistro& linha);
// The parameters of the company's numbering setting (ParametroNumeroEtiqueta).
Params ParametrosNumeracaoCaixa(const Value& codigoEmpresa);

// What the operator is told when a run starts on these lines, one line of text for each line
// whose boxes cannot be numbered; empty when every line's can.
QString AvisoNumeracaoCaixa(const TAcessoBanco& banco, const QList<TRegistro>& linhas);

}  // namespace orvex
