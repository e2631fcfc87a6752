#include "labels/OperatorMessage.h"

#include "common/Headless.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>

#include <mutex>

namespace orvex {

namespace {

std::mutex functionMutex;
OperatorMessageFunction replacement;

// A plain modal box with the message in the asked size, until the suite's standard message
// window takes its place.
void standardMessageWindow(const QString& text, int fontSize, bool errorSound) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Mensagem"));
    box.setText(text.trimmed());
    QFont font = box.font();
    font.setPointSize(fontSize);
    box.setFont(font);
    box.setStandardButtons(QMessageBox::Ok);
    if (errorSound) QApplication::beep();
    execModal(box, text.trimmed(), QMessageBox::Ok);
}

}  // namespace

void showOperatorMessage(const QString& text, int fontSize, bool errorSound) {
    OperatorMessageFunction function;
    {
        std::lock_guard lock(functionMutex);
        function = replacement;
    }
    if (function)
        function(text, fontSize, errorSound);
    else
        standardMessageWindow(text, fontSize, errorSound);
}

void setOperatorMessageFunction(OperatorMessageFunction function) {
    std::lock_guard lock(functionMutex);
    replacement = std::move(function);
}

}  // namespace orvex
