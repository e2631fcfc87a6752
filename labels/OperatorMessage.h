#pragma once
// How label production shows a message the operator must acknowledge: the modal standard
// message window with a font size and, on request, the error sound. Runs on the user-interface
// thread only; label jobs reach it through a blocking call to that thread.

#include <QString>

#include <functional>

namespace orvex {

using OperatorMessageFunction =
    std::function<void(const QString& text, int fontSize, bool errorSound)>;

// Shows the message and returns when the operator has closed it.
void showOperatorMessage(const QString& text, int fontSize, bool errorSound);

// Replaces the window (tests, unattended runs); an empty function restores the standard one.
void setOperatorMessageFunction(OperatorMessageFunction function);

}  // namespace orvex
