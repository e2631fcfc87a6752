#pragma once
// The keys of the locks a declared transaction takes on what it writes (see WriteLock). A box
// shares with other stations' boxes only its pre-label (the same box read twice), its product
// (the product's separation lots and their sampling, and the order item it fills) and, when it
// opens a lot, the day's lot numbering, which counts across products. Kinds are taken in the
// order below; within a kind, in the order of their keys.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace orvex {

enum class LockKind : qint64 { PreEtiqueta = 1, Produto = 2, SequenciaLoteDia = 3 };

// A key no other kind, and not the whole database's write lock, can have: the kind in the top
// bits, the identifier (a number, or a name's stable hash) in the 48 below.
qint64 lockKey(LockKind kind, qint64 id);
qint64 lockKey(LockKind kind, const QString& name);

}  // namespace orvex
