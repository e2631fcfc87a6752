#pragma once
// The label a box was given, drawn up again from its lot entry without printing anything: the
// label record is rebuilt from what the lot entry keeps, and its layout's template is filled by
// the code that fills it for printing. For previews and for proving what a label carried.

#include "labels/Etiqueta.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace orvex {

// The label record of a lot entry: what the label job had when it recorded the entry. Raises
// LabelPrintError when the entry does not exist.
TEtiqueta etiquetaDoLoteEntrada(const QString& databaseName, double idLoteEntrada);

// The box's layout: its order item's, else its product's.
double layoutDoLoteEntrada(const QString& databaseName, const TEtiqueta& etiqueta);

// The bytes the printer received for each label of the lot entry's box (one per row of its
// layout's query), for the printer resolution of the station that printed it. Raises
// LabelPrintError (no entry, no layout, a layout check) or a database error.
QList<QByteArray> etiquetasDoLoteEntrada(double idLoteEntrada,
                                         const QString& databaseName = QStringLiteral("Data_Base"));

}  // namespace orvex
