#include "station/TrabalhoEtiqueta.h"

#include "labels/U_GeraEtiquetaProducao.h"

#include <chrono>

namespace orvex {

TAguardaEtiqueta IniciaTrabalhoEtiqueta(const TEtiqueta& etiqueta) {
    // The completion state outlives the job: waiting on it never reads a freed
    // job.
    std::shared_ptr<LabelJobState> estado = TGeraEtiquetaTesteira::CriarEtq(etiqueta, false);
    return [estado = std::move(estado)] {
        using namespace std::chrono_literals;
        while (!estado->waitFor(1s)) {
        }
        return TDesfechoEtiqueta(estado->todasConcluidas(), estado->motivoFalha());
    };
}

TIniciaEtiqueta iniciaOuPadrao(TIniciaEtiqueta inicia) {
    if (inicia) return inicia;
    return &IniciaTrabalhoEtiqueta;
}

}  // namespace orvex
