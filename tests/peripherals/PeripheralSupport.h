#pragma once
// Test helpers of the peripheral tests: environment overrides, a private working folder,
// pseudo-terminals standing in for COM1..COMn, and a device that keeps talking on a thread.

#include "peripherals/PseudoTerminal.h"
#include "peripherals/U_RotinaBalanca.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace orvex::test {

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A temporary folder that is also the process's temporary folder (so "PORT.INI" lands there).
class PrivateTempFolder {
public:
    PrivateTempFolder() : env_("TMPDIR", dir_.path()) {}
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    ScopedEnv env_;
};

// Links port1..portN in a folder; COMn maps to link n. A slot without a terminal is a link to
// nothing, like a COM device that cannot be opened.
class ComPorts {
public:
    explicit ComPorts(int count) : env_("ORVEX_SERIAL_PORTS", dir_.path() + "/port*") {
        for (int n = 1; n <= count; ++n) {
            terminals_.push_back(nullptr);
            QFile::link(dir_.path() + "/nothing", link(n));
        }
    }
    // Gives COMn a pseudo-terminal.
    PseudoTerminal& attach(int n) {
        terminals_[n - 1] = std::make_unique<PseudoTerminal>();
        QFile::remove(link(n));
        QFile::link(terminals_[n - 1]->slavePath(), link(n));
        return *terminals_[n - 1];
    }
    QString link(int n) const { return dir_.path() + QStringLiteral("/port%1").arg(n); }
    PseudoTerminal& terminal(int n) { return *terminals_[n - 1]; }

private:
    QTemporaryDir dir_;
    ScopedEnv env_;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals_;
};

// Keeps sending a text on a terminal every few milliseconds, from its own thread, as a scale
// does, so that blocking probes on the test's thread see data arrive.
class TalkingDevice {
public:
    TalkingDevice(PseudoTerminal& terminal, QByteArray text)
        : thread_([this, &terminal, text] {
              while (!stop_) {
                  terminal.send(text);
                  std::this_thread::sleep_for(std::chrono::milliseconds(3));
              }
          }) {}
    ~TalkingDevice() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Collects what the modal warnings said (the test program runs headless: they answer by
// themselves and write their text to standard error).
class WarningCapture {
public:
    WarningCapture() { testing::internal::CaptureStderr(); }
    ~WarningCapture() {
        if (!taken_) testing::internal::GetCapturedStderr();
    }
    QString text() {
        taken_ = true;
        return QString::fromUtf8(testing::internal::GetCapturedStderr().c_str());
    }

private:
    bool taken_ = false;
};

// The layout of the worked example: stabilisation character E at position 1, a six-digit weight
// field from position 2 with three decimal places.
inline void layoutExemplo(TBalanca& b) {
    b.setPosicaoCaracterEstabilizacao(1);
    b.setCaracterPesoEstavel("E");
    b.setPosicaoInicioPeso(2);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(3);
    b.setUtilizaEstabilizacaoBalanca(1);
}

}  // namespace orvex::test
