#include "labels/EtiquetaImpressa.h"

#include <QCoreApplication>
#include <QThread>

namespace orvex {

// Never destroyed: word may come from a job thread until the process ends, and a QObject torn
// down with the statics, after the application object, can crash the exit. It belongs with the
// application's thread, whichever thread asks first.
EtiquetasImpressas& EtiquetasImpressas::instancia() {
    static EtiquetasImpressas* const notifier = [] {
        auto* n = new EtiquetasImpressas;
        if (const QCoreApplication* app = QCoreApplication::instance())
            n->moveToThread(app->thread());
        return n;
    }();
    return *notifier;
}

void avisaEtiquetaImpressa(const QByteArray& etiqueta) {
    emit EtiquetasImpressas::instancia().impressa(etiqueta);
}

}  // namespace orvex
