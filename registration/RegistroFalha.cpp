/*
 * Chooses the line a log row is written on and keeps the rows waiting for the database in a queue
 * under one mutex. A writer takes the whole queue with retira, works without the lock and returns
 * what failed through devolve, while adiciona may add rows.
 */
#include "registration/RegistroFalha.h"

#include "registration/RegistroConsulta.h"

namespace orvex {

int LinhaDoRegistro(const TAcessoBanco& banco, int linha, const Value& preEtiqueta,
                    int linhaEstacao) {
    if (linha != 0) return linha;
    if (!preEtiqueta.isVoid()) {
        Params p;
        p[QStringLiteral("id_pre_etiqueta")] = preEtiqueta;
        const int daPreEtiqueta =
            banco
                .valor(QStringLiteral("select id_linha_producao from orvex_pcp.pre_etiqueta "
                                      "where id_pre_etiqueta = :id_pre_etiqueta"),
                       p)
                .toInt();
        if (daPreEtiqueta != 0) return daPreEtiqueta;
    }
    return linhaEstacao;
}

void TRegistrosPendentes::adiciona(TRegistroFalha registro) {
    std::lock_guard lock(mutex_);
    registros_.push_back(std::move(registro));
}

bool TRegistrosPendentes::vazio() const {
    std::lock_guard lock(mutex_);
    return registros_.empty();
}

std::vector<TRegistroFalha> TRegistrosPendentes::retira() {
    std::lock_guard lock(mutex_);
    // Moving and clearing share one lock, so a row added concurrently is either taken here or
    // stays queued.
    std::vector<TRegistroFalha> todos(std::make_move_iterator(registros_.begin()),
                                      std::make_move_iterator(registros_.end()));
    registros_.clear();
    return todos;
}

void TRegistrosPendentes::devolve(std::vector<TRegistroFalha> registros) {
    std::lock_guard lock(mutex_);
    // Inserted at the front to keep the order: A and B given back after C arrived leave A, B, C.
    registros_.insert(registros_.begin(), std::make_move_iterator(registros.begin()),
                      std::make_move_iterator(registros.end()));
}

std::vector<TRegistroFalha> TRegistrosPendentes::copia() const {
    std::lock_guard lock(mutex_);
    return {registros_.begin(), registros_.end()};
}

}  // namespace orvex
