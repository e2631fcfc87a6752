#pragma once
// Word of each label printed in this process, with the bytes the printer received, for whoever
// shows the last one (the station window's label panel). Jobs print on their own threads: a
// receiver on the user-interface thread gets the signal queued.

#include <QByteArray>
#include <QObject>

namespace orvex {

class EtiquetasImpressas : public QObject {
    Q_OBJECT
public:
    static EtiquetasImpressas& instancia();

signals:
    void impressa(const QByteArray& etiqueta);

private:
    EtiquetasImpressas() = default;
};

// Tells every receiver that a label was printed; safe from any thread.
void avisaEtiquetaImpressa(const QByteArray& etiqueta);

}  // namespace orvex
