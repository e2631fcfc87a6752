#pragma once
// Helpers for the offscreen window tests: counting beeps, showing a window active, and acting on
// modal windows while their event loops run.

#include "dialogs/Sound.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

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

// While it lives, runs an action on every modal window that opens (once per showing), from
// inside that window's event loop. A modal window the action leaves open is rejected after a
// time limit, so that a failing test never hangs.
class ModalHandler {
public:
    explicit ModalHandler(std::function<void(QWidget& modal)> action, int limitMs = 10000)
        : action_(std::move(action)), limitMs_(limitMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }
    int handled() const { return handled_; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            current_ = nullptr;
            return;
        }
        if (modal != current_) {
            current_ = modal;
            waitedMs_ = 0;
            ++handled_;
            // Run outside this timer's slot: a timer does not fire again while its slot runs,
            // and the action may open a further modal window that needs the next poll.
            QPointer<QWidget> target = modal;
            QTimer::singleShot(0, modal, [this, target] {
                if (target) action_(*target);
            });
            return;
        }
        waitedMs_ += timer_.interval();
        if (waitedMs_ > limitMs_)
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }

    std::function<void(QWidget&)> action_;
    int limitMs_;
    QTimer timer_;
    QPointer<QWidget> current_;
    int waitedMs_ = 0;
    int handled_ = 0;
};

}  // namespace orvex::test
