#include "dialogs/Sound.h"

#include <QApplication>

#include <mutex>

namespace orvex {

namespace {

struct SoundSettings {
    std::mutex mutex;
    std::function<void()> beep;
    // The plants keep the sound in the "work" folder at the root of the system disk.
    QString errorSound = QStringLiteral("/work/Erro.wav");
};

SoundSettings& settings() {
    static SoundSettings s;
    return s;
}

}  // namespace

void Beep() {
    std::function<void()> handler;
    {
        std::lock_guard lock(settings().mutex);
        handler = settings().beep;
    }
    if (handler)
        handler();
    else
        QApplication::beep();
}

void setBeepHandler(std::function<void()> handler) {
    std::lock_guard lock(settings().mutex);
    settings().beep = std::move(handler);
}

QString errorSoundFile() {
    std::lock_guard lock(settings().mutex);
    return settings().errorSound;
}

void setErrorSoundFile(const QString& fileName) {
    std::lock_guard lock(settings().mutex);
    settings().errorSound = fileName;
}

}  // namespace orvex
