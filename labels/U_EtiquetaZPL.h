#pragma once
// New-style label layouts: ZPL templates stored per printer resolution with a query that gives
// one row per label. Tags <<COLUMN>> take the row's column value; <<UNICODE COLUMN>> takes the
// column decoded from hexadecimal UTF-16 little-endian. Also the transports that carry one
// label text to the printer.

#include "database/Params.h"
#include "database/Value.h"

#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

namespace orvex {

// A label could not be printed; the message is the operator's text.
class LabelPrintError : public std::runtime_error {
public:
    explicit LabelPrintError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A networked label printer answered that it cannot print: the condition names why ("impressora
// sem papel", ...).
class PrinterNotReady : public LabelPrintError {
public:
    PrinterNotReady(const QString& message, QString condition)
        : LabelPrintError(message), condition_(std::move(condition)) {}
    const QString& condition() const { return condition_; }

private:
    QString condition_;
};

// The operator's message for a label a networked printer did not print, naming its condition.
QString etiquetaNaoImpressa(const QString& porta, const QString& condicao);

// Data types a query parameter is given; the numbers appear in an operator message.
enum class TFieldType : int { ftString = 1, ftInteger = 3, ftFloat = 6, ftDateTime = 11 };

struct TParametrosEtiqueta {
    QString nome;  // matched without regard to letter case
    Value valor;   // may be Null
    TFieldType tipoDados = TFieldType::ftString;
};

// The parameters a layout's query may use, owning its entries.
class TParametrosEtiquetaList {
public:
    // Appends; the index of the new entry.
    int Add(TParametrosEtiqueta entry);
    // The entry at an index; an index outside the list raises std::out_of_range.
    const TParametrosEtiqueta& Get(int index) const;
    // The first entry whose upper-cased name equals the upper-cased name; null when none.
    const TParametrosEtiqueta* GetParam(const QString& name) const;
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TParametrosEtiqueta> items_;
};

// One label text: the template with the tags of every column of the row filled, column by
// column in the row's order.
QString filledTemplate(QString text, const ResultSet& rows, int row);

// The printer resolution code of a station's label printer ("1" 203 dpi, "2" 300 dpi, "3" 600
// dpi); "1" when the station has no setting.
QString resolucaoImpressoraEstacao(const Value& codigoEmpresa, const QString& estacao);

// Fills the layout's template (of the station's printer resolution, or resolutionOverride) once
// per row of its query (or of queryOverride when it is not empty) and hands each label text on;
// the layout's checks raise LabelPrintError as for printing.
void preencheLayoutZPL(const TParametrosEtiquetaList& parametros, const QString& queryOverride,
                       const QString& resolutionOverride, double idLayout,
                       const std::function<void(const QString&)>& cadaEtiqueta);

// Prints one label per row of the layout's query (or of queryOverride when it is not empty) on
// the port, with the template of the station's printer resolution (or resolutionOverride: "1"
// 203 dpi, "2" 300 dpi, "3" 600 dpi). Returns true; every problem raises LabelPrintError. Labels
// of earlier rows have been sent when a later row fails. Each label sent writes the layout's
// use (SetaDataUtilizacaoLayout), or, when `registraUso` is given, calls it to have that use
// written later.
bool ImprimeLayoutZPL(const TParametrosEtiquetaList& parametros, const QString& porta,
                      const QString& queryOverride, const QString& resolutionOverride,
                      double idLayout, const std::function<void()>& registraUso = {});

// Sends one label text to a port: nothing when the text is blank; "GENERIC" (any case) raw to
// the first printer whose name contains "GENERIC", else the default printer; exactly "TSPRN"
// drawn as text through the default printer; "tcp://host:port" over a TCP connection (a
// networked label printer, 9100 when no port is given); anything else is a file or device path
// written as UTF-8 followed by CR LF, its previous content replaced. Raises LabelPrintError
// "Problemas ao abrir conexão com a porta <port> da impressora !" on failure.
void EnviaZPLPorta(const QString& texto, const QString& porta);

// A raw print job with the UTF-8 bytes of the text on the first installed printer whose name
// contains namePart (upper case), else on the default printer. Shows nothing; false when the
// job could not be handed to the spooler.
bool ImprimeDiretoImpressora(const QString& namePart, const QString& texto);

}  // namespace orvex
