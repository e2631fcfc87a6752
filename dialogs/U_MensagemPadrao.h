#pragma once
// The standard message window (a large centred text, OK, an optional error sound) and the
// traceability origin of a received item that the label checks read.

#include "common/TextRules.h"
#include <QDateTime>
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QSoundEffect;

namespace orvex {

class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget* owner = nullptr);

    QFrame* pnlMsg = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    // Play the error sound when the window is shown.
    bool DisparaSomErro = false;

    // Plays the error sound: the sound file when it exists, otherwise the standard beep. True
    // when the file was played.
    bool TocaSomErro();
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSoundEffect* PlayerErro = nullptr;
};

// Shows the standard message modally and returns when the operator closes it. Callable from any
// thread: other threads wait while the user-interface thread shows it.
void MostraMensagemPadrao(const QString& texto, int tamanhoFonte, bool somErro);



struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    QDateTime dataRecebimento;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};

// The received item's origin, with its received and produced weights; zeros when the item is
// ignored or has no lot entries. Database errors reach the caller.
void CarregaRastreioOrigem(TRastreioOrigem& rastreio, double idRecepcaoItemRastreado);

}  // namespace orvex
