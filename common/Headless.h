#pragma once
// Unattended runs (the host's --headless mode, tests): modal windows must never wait for a
// person. Every modal window of the library goes through execModal, which writes the window's
// text to standard error and, in headless mode, answers with the window's default button.

#include <QMessageBox>
#include <QString>

class QDialog;

namespace orvex {

bool isHeadless();
void setHeadless(bool headless);

// Writes "caption: text" to standard error, then shows the dialog modally and returns its result;
// headless: returns defaultResult without showing it.
int execModal(QDialog& dialog, const QString& text, int defaultResult);

// A message box with one OK button, through execModal. Widgets live on the user-interface
// thread: another thread's call is carried out there while the caller waits.
void mostraAviso(QMessageBox::Icon icone, const QString& titulo, const QString& texto);

// Writes one line to standard output at once (status texts of a headless run).
void writeStatusLine(const QString& text);

}  // namespace orvex

#include <optional>

namespace orvex {

// What the host's command line asks the station window to do once it is shown: select this line
// and this date, restart the running station at this interval instead of every 25 minutes, and
// press "Iniciar".
struct StationAutostart {
    QString lineId;  // id_linha_producao, empty to keep the window's choice
    QString date;    // dd/mm/yyyy, empty to keep the window's date
    bool start = false;
    int restartIntervalMs = 0;  // 0 keeps the window's interval
};
void setStationAutostart(std::optional<StationAutostart> autostart);
std::optional<StationAutostart> stationAutostart();

}  // namespace orvex
