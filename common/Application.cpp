/*
 * Catches what event handlers throw during Qt's event delivery and passes it to one process-wide
 * handler, kept behind a mutex. With no handler set, or when the handler itself fails with a
 * standard exception, the message goes to qWarning.
 */
#include "common/Application.h"

#include <QDebug>

#include <mutex>

namespace orvex {

namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

ExceptionHandler& currentHandler() {
    static ExceptionHandler h;
    return h;
}

}  // namespace

void setApplicationExceptionHandler(ExceptionHandler handler) {
    std::lock_guard lock(handlerMutex());
    currentHandler() = std::move(handler);
}

void handleApplicationException(QObject* sender, const std::exception& error) {
    // Copied under the lock and called after its release, so a handler may itself install another
    // one without deadlocking.
    ExceptionHandler h;
    {
        std::lock_guard lock(handlerMutex());
        h = currentHandler();
    }
    if (h) {
        try {
            h(sender, error);
            return;
        } catch (const std::exception& inner) {
            qWarning().noquote() << "exception handler failed:" << inner.what();
        }
    }
    qWarning().noquote() << error.what();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handleApplicationException(receiver, e);
    } catch (...) {
        handleApplicationException(receiver, std::runtime_error("Unknown error"));
    }
    // Reached only after an exception; the event is reported as not handled.
    return false;
}

}  // namespace orvex
