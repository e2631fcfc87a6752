#pragma once
// Classic label layouts: ordered records of ordered fields, each field a constant text or a
// column of the layout's data query, formatted, padded or trimmed. One generated query over the
// data query computes every field as a column; each record of each row becomes one line of a
// spool file (Windows-1252, CR LF) that goes to the printer port or to the spooler. Layouts
// with Unicode fields skip the file and send their text straight to the port.

#include "database/Params.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvex {

class TGeraEtiquetaTesteira;
struct LayoutHeader;
struct TEtiqueta;

// One field of a layout, with its record's number and kind.
struct CampoLayout {
    int ordemRegistro = 0;
    QString tipo;     // "V" column, "U" column carried as Unicode, else constant
    QString formato;  // the database's number or date mask
    int tamanho = 0;
    QString conteudo;  // the constant, or the data query's column name
    bool eliminaEspacoVazio = false;
    bool fixo = false;  // the record pads its fields to their width
};

// The fields of a layout in record and field order.
std::vector<CampoLayout> leCamposLayout(const QString& databaseName, double idLayout);

// The column expression of one field over the data query's columns (names and kinds); empty
// when a column field's column holds neither numbers, dates nor texts. Sets unicode for a "U"
// field. Throws DatabaseError when a column field names no column of the data query.
QString MontaCampoLayout(const CampoLayout& campo, const ResultSet& dados, bool& unicode);

// The generated query over the data query text; unicode tells whether a field asked for it.
QString consultaLayoutClassico(const std::vector<CampoLayout>& campos, const QString& dataSql,
                               const ResultSet& dados, bool& unicode);

// The lines of the generated query's rows: one per record and row, trimmed.
QStringList linhasLayoutClassico(const ResultSet& linhas);

// The bytes a classic layout gives the printer for a label record: the spool file's lines, or
// a Unicode layout's text in UTF-8. Nothing is written or printed; errors are raised.
QByteArray etiquetaLayoutClassico(const QString& databaseName, const LayoutHeader& header,
                                  const TEtiqueta& etiqueta);

// The classic branch of a label: builds, writes and sends the label; true when printed. Every
// failure takes the job's lot entry back once, with the reason of the first failure.
bool ImprimeLayoutClassico(TGeraEtiquetaTesteira& job, const LayoutHeader& header);

}  // namespace orvex
