/*
 * Lets the same code run with or without a person at the screen. Message boxes from mostraAviso
 * pass through execModal, which logs the text and then consults the headless flag. One mutex keeps
 * output lines whole, and a separate one guards the stored autostart request.
 */
#include "common/Headless.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace orvex {

namespace {
std::atomic<bool> headlessFlag{false};
std::mutex outputMutex;
}  // namespace

bool isHeadless() {
    return headlessFlag.load();
}
void setHeadless(bool headless) {
    headlessFlag.store(headless);
}

// The message goes to standard error in both modes: with a screen the operator also sees it, and
// the plant's log (the journal of a service) keeps it.
int execModal(QDialog& dialog, const QString& text, int defaultResult) {
    {
        // The lock ends with this block, before the dialog opens; otherwise an open window would
        // block other threads' output.
        std::lock_guard lock(outputMutex);
        const QByteArray line = (dialog.windowTitle() + QStringLiteral(": ") + text).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    return isHeadless() ? defaultResult : dialog.exec();
}

void mostraAviso(QMessageBox::Icon icone, const QString& titulo, const QString& texto) {
    const auto mostra = [&] {
        QMessageBox box(icone, titulo, texto, QMessageBox::Ok);
        execModal(box, texto, QMessageBox::Ok);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so that case runs
    // directly, as does a call without an application object. Elsewhere the caller waits, which
    // keeps the captured references alive.
    if (!app || QThread::currentThread() == app->thread())
        mostra();
    else
        QMetaObject::invokeMethod(app, mostra, Qt::BlockingQueuedConnection);
}

void writeStatusLine(const QString& text) {
    std::lock_guard lock(outputMutex);
    const QByteArray line = text.toUtf8();
    std::fprintf(stdout, "%s\n", line.constData());
    // Flushed at once so that a reader on a pipe sees the line without delay.
    std::fflush(stdout);
}

}  // namespace orvex

namespace orvex {

namespace {
std::mutex autostartMutex;
std::optional<StationAutostart> autostartValue;
}  // namespace

void setStationAutostart(std::optional<StationAutostart> autostart) {
    std::lock_guard lock(autostartMutex);
    autostartValue = std::move(autostart);
}

std::optional<StationAutostart> stationAutostart() {
    std::lock_guard lock(autostartMutex);
    return autostartValue;
}

}  // namespace orvex
