/*
 * Prints labels from ZPL layouts kept in the database. A layout holds a query and one template per
 * printer resolution; the query's parameters are bound from the caller's list, and each row it
 * returns fills a copy of the template, which goes to a port as one label. The port's text decides
 * between a spooler queue, the default printer's driver, a TCP printer and a device path. Failures
 * here travel as exceptions with a message for the operator, so a label is reported as printed
 * only after its sending returned normally.
 */
#include "labels/U_EtiquetaZPL.h"

#include "common/TextRules.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "labels/EtiquetaImpressa.h"
#include "labels/LabelParameters.h"
#include "labels/LabelText.h"
#include "labels/PrinterPorts.h"

#include <array>

namespace orvex {

namespace {

constexpr int resolutionCount = 3;
// The position in this array also indexes resolutionNames and ZplLayout::templates, so the three
// must keep the same order: code "2" is index 1, which gives "300 dpi" and the second template.
const std::array<const char*, resolutionCount> resolutionCodes = {"1", "2", "3"};
const std::array<const char*, resolutionCount> resolutionNames = {"203 dpi", "300 dpi", "600 dpi"};

struct ZplLayout {
    QString sql;
    std::array<QString, resolutionCount> templates;  // 203, 300 and 600 dpi
};

QString idText(double idLayout) {
    return labeltext::shortestDecimal(idLayout);
}

}  // namespace

// Falls back to "1" (203 dpi) both when the station has no row and when its code is blank. The
// station name is put in upper case before the comparison, the column is not.
QString resolucaoImpressoraEstacao(const Value& codigoEmpresa, const QString& estacao) {
    Query q;
    q.setSql(QStringLiteral(" select B.RESOLUCAO_IMPRESSORA_ZEBRA "));
    q.addSql(QStringLiteral("   from orvex_pcp.parametro_balanca b "));
    q.addSql(QStringLiteral("  where b.codigo_empresa = :codigo_empresa "));
    q.addSql(QStringLiteral("    and b.estacao = :estacao "));
    q.param(QStringLiteral("codigo_empresa")) = codigoEmpresa;
    q.param(QStringLiteral("estacao")) = estacao.toUpper();
    q.open();
    if (q.eof()) return QStringLiteral("1");
    const QString code =
        trimControl(q.field(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")).toString());
    return code.isEmpty() ? QStringLiteral("1") : code;
}

namespace {

// A layout whose NOVO_LAYOUT is not 1 is reported as not found, just like a missing id.
ZplLayout readLayout(double idLayout) {
    Query q;
    q.setSql(QStringLiteral(
        "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "));
    q.addSql(QStringLiteral("  FROM ORVEX_VEN.LAYOUT_EXP L "));
    q.addSql(QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP "));
    q.addSql(QStringLiteral("   AND L.NOVO_LAYOUT = 1 "));
    q.param(QStringLiteral("ID_LAYOUT_EXP")) = idLayout;
    q.open();
    if (q.eof())
        throw LabelPrintError(
            QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.")
                .arg(idText(idLayout)));
    // The templates must be listed in the order of resolutionCodes, since they are later picked by
    // that index.
    return {q.field(QStringLiteral("SQL")).toString(),
            {q.field(QStringLiteral("LAYOUT_ETIQUETA")).toString(),
             q.field(QStringLiteral("LAYOUT_ETIQUETA_300dpi")).toString(),
             q.field(QStringLiteral("LAYOUT_ETIQUETA_600dpi")).toString()}};
}

// Returns -1 for a code outside the list; the match is exact, so "02" is unknown while "2" gives
// 1.
int resolutionIndex(const QString& code) {
    for (int i = 0; i < resolutionCount; ++i)
        if (code == QLatin1String(resolutionCodes[static_cast<std::size_t>(i)])) return i;
    return -1;
}

// The template of the resolution after the layout's checks.
QString checkedTemplate(const ZplLayout& layout, const QString& resolution, double idLayout) {
    if (trimControl(layout.sql).isEmpty())
        throw LabelPrintError(
            QStringLiteral(
                "O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.")
                .arg(idText(idLayout)));
    const int index = resolutionIndex(resolution);
    // An unknown code would print nothing while the label counts as printed.
    if (index < 0)
        throw LabelPrintError(QStringLiteral("Resolução de impressora (%1) não prevista para o "
                                             "Layout Etiqueta (%2). Por favor verifique.")
                                  .arg(resolution, idText(idLayout)));
    // Only the chosen resolution's template has to be filled in; a layout with just the 203 dpi
    // one works for code "1" and is refused for "2".
    const QString& zpl = layout.templates[static_cast<std::size_t>(index)];
    if (trimControl(zpl).isEmpty())
        throw LabelPrintError(
            QStringLiteral("O campo Código ZPL %1 do Layout Etiqueta (%2) está vazio. Por favor "
                           "verifique.")
                .arg(QLatin1String(resolutionNames[static_cast<std::size_t>(index)]),
                     idText(idLayout)));
    return zpl;
}

// Stops at the first name the query declares and the list lacks. Entries the query does not use
// are ignored, so callers can pass one broad list to many layouts.
void requireEveryParameter(const QStringList& declared, const TParametrosEtiquetaList& parametros,
                           double idLayout) {
    for (const QString& name : declared)
        if (!parametros.GetParam(name.toUpper()))
            throw LabelPrintError(
                QStringLiteral("Parâmetro (%1) informado no SQL do Layout de "
                               "Etiqueta (%2) não previsto na Rotina de Impressão")
                    .arg(name, idText(idLayout)));
}

void bindParameters(Query& query, const TParametrosEtiquetaList& parametros, double idLayout) {
    const QStringList declared = declaredParameters(query.sql());
    // Must run before the loop below, which dereferences GetParam's result without a null check.
    requireEveryParameter(declared, parametros, idLayout);
    for (const QString& name : declared) {
        const TParametrosEtiqueta& entry = *parametros.GetParam(name.toUpper());
        try {
            // The declared type drives the conversion; a value that does not fit it is reported
            // with the parameter's name, value and type number instead of a bare conversion error.
            query.param(name) = valueOfType(entry.valor, entry.tipoDados);
        } catch (const ConversionError&) {
            throw LabelPrintError(
                QStringLiteral("Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
                    .arg(name, labeltext::displayText(entry.valor))
                    .arg(static_cast<int>(entry.tipoDados)));
        }
    }
}

// Replaces every occurrence of the tag, in any letter case, when the text holds it written
// exactly so.
void replaceTag(QString& text, const QString& tag, const QString& value) {
    // With the tag <<PESO>>, a text holding <<PESO>> and <<peso>> has both replaced, but one
    // holding only <<peso>> is left as it is.
    if (text.contains(tag, Qt::CaseSensitive)) text.replace(tag, value, Qt::CaseInsensitive);
}

}  // namespace

// Works on its own copy of the template, column by column; row is a zero-based index that must
// exist in rows. Tags that match no column stay in the text.
QString filledTemplate(QString text, const ResultSet& rows, int row) {
    const auto& values = rows.rows[static_cast<std::size_t>(row)];
    for (qsizetype c = 0; c < rows.columns.size(); ++c) {
        const QString& name = rows.columns[c];
        const QString value = labeltext::displayText(values[static_cast<std::size_t>(c)]);
        replaceTag(text, QStringLiteral("<<%1>>").arg(name), value);
        // The plain tag does not match inside this one, because "<<" is followed by UNICODE here,
        // so each form gets its own value.
        replaceTag(text, QStringLiteral("<<UNICODE %1>>").arg(name),
                   HexParaTexto(value.toLatin1()));
    }
    return text;
}

// Accepts a name already in the list; GetParam then keeps finding the earlier entry.
int TParametrosEtiquetaList::Add(TParametrosEtiqueta entry) {
    items_.push_back(std::move(entry));
    return Count() - 1;
}

// With two entries, 0 and 1 are valid, while -1 and 2 throw.
const TParametrosEtiqueta& TParametrosEtiquetaList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range(
            QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    return items_[static_cast<std::size_t>(index)];
}

const TParametrosEtiqueta* TParametrosEtiquetaList::GetParam(const QString& name) const {
    const QString wanted = name.toUpper();
    for (const TParametrosEtiqueta& entry : items_)
        if (entry.nome.toUpper() == wanted) return &entry;
    return nullptr;
}

// Resolution, layout and parameters are checked before the query opens, so a configuration error
// surfaces before the first label. An override replaces only the SQL that runs: the layout's own
// SQL must still not be blank. The callback runs once per row, not at all for an empty result, and
// an exception from it ends the remaining rows.
void preencheLayoutZPL(const TParametrosEtiquetaList& parametros, const QString& queryOverride,
                       const QString& resolutionOverride, double idLayout,
                       const std::function<void(const QString&)>& cadaEtiqueta) {
    const QString resolution = resolutionOverride.isEmpty()
                                   ? resolucaoImpressoraEstacao(EmpresaAtual(), NomeEstacao())
                                   : resolutionOverride;
    const ZplLayout layout = readLayout(idLayout);
    const QString zpl = checkedTemplate(layout, resolution, idLayout);

    Query data;
    data.setSql(trimControl(queryOverride).isEmpty() ? layout.sql : queryOverride);
    bindParameters(data, parametros, idLayout);
    data.open();
    for (; !data.eof(); data.next()) cadaEtiqueta(filledTemplate(zpl, data.result(), data.recNo()));
}

// True means no exception occurred, even when the query gave no rows. If the third of five labels
// fails, the first two are already printed and registered and the last two are not attempted.
bool ImprimeLayoutZPL(const TParametrosEtiquetaList& parametros, const QString& porta,
                      const QString& queryOverride, const QString& resolutionOverride,
                      double idLayout, const std::function<void()>& registraUso) {
    preencheLayoutZPL(parametros, queryOverride, resolutionOverride, idLayout,
                      [&](const QString& etiqueta) {
                          // Sending comes first because it throws on failure, which keeps an
                          // unprinted label from being announced or counted as use of the layout.
                          EnviaZPLPorta(etiqueta, porta);
                          avisaEtiquetaImpressa(etiqueta.toUtf8());
                          // The caller's function takes the place of the default usage date, and
                          // runs once per label rather than once per call.
                          if (registraUso)
                              registraUso();
                          else
                              SetaDataUtilizacaoLayout(QStringLiteral("Data_Base"), idLayout);
                      });
    return true;
}

QString etiquetaNaoImpressa(const QString& porta, const QString& condicao) {
    return QStringLiteral("Etiqueta não impressa na porta %1: %2 !").arg(porta, condicao);
}

namespace {

// The special names are tested before the port is taken as a path. GENERIC matches in any letter
// case, TSPRN only in capitals. The closing CR LF is added for TCP and device ports alone.
bool sendToPort(const QString& texto, const QString& porta) {
    if (porta.toUpper() == u"GENERIC")
        return ImprimeDiretoImpressora(QStringLiteral("Generic"), texto);
    if (porta == u"TSPRN") return printerports::printTextThroughPrinter(texto);
    const QByteArray bytes = texto.toUtf8() + "\r\n";
    if (printerports::isTcpPort(porta)) {
        const printerports::TcpPrintOutcome outcome = printerports::printOverTcp(porta, bytes);
        // A condition means the printer answered badly or not at all; a failed connection leaves
        // it empty and returns false, which EnviaZPLPorta words as a port problem.
        if (!outcome.condition.isEmpty())
            throw PrinterNotReady(etiquetaNaoImpressa(porta, outcome.condition), outcome.condition);
        return outcome.printed;
    }
    return printerports::writeToDevice(porta, bytes);
}

}  // namespace

// Blank text is skipped without an error. Otherwise a false result and an ordinary exception both
// end in the same port message.
void EnviaZPLPorta(const QString& texto, const QString& porta) {
    if (trimControl(texto).isEmpty()) return;
    bool sent = false;
    try {
        sent = sendToPort(texto, porta);
    } catch (const PrinterNotReady&) {
        // This handler has to stand before the general one, so that the printer's condition
        // reaches the caller unchanged.
        throw;
    } catch (const std::exception&) {
        sent = false;
    }
    if (!sent)
        throw LabelPrintError(
            QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
}

// Reports failure by returning false, leaving the message to the caller, and sends the text as
// UTF-8 with nothing appended.
bool ImprimeDiretoImpressora(const QString& namePart, const QString& texto) {
    return printerports::printRawOnQueue(namePart, texto.toUtf8());
}

}  // namespace orvex
