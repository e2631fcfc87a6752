#pragma once
// The error window: the application's exception handler shows every unexpected error here.

#include <QDialog>

#include <exception>

namespace orvex {

class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* owner = nullptr);

    // The application's exception handler.
    void Translate(QObject* sender, const std::exception& error);
};

}  // namespace orvex
