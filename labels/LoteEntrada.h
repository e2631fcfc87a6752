#pragma once
// What a label job records besides the label: a new box number, the box's stock lot entry with
// its production log row and internal labels, the pieces per slaughter lot, a shelf slot, the
// slaughter record's printed mark, and the undo that takes the lot entry back when the label
// fails. Each runs on the job's thread, on the job's database alias.

#include "labels/Etiqueta.h"

#include <QString>

namespace orvex {

class Connection;
class TGeraEtiquetaTesteira;

// The next box number of the production line's company, with the factory code when the company
// prints it; empty on any error (a sequence value already drawn is lost).
QString GeraNumeroCaixa(TGeraEtiquetaTesteira& job);

// Records the box as a lot entry (and what goes with it). On an error the operator is told, the
// entry is undone ("05-") and the job is cancelled.
void InsereLoteEntrada(TGeraEtiquetaTesteira& job);

// Adds the box's pieces to each slaughter lot of the record's list, once per job. On an error
// the operator is told, the entry is undone ("06-") and the job is cancelled.
void GravaLoteAbate(TGeraEtiquetaTesteira& job);

// Puts the box on a free slot of a shelf of its kind; false after an error, which undoes the
// entry ("01-") without a message.
bool AlocaPrateleira(TGeraEtiquetaTesteira& job);

// Takes back what the job wrote for its label: the shelf slot, the lot entry (leaving its trace
// with the reason), the cancel of a reprocessed entry. Errors reach the caller.
void DesfazLoteEntrada(TGeraEtiquetaTesteira& job, const QString& motivo);

// Marks the slaughter record of the record's badge as printed (or its second copy).
void MarcaRegistroAbate(const TEtiqueta& etiqueta, const QString& databaseName);

// Deletes a lot entry under the connection's package variables: while a label's undo is under
// way (v_cancelando_impressao = 1) the entry is first kept in the not-printed entries with the
// reason (v_motivo_nao_impressao), in the same transaction as the delete.
void apagaLoteEntrada(Connection& connection, const Value& idLoteEntrada);

}  // namespace orvex
