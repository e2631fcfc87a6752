#pragma once
// The process's application object. It routes every exception that escapes an event handler to
// one application-wide handler (the library installs its error window there), instead of letting
// it unwind through Qt's event loop.

#include <QApplication>

#include <exception>
#include <functional>

namespace orvex {

using ExceptionHandler = std::function<void(QObject* sender, const std::exception& error)>;

// Replaces the application's exception handler; an empty handler restores the default one
// (the message goes to standard error).
void setApplicationExceptionHandler(ExceptionHandler handler);
// Hands an exception to the current handler (also for code that catches on its own and wants the
// application's standard treatment).
void handleApplicationException(QObject* sender, const std::exception& error);

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace orvex
