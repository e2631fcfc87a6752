/*
 * Turns a sequence value into the text of a box number. LeNumeracaoCaixa combines the line's row
 * with its company's setting, and the resulting value object then works without the database. Its
 * problema and numero test the factory code in the same way, so the warning given for the lines
 * and the failure of a box agree.
 */
#include "registration/NumeracaoCaixa.h"

#include "common/Formats.h"
#include "common/TextLiteral.h"
#include "registration/ConsultasProcessamento.h"

#include <stdexcept>

namespace orvex {

namespace {

const QString kFormatoPadrao = QStringLiteral("00000000");
const QString kFormatoFabrica = QStringLiteral("000");

}  // namespace

QString TNumeracaoCaixa::problema() const {
    // A factory code that is not a number does no harm while the company does not print it.
    if (!imprimeEmpresa) return {};
    bool ok = false;
    formats::parseFloat(codigoFabrica, &ok);
    if (ok) return {};
    return QStringLiteral(
               "código de fábrica \"%1\" da linha %2 não é um número (a empresa o imprime no "
               "número da caixa)")
        .arg(codigoFabrica)
        .arg(idLinha);
}

// With the default format, sequence 123 gives "00000123"; with factory code 7 appended it becomes
// "00000123007".
QString TNumeracaoCaixa::numero(double sequencia) const {
    QString caixa = formats::formatFloat(formato, sequencia);
    if (!imprimeEmpresa) return caixa;
    bool ok = false;
    const double fabrica = formats::parseFloat(codigoFabrica, &ok);
    // Raises instead of returning the number without its factory part.
    if (!ok) throw std::invalid_argument(problema().toStdString());
    return caixa + formats::formatFloat(kFormatoFabrica, fabrica);
}

Params ParametrosNumeracaoCaixa(const Value& codigoEmpresa) {
    Params p;
    p[s("codigo_empresa")] = codigoEmpresa;
    return p;
}

TNumeracaoCaixa LeNumeracaoCaixa(const TAcessoBanco& banco, const TRegistro& linha) {
    const TRegistro parametro = banco.primeiraLinha(
        consultas::ParametroNumeroEtiqueta, ParametrosNumeracaoCaixa(linha[s("codigo_empresa")]));
    TNumeracaoCaixa n;
    n.idLinha = linha[s("id_linha_producao")].toInt();
    n.formato = parametro[s("formato_numero_caixa")].toString();
    if (n.formato.isEmpty()) n.formato = kFormatoPadrao;
    n.imprimeEmpresa = parametro[s("imprime_empresa")].toInt() == 1;
    n.codigoFabrica = linha[s("codigo_fabrica")].toString();
    return n;
}

QString AvisoNumeracaoCaixa(const TAcessoBanco& banco, const QList<TRegistro>& linhas) {
    QStringList problemas;
    for (const TRegistro& linha : linhas) {
        // Reads the setting again for each line, even when lines share a company.
        const QString problema = LeNumeracaoCaixa(banco, linha).problema();
        if (!problema.isEmpty()) problemas << problema;
    }
    if (problemas.isEmpty()) return {};
    return QStringLiteral(
               "Número da caixa não pode ser gerado: %1. As caixas serão recusadas "
               "até que seja corrigido.")
        .arg(problemas.join(QStringLiteral("; ")));
}

}  // namespace orvex
