/*
 * Moves an index inward from each end past the unwanted characters; inner ones stay, and a text
 * made only of them becomes empty.
 */
#include "station/TextoEstacao.h"

namespace orvex {

QString aparaControle(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 32) ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 32) --fim;
    return texto.mid(inicio, fim - inicio);
}

}  // namespace orvex
