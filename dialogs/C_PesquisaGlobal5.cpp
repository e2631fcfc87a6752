#include "dialogs/C_PesquisaGlobal5.h"

namespace orvex {

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
}

}  // namespace orvex
