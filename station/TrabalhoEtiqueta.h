#pragma once
// Starting a label job and waiting for its end. The station reaches the label job thread only
// through this seam, so that tests can start jobs that fail or take their time, and so that the
// waiter never holds the job itself (a job frees itself when it ends).

#include "labels/Etiqueta.h"

#include <functional>

namespace orvex {

// Blocks until the started job has ended; true when every label it was asked for ended printed.
using TAguardaEtiqueta = std::function<bool()>;

// Starts the label job of a record (never an internal label) and returns how to wait for its
// end; raises when the job cannot be started.
using TIniciaEtiqueta = std::function<TAguardaEtiqueta(const TEtiqueta& etiqueta)>;

// The label job thread of the label area.
TAguardaEtiqueta IniciaTrabalhoEtiqueta(const TEtiqueta& etiqueta);

// The given starter, or the label job thread when it is empty.
TIniciaEtiqueta iniciaOuPadrao(TIniciaEtiqueta inicia);

}  // namespace orvex
