/*
 * Relays printed labels to their receivers through one process-wide notifier, created on first
 * use.
 */
#include "labels/EtiquetaImpressa.h"

namespace orvex {

EtiquetasImpressas& EtiquetasImpressas::instancia() {
    static EtiquetasImpressas notifier;
    return notifier;
}

void avisaEtiquetaImpressa(const QByteArray& etiqueta) {
    emit EtiquetasImpressas::instancia().impressa(etiqueta);
}

}  // namespace orvex
