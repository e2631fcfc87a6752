#pragma once
// The two sounds the dialogs make: the standard beep (a refused key, a value out of range, a
// missing sound file) and the error sound of the standard message window. Both are settings of the
// process so that a station without speakers, or a test, can replace them.

#include <QString>

#include <functional>

namespace orvex {

// Sounds the standard beep (QApplication::beep unless a handler was set).
void Beep();
// Replaces the beep; an empty handler restores the system beep.
void setBeepHandler(std::function<void()> handler);

// The sound file of the error message; "/work/Erro.wav" unless set.
QString errorSoundFile();
void setErrorSoundFile(const QString& fileName);

}  // namespace orvex
