#pragma once
// What the station window's label panel shows: the last label this station printed, or the label
// a box of the grid was given, as a picture (ZPL drawn, other label text in a fixed-width font)
// with a caption. It holds no widget: the window shows its picture and caption, tests drive it
// without a screen.

#include "database/Value.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace orvex {

class TPainelEtiqueta : public QObject {
    Q_OBJECT
public:
    // Follows every label printed in this process from now on, unless told not to (a station
    // without a screen has nobody to show them to).
    explicit TPainelEtiqueta(QObject* parent = nullptr, bool acompanhaImpressas = true);

    // The label a box was given, drawn again from its lot entry (Null: the box got none).
    void mostraLoteEntrada(const Value& idLoteEntrada);
    // A label as its printer received it.
    void mostraEtiqueta(const QByteArray& etiqueta, const QString& legenda);

    const QImage& imagem() const { return imagem_; }
    const QString& legenda() const { return legenda_; }
    // What the picture leaves out: commands not drawn, fields that could not be drawn.
    const QStringList& avisos() const { return avisos_; }

signals:
    void mudou();

private:
    void mostraTexto(const QString& legenda);

    QImage imagem_;
    QString legenda_;
    QStringList avisos_;
};

}  // namespace orvex
