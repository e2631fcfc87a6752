#include "channels/ThreadDispositivos.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <exception>
#include <memory>

namespace orvex {

namespace {

bool naThreadDaInterface() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

TThreadDispositivos::TThreadDispositivos() : dono_(new QObject) {
    thread_.setObjectName(QStringLiteral("Dispositivos"));
    dono_->setObjectName(QStringLiteral("DonoDispositivos"));
    dono_->moveToThread(&thread_);
    thread_.start();
}

TThreadDispositivos::~TThreadDispositivos() {
    // Devices close and go on the thread their notifiers belong to; what they left for later
    // deletion goes when the thread's loop ends. No event is handled meanwhile: the owner may be
    // half destroyed, and nothing on the device thread asks the user-interface thread for
    // anything once no run is being set up.
    executa([this] { delete dono_; });
    thread_.quit();
    thread_.wait();
}

void TThreadDispositivos::executa(const std::function<void()>& rotina) {
    roda(rotina, false);
}

void TThreadDispositivos::executaComJanela(const std::function<void()>& rotina) {
    roda(rotina, naThreadDaInterface());
}

void TThreadDispositivos::roda(const std::function<void()>& rotina, bool comEventos) {
    if (QThread::currentThread() == &thread_) {
        rotina();
        return;
    }
    std::exception_ptr erro;
    const auto protegida = [&] {
        try {
            rotina();
        } catch (...) {
            erro = std::current_exception();
        }
    };
    if (!comEventos) {
        QMetaObject::invokeMethod(dono_, protegida, Qt::BlockingQueuedConnection);
    } else {
        // The window stays alive meanwhile: a warning the set-up shows is drawn and answered.
        // The loop may also end early (the application quits): the wait goes on until the
        // routine is done. The routine's end is told through the application object, which
        // outlives the wait, and reaches the loop only while it still exists.
        const auto espera = std::make_shared<QEventLoop>();
        std::atomic<bool> feita{false};
        QMetaObject::invokeMethod(dono_, [&, fraca = std::weak_ptr<QEventLoop>(espera)] {
            protegida();
            feita.store(true);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [fraca] {
                if (const auto loop = fraca.lock()) loop->quit();
            });
        });
        while (!feita.load()) espera->exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (erro) std::rethrow_exception(erro);
}

void TThreadDispositivos::enfileira(std::function<void()> rotina) {
    QMetaObject::invokeMethod(dono_, std::move(rotina), Qt::QueuedConnection);
}

}  // namespace orvex
