#pragma once
// Starting a label job and waiting for its end. The station reaches the label job thread only
// through this seam, so that tests can start jobs that fail or take their time, and so that the
// waiter never holds the job itself (a job frees itself when it ends).

#include "labels/Etiqueta.h"

#include <QString>

#include <functional>
#include <utility>

namespace orvex {

// How a box's label job ended: printed, or not with the reason a networked printer gave
// (empty when none). A plain bool converts: printed or not, no reason.
struct TDesfechoEtiqueta {
    TDesfechoEtiqueta(bool impressa = false, QString motivo = {})  // NOLINT: implicit by design
        : impressa(impressa), motivo(std::move(motivo)) {}
    bool impressa;
    QString motivo;
};
// Blocks until the started job has ended: printed when every label it was asked for ended
// printed.
using TAguardaEtiqueta = std::function<TDesfechoEtiqueta()>;

// Starts the label job of a record (never an internal label) and returns how to wait for its
// end; raises when the job cannot be started.
using TIniciaEtiqueta = std::function<TAguardaEtiqueta(const TEtiqueta& etiqueta)>;

// The label job thread of the label area.
TAguardaEtiqueta IniciaTrabalhoEtiqueta(const TEtiqueta& etiqueta);

// The given starter, or the label job thread when it is empty.
TIniciaEtiqueta iniciaOuPadrao(TIniciaEtiqueta inicia);

}  // namespace orvex
