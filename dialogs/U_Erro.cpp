#include "dialogs/U_Erro.h"

#include "common/Headless.h"

#include <QMessageBox>

namespace orvex {

TF_Erro::TF_Erro(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("F_Erro")); }

void TF_Erro::Translate(QObject*, const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), QString::fromUtf8(error.what()),
                    QMessageBox::Ok);
    execModal(box, box.text(), QMessageBox::Ok);
}

}  // namespace orvex
