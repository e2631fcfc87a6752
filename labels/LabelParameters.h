#pragma once
// The parameters a label job offers to a layout's query, and the reading of the parameters a
// query declares.

#include "labels/Etiqueta.h"
#include "labels/U_EtiquetaZPL.h"

#include <QString>
#include <QStringList>

namespace orvex {

// The bind parameter names a statement declares (":NAME"), each once, in order of first use;
// a name used again in another letter case counts as the same parameter.
QStringList declaredParameters(const QString& sql);

// The value given the data type of a query parameter; Empty and Null give Null. A value that
// does not read as that type raises ConversionError.
Value valueOfType(const Value& value, TFieldType type);

// The entries of the label catalogue that the layout's query declares, in catalogue order,
// valued from the record; for internal labels also their own entries, and one text entry per
// row of the record's additional-parameter query whether declared or not.
TParametrosEtiquetaList labelParameters(const QString& layoutSql, const TEtiqueta& etiqueta,
                                        int quantidadeEtiquetasInternas);

// The entries of the classic layouts' catalogue that the data query declares, valued from the
// record.
TParametrosEtiquetaList classicLabelParameters(const QString& sql, const TEtiqueta& etiqueta);

}  // namespace orvex
