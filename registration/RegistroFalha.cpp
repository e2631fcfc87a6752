#include "registration/RegistroFalha.h"

namespace orvex {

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
    std::vector<TRegistroFalha> todos(std::make_move_iterator(registros_.begin()),
                                      std::make_move_iterator(registros_.end()));
    registros_.clear();
    return todos;
}

void TRegistrosPendentes::devolve(std::vector<TRegistroFalha> registros) {
    std::lock_guard lock(mutex_);
    registros_.insert(registros_.begin(), std::make_move_iterator(registros.begin()),
                      std::make_move_iterator(registros.end()));
}

std::vector<TRegistroFalha> TRegistrosPendentes::copia() const {
    std::lock_guard lock(mutex_);
    return {registros_.begin(), registros_.end()};
}

}  // namespace orvex
