#include "station/U_ProducaoAutomatizada.h"

#include "common/LibraryGlobals.h"

namespace orvex {

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowTitle(QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada() {
    if (globals().F_ProducaoAutomatizada == this) globals().F_ProducaoAutomatizada = nullptr;
}

void TF_ProducaoAutomatizada::showModeless() {
    setAttribute(Qt::WA_DeleteOnClose);
    showMaximized();
}

void TF_ProducaoAutomatizada::stopAndClose() { close(); }

}  // namespace orvex
