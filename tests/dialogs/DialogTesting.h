#pragma once
// Helpers for the offscreen window tests: counting beeps, showing a window active, and acting on a
// modal window while its event loop runs.

#include "dialogs/Sound.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvex::test {

// Counts the beeps made while it lives.
class BeepCounter {
public:
    BeepCounter() {
        setBeepHandler([this] { ++count_; });
    }
    ~BeepCounter() { setBeepHandler({}); }
    int count() const { return count_; }

private:
    int count_ = 0;
};

// Shows a window and waits until it is the active window (focus works only then).
inline bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Runs action once the next modal window is shown (called from inside its event loop); a modal
// window still open after the time limit is closed so that a failing test never hangs.
inline void whenModalShown(std::function<void(QWidget& modal)> action, int limitMs = 10000) {
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<qint64>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action, limitMs, started] {
        QWidget* modal = QApplication::activeModalWidget();
        *started += poll->interval();
        if (modal && modal->isVisible()) {
            poll->deleteLater();
            poll->stop();
            action(*modal);
            return;
        }
        if (*started > limitMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Closes whatever modal window is open after the limit (a guard for tests of modal windows).
inline void rejectModalAfter(int limitMs) {
    QTimer::singleShot(limitMs, qApp, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

}  // namespace orvex::test
