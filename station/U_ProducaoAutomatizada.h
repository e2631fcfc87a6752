#pragma once
// The automated production station's window.

#include <QDialog>

namespace orvex {

class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget* owner = nullptr);
    ~TF_ProducaoAutomatizada() override;

    // Shown without blocking: the window frees itself when it is closed.
    void showModeless();

    // Unattended shutdown (the host's SIGTERM): stops a running station as "Parar" does, waits
    // for the reading thread's end, and closes the window.
    void stopAndClose();
};

}  // namespace orvex
