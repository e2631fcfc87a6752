#pragma once
// The error window: the application's exception handler shows every unexpected error here, in the
// operator's wording, and keeps the raw text for the technical staff.

#include <QDialog>

#include <exception>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvex {

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);

    // The application's exception handler.
    void Translate(QObject* sender, const std::exception& error);

    void SpeedButton1Click() { accept(); }
    // Copies what the operator saw and the raw message to the clipboard.
    void Copiarinformaestcnicas1Click();
    // The clipboard text of the last error.
    QString informacoesTecnicas() const;

    QLabel* Image1 = nullptr;  // background picture
    QLabel* Image2 = nullptr;  // icon
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;
    // The raw message of the last exception shown.
    QString sMensagemTecnica;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void mostraMensagem(const QString& message);
    // Accounting errors list the inconsistencies the database recorded, then clear them.
    void mostraInconsistenciasContabeis();
};

}  // namespace orvex
