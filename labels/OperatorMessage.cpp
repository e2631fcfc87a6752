/*
 * Passes an operator message to the standard window, or to the replacement function when one is
 * set.
 */
#include "labels/OperatorMessage.h"

#include "dialogs/U_MensagemPadrao.h"

#include <mutex>

namespace orvex {

namespace {

std::mutex functionMutex;
OperatorMessageFunction replacement;

}  // namespace

void showOperatorMessage(const QString& text, int fontSize, bool errorSound) {
    OperatorMessageFunction function;
    {
        // Only the copy happens under the lock, so the call below can block or set another
        // replacement without deadlock.
        std::lock_guard lock(functionMutex);
        function = replacement;
    }
    if (function)
        function(text, fontSize, errorSound);
    else
        MostraMensagemPadrao(text, fontSize, errorSound);
}

void setOperatorMessageFunction(OperatorMessageFunction function) {
    std::lock_guard lock(functionMutex);
    replacement = std::move(function);
}

}  // namespace orvex
