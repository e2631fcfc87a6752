/*
 * Creates the process-wide windows and data module at load, binds the host's database connection
 * to them, opens the station window and frees the objects at unload. The functions share state
 * only through globals(): load fills it, dbSync throws when the data module or error window is not
 * there, and openStation records its window in it. So load has to run before dbSync, and exit
 * comes last.
 */
#include "entry/Library.h"

#include "common/Application.h"
#include "common/Clock.h"
#include "common/Formats.h"
#include "common/Headless.h"
#include "common/LibraryGlobals.h"
#include "database/DataModule.h"
#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"
#include "dialogs/C_PesquisaGlobal5.h"
#include "dialogs/U_Erro.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "station/MontagemEstacao.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QMessageBox>

namespace orvex::library {

namespace {

// Largest difference between the server's clock and this computer's that still lets the
// station open modally: 0.125 day.
constexpr qint64 kClockToleranceSeconds = 3 * 60 * 60;

// How long the unload waits for label jobs that are still printing.
constexpr std::chrono::seconds kLabelJobsLimit{30};

// Takes the pointer by reference so that the global itself becomes null. Deleting null does
// nothing, so exit also copes with globals that load never filled.
template <typename T>
void freeObject(T*& ref) {
    delete ref;
    ref = nullptr;
}

// Reads the connection's LANGUAGE parameter: " 2 " gives 2, while an empty text or one that is not
// a whole number gives 1.
int languageFrom(const Database& db) {
    bool ok = false;
    const int language = db.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    return ok ? language : 1;
}

// Both limits count as agreeing: with the server at 12:00:00, local times from 09:00:00 to
// 15:00:00 pass and 15:00:01 does not.
bool clocksAgree(const QDateTime& server, const QDateTime& local) {
    const QDateTime earliest = server.addSecs(-kClockToleranceSeconds);
    const QDateTime latest = server.addSecs(kClockToleranceSeconds);
    return !(earliest > local) && !(latest < local);
}

void warnClockDifference() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Aviso"),
                    QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                    QMessageBox::Ok);
    execModal(box, box.text(), QMessageBox::Ok);
}

}  // namespace

void load() {
    // Qt widgets cannot be built without an application object. Returning here leaves the globals
    // unfilled, which dbSync checks for.
    if (!QApplication::instance()) {
        qWarning("orvex: the library was loaded without an application object; nothing created");
        return;
    }
    LibraryGlobals& g = globals();
    g.F_PesquisaGlobal = new TF_PesquisaGlobal();
    g.F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    g.F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    g.F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
    g.F_Erro = new TF_Erro();
    g.DataModule_Library = new TDataModule_Library();
    formats::setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
}

void dbSync(Connection* hostConnection) {
    LibraryGlobals& g = globals();
    if (!g.DataModule_Library || !g.F_Erro) throw DatabaseError("The library is not loaded");
    TF_Erro* errorWindow = g.F_Erro;
    setApplicationExceptionHandler([errorWindow](QObject* sender, const std::exception& e) {
        errorWindow->Translate(sender, e);
    });

    Database& db = g.DataModule_Library->Database1;
    // The old connection is closed before the new handle is checked, so a null handle still ends
    // the previous session.
    db.close();
    if (!hostConnection) throw DatabaseError("Invalid database handle");
    db.attach(hostConnection);
    const QString settings = LeConfiguracaoSessaoBDE();
    // The first attach serves to read the settings; the connection is then let go while they
    // become parameters, and attached again with them in place.
    db.detach();
    db.setParamsText(settings);
    db.attach(hostConnection);

    if (!g.DataModule_Library->siLangDispatcher_Main.setActiveLanguage(languageFrom(db)))
        g.DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
}

void openStation(bool modal) {
    LibraryGlobals& g = globals();
    auto* window = new TF_ProducaoAutomatizada();
    MontaEstacao(*window);
    g.F_ProducaoAutomatizada = window;
    if (!modal) {
        window->showModeless();
        return;
    }
    // Deletes the modal window on each way out from here: the clock warning, a normal close or an
    // exception. A modeless window has already returned above and is not deleted here.
    struct FreeWindow {
        TF_ProducaoAutomatizada* w;
        ~FreeWindow() {
            delete w;
            if (globals().F_ProducaoAutomatizada == w) globals().F_ProducaoAutomatizada = nullptr;
        }
    } freeOnReturn{window};
    if (!clocksAgree(DataHoraServidor(), localNow())) {
        warnClockDifference();
        return;
    }
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    window->exec();
}

void exit() {
    LibraryGlobals& g = globals();
    // A label job still printing uses the data module and may show a message: let it end first.
    if (!TGeraEtiquetaTesteira::waitForRunningJobs(kLabelJobsLimit))
        qWarning("orvex: label jobs still running at unload");
    freeObject(g.F_PesquisaGlobal);
    freeObject(g.F_PesquisaGlobal2);
    freeObject(g.F_PesquisaGlobal5);
    freeObject(g.F_PesquisaGlobal5Report);
    // The handler points at the error window: it goes with it.
    setApplicationExceptionHandler({});
    freeObject(g.F_Erro);
    freeObject(g.DataModule_Library);
}

}  // namespace orvex::library
