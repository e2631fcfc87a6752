// Fuzz target of ZPL label templates. Field 0 is the template, field 1 the layout's query text
// (its declared bind parameters are read as the label job reads them); the further fields come in
// pairs, a column name and its value, making one row of the layout's query. A value's first byte
// gives its type: "N" Null, "D" a number, "I" an integer, "T" a date-time
// ("yyyy-MM-dd hh:mm:ss"), "B" bytes; any other value is a text, whole. Texts are UTF-8: layouts
// and rows come from the database as Unicode.

#include "labels/LabelParameters.h"
#include "labels/LabelText.h"
#include "labels/U_EtiquetaZPL.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace orvex;

namespace {

QString texto(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

Value valorDoCampo(const QByteArray& campo) {
    const QString resto = texto(campo.mid(1));
    switch (campo.isEmpty() ? '\0' : campo[0]) {
        case 'N':
            return Value::null();
        case 'D':
            return Value(resto.toDouble());
        case 'I':
            return Value(static_cast<std::int64_t>(resto.toLongLong()));
        case 'T':
            return Value(QDateTime::fromString(resto, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        case 'B':
            return Value(campo.mid(1));
        default:
            return Value(texto(campo));
    }
}

// What binding a label parameter does with a value of each data type.
void converteParaCadaTipo(const Value& valor) {
    for (const TFieldType tipo : {TFieldType::ftString, TFieldType::ftInteger, TFieldType::ftFloat,
                                  TFieldType::ftDateTime}) {
        try {
            valueOfType(valor, tipo);
        } catch (const ConversionError&) {
            // A value that is not of the type: the job reports it to the operator.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::vector<QByteArray> campos = fuzz::campos(dados, tamanho);
    const QString modelo = texto(campos[0]);
    if (campos.size() > 1) {
        const QStringList declarados = declaredParameters(texto(campos[1]));
        for (const QString& nome : declarados)
            fuzz::exige(!nome.isEmpty(), "a declared parameter has a name");
    }

    ResultSet linhas;
    linhas.rows.emplace_back();
    for (std::size_t i = 2; i + 1 < campos.size(); i += 2) {
        const Value valor = valorDoCampo(campos[i + 1]);
        converteParaCadaTipo(valor);
        labeltext::displayText(valor);
        linhas.columns.append(texto(campos[i]));
        linhas.rows.front().push_back(valor);
    }
    filledTemplate(modelo, linhas, 0);
    return 0;
}
