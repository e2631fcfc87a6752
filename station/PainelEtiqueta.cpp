/*
 * Turns a label, or the reason there is none, into a picture, a caption and a list of warnings.
 * Labels come from the printed-label signal or are rebuilt from a lot entry, and both go through
 * mostraEtiqueta; plain messages go through mostraTexto. Either way the three values are replaced
 * together before mudou is emitted, so a listener reads a matching set.
 */
#include "station/PainelEtiqueta.h"

#include "labels/EtiquetaImpressa.h"
#include "labels/EtiquetaLoteEntrada.h"
#include "labels/LabelText.h"
#include "labels/U_EtiquetaZPL.h"
#include "preview/LabelPicture.h"

namespace orvex {

TPainelEtiqueta::TPainelEtiqueta(QObject* parent, bool acompanhaImpressas) : QObject(parent) {
    if (!acompanhaImpressas) return;
    // Passing this as context ends the connection when the panel is destroyed.
    connect(&EtiquetasImpressas::instancia(), &EtiquetasImpressas::impressa, this,
            [this](const QByteArray& etiqueta) {
                mostraEtiqueta(etiqueta, QStringLiteral("Última etiqueta impressa"));
            });
}

void TPainelEtiqueta::mostraLoteEntrada(const Value& idLoteEntrada) {
    if (idLoteEntrada.isVoid() || idLoteEntrada.toDouble() == 0)
        return mostraTexto(
            QStringLiteral("Registro sem lote de entrada: a caixa não tem etiqueta."));
    const QString id = labeltext::shortestDecimal(idLoteEntrada.toDouble());
    try {
        const QList<QByteArray> etiquetas = etiquetasDoLoteEntrada(idLoteEntrada.toDouble());
        if (etiquetas.isEmpty())
            return mostraTexto(
                QStringLiteral("Lote de entrada %1: o layout não deu etiqueta.").arg(id));
        // A lot entry may give several labels; only the first is shown.
        mostraEtiqueta(etiquetas.front(), QStringLiteral("Etiqueta do lote de entrada %1").arg(id));
    } catch (const LabelPrintError& e) {
        mostraTexto(e.message());
    } catch (const std::exception& e) {
        mostraTexto(QStringLiteral("Etiqueta do lote de entrada %1: %2")
                        .arg(id, QString::fromUtf8(e.what())));
    }
}

void TPainelEtiqueta::mostraEtiqueta(const QByteArray& etiqueta, const QString& legenda) {
    const preview::ZplPicture picture = preview::pictureOfLabel(etiqueta);
    // A label that yields no picture leaves a null image, with its caption and problems still
    // shown.
    imagem_ = picture.labels.empty() ? QImage() : picture.labels.front();
    legenda_ = legenda;
    avisos_.clear();
    if (!picture.skipped.isEmpty())
        avisos_ << QStringLiteral("Não desenhado: %1").arg(picture.skipped.join(u' '));
    avisos_ << picture.problems;
    emit mudou();
}

void TPainelEtiqueta::mostraTexto(const QString& legenda) {
    // Dropped so that a message never stands beside the previous label's picture.
    imagem_ = QImage();
    legenda_ = legenda;
    avisos_.clear();
    emit mudou();
}

}  // namespace orvex
