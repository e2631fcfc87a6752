/*
 * Turns the command line into one of the host's commands, and holds the steps for creating,
 * opening and running a station database. The entry point parses first and builds an application
 * object only for the commands that need one; creating a database and granting rights return
 * before any exists. A run opens the database, writes the session's user, company and settings
 * into it, and only then loads the station library and hands it the same connection. Errors thrown
 * on the way are caught in the command's function, which prints them and returns an exit status.
 */
#include "host/Host.h"
#include "common/Clock.h"

#include "channels/AcessoEsteira.h"
#include "common/Application.h"
#include "common/Headless.h"
#include "common/LibraryGlobals.h"
#include "database/Connection.h"
#include "database/DatabaseUtilities.h"
#include "database/Schema.h"
#include "database/postgres/PostgresBackend.h"
#include "host/GrantStation.h"
#include "host/LabelImage.h"
#include "host/LibraryModule.h"
#include "host/Monitor.h"
#include "host/SignalWatcher.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <stdexcept>

namespace orvex::host {

void printError(const QString& message) {
    std::fprintf(stderr, "orvex-host: %s\n", message.toLocal8Bit().constData());
}

namespace {

// SQLite keeps recent commits in "-wal" and their index in "-shm" beside the main file, so a
// leftover one could be mistaken for part of a new database of the same name. Removing a file that
// is not there just returns false, which is ignored.
void removeDatabaseFiles(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
}

// Stops the station as "Parar" does and closes its window; with no window, ends the event loop.
// A modal window waiting for an operator (a warning, an error) would keep the process alive: it
// is closed first, as its close button would close it.
void shutDownStation() {
    // The station window can be modal itself, since run() opens it that way unless o.modeless is
    // set. It is left out here so that it goes through stopAndClose() instead of a plain close.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isModal() && widget != globals().F_ProducaoAutomatizada)
            widget->close();
    if (TF_ProducaoAutomatizada* window = globals().F_ProducaoAutomatizada)
        window->stopAndClose();
    else
        QCoreApplication::quit();
}

// QT_QPA_PLATFORM counts as a display because the user has then named a platform, which may need
// no screen; otherwise main() would replace that choice with "offscreen". A variable that is set
// but empty counts as missing.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

namespace {

// The demo plant, its devices in `demoDir`; its station prints to the printer given, if any.
void fillDemo(Connection& connection, const InitDbOptions& o, const QString& demoDir) {
    Params p;
    p[QStringLiteral("NOME_ESTACAO")] = NomeEstacao();
    p[QStringLiteral("USUARIO")] = o.user;
    p[QStringLiteral("DEMO_DIR")] = demoDir;
    loadDemo(connection, p);
    if (o.printer.isEmpty()) return;
    Params printer;
    printer[QStringLiteral("porta")] = o.printer;
    // There is no where clause: every row of parametro_balanca gets the same port. The port is
    // bound as a parameter, so quotes in it need no escaping.
    connection.execute(
        QStringLiteral("update orvex_pcp.parametro_balanca set porta_impressora_1 = :porta"),
        printer);
}

// The plant server's database must exist (the administrator creates it); init-db fills it.
// Nothing of the URI but its password-free form is ever shown.
int initServerDb(const InitDbOptions& o) {
    const QString shown = PostgresBackend::redacted(o.file);
    try {
        auto connection = Connection::open(o.file);
        // Asked before anything is changed. A database without the station's tables goes straight
        // on to createSchema(); one that has them needs --force, which drops the suite's objects
        // but keeps the database, where initDb() deletes the whole file.
        if (isStationDatabase(*connection)) {
            if (!o.force) {
                printError(QStringLiteral("%1 already holds a station database (use --force to "
                                          "replace it)")
                               .arg(shown));
                return kUsage;
            }
            connection->postgres()->dropSuiteObjects();
        }
        connection->session().user = o.user;
        createSchema(*connection);
        if (o.demo) {
            // A server URI has no folder of its own, so the demo's devices go to the current
            // directory; for a database file they go to the folder that holds it.
            fillDemo(*connection, o, QDir::currentPath());
            // On a server the station runs as its login: the demo's lines are the login's too,
            // and OPERADOR's, the demo's usual user.
            shareLines(*connection, o.user,
                       {UsuarioBanco(connection.get()), QStringLiteral("OPERADOR")});
        }
    } catch (const std::exception& e) {
        printError(QStringLiteral("cannot create %1: %2").arg(shown, QString::fromUtf8(e.what())));
        return kFailure;
    }
    std::printf("created %s%s\n", shown.toLocal8Bit().constData(),
                o.demo ? " with the demo plant" : "");
    return kOk;
}

}  // namespace

// For a file, the refusal comes before any change: without --force an existing file stays as it
// was and the status is kUsage. With --force the old file and its companions are gone before the
// new one is opened.
int initDb(const InitDbOptions& o) {
    if (Connection::isServerUri(o.file)) return initServerDb(o);
    if (QFileInfo::exists(o.file)) {
        if (!o.force) {
            printError(QStringLiteral("%1 already exists (use --force to replace it)").arg(o.file));
            return kUsage;
        }
        removeDatabaseFiles(o.file);
    }
    try {
        auto connection = Connection::openSqlite(o.file, Connection::OpenMode::Create);
        connection->session().user = o.user;
        createSchema(*connection);
        if (o.demo) fillDemo(*connection, o, QFileInfo(o.file).absolutePath());
    } catch (const std::exception& e) {
        // The connection belongs to the try block, so it is already destroyed when its files are
        // removed. Removing them keeps a half-filled database from being met by the next init-db,
        // which would then ask for --force.
        removeDatabaseFiles(o.file);
        printError(QStringLiteral("cannot create %1: %2").arg(o.file, QString::fromUtf8(e.what())));
        return kFailure;
    }
    std::printf("created %s%s\n", o.file.toLocal8Bit().constData(),
                o.demo ? " with the demo plant" : "");
    return kOk;
}

// A server has to be connected to before it can be examined, while a file is examined by name
// before it is opened. On both paths the check precedes addStationTables(), so a database that is
// not a station's gets no tables.
std::unique_ptr<Connection> openStationDatabase(const QString& file) {
    if (Connection::isServerUri(file)) {
        auto connection = Connection::open(file);
        if (!isStationDatabase(*connection))
            throw std::invalid_argument(QStringLiteral("%1: not a station database")
                                            .arg(connection->fileName())
                                            .toStdString());
        addStationTables(*connection);
        return connection;
    }
    QString why;
    if (!isStationDatabaseFile(file, &why))
        throw std::invalid_argument(QStringLiteral("%1: %2").arg(file, why).toStdString());
    auto connection = Connection::openSqlite(file);
    // This writes to the database, so each caller needs write access, drawing a label included.
    // The monitor, which must not write, has its own way of opening.
    addStationTables(*connection);
    return connection;
}

void prepareSession(Connection& connection, const RunOptions& o) {
    connection.session().user = o.user;
    Params company;
    company[QStringLiteral("empresa")] = o.company;
    // The block is written in PL/SQL and is sent as it stands on an SQLite file as well as on a
    // server, so it relies on Connection::execute() accepting it on both. It runs before the
    // transaction below and is not part of it.
    connection.execute(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"),
                       company);

    // The list's order matters, as each row stores its position. PATH keeps a server's name
    // unchanged because QFileInfo would take it for a relative path and put the current directory
    // in front.
    const QList<QPair<QString, QString>> settings = {
        {QStringLiteral("LANGUAGE"), QString::number(o.language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(o.company)},
        {QStringLiteral("USER NAME"), o.user},
        {QStringLiteral("PATH"), Connection::isServerUri(connection.fileName())
                                     ? connection.fileName()
                                     : QFileInfo(connection.fileName()).absoluteFilePath()}};
    // The old rows go and the new ones arrive in one commit, so another connection does not find
    // the settings missing in between.
    Transaction t(connection);
    // In LIKE only the % is a wildcard here; the asterisks are literal. Rows whose name does not
    // begin with "*BDE*" are kept.
    connection.execute(QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'"));
    int order = 0;
    for (const auto& [name, value] : settings) {
        Params p;
        p[QStringLiteral("name")] = QStringLiteral("*BDE*") + name;
        p[QStringLiteral("value")] = value;
        // Counts from 1: "*BDE*LANGUAGE" gets 1 and "*BDE*PATH" gets 4. The value itself is stored
        // as text, for numbers too.
        p[QStringLiteral("n")] = ++order;
        connection.execute(
            QStringLiteral("insert into orvex.orvex_session (name, c_value, n_value) "
                           "values (:name, :value, :n)"),
            p);
    }
    t.commit();
}

namespace {

// On a plant server the station's user is the login the server authenticated; a name on the
// command line cannot stand in for it. The embedded file has no logins: --user names the user.
QString stationUser(Connection& connection, const RunOptions& o) {
    // postgres() is null for the embedded file. On a server, userGiven tells a typed name from a
    // default one, so a default that differs from the login is no error. The comparison is
    // case-sensitive: typing "operador" when the login reads "OPERADOR" is refused.
    if (!connection.postgres()) return o.user;
    const QString login = UsuarioBanco(&connection);
    if (o.userGiven && o.user != login)
        throw std::invalid_argument(
            QStringLiteral("--user %1: on a plant server the station runs as its login, %2")
                .arg(o.user, login)
                .toStdString());
    return login;
}

}  // namespace

int run(const RunOptions& o) {
    // Declared outside the try blocks, and so before the library object, because the library works
    // on a raw pointer to it: the connection must be destroyed after the library is unloaded.
    std::unique_ptr<Connection> connection;
    try {
        connection = openStationDatabase(o.file);
        // Without the option the connection keeps its own timeout. It is set before
        // prepareSession(), so the writes there already wait under the new value.
        if (o.busyTimeoutMs) connection->setBusyTimeout(*o.busyTimeoutMs);
        RunOptions session = o;
        session.user = stationUser(*connection, o);
        prepareSession(*connection, session);
    } catch (const std::invalid_argument& e) {
        // This handler must stand before the general one, as std::invalid_argument is a
        // std::exception. Its messages already name the database or option at fault; the others
        // get the target put in front, with a server URI redacted first.
        printError(QString::fromUtf8(e.what()));
        return kUsage;
    } catch (const std::exception& e) {
        const QString shown =
            Connection::isServerUri(o.file) ? PostgresBackend::redacted(o.file) : o.file;
        printError(QStringLiteral("%1: %2").arg(shown, QString::fromUtf8(e.what())));
        return kUsage;
    }
    defineAcessoEsteira(o.conveyorAccess);
    // Any one of the four options is enough to set the autostart. The interval is given in seconds
    // and passed on in milliseconds: 30 becomes 30000.
    if (!o.line.isEmpty() || !o.date.isEmpty() || o.start || o.restartIntervalSeconds > 0)
        setStationAutostart(
            StationAutostart{o.line, o.date, o.start, o.restartIntervalSeconds * 1000});

    // Installed before the library loads: a signal that arrives during loading waits as a byte in
    // the socket pair and is handled once an event loop runs.
    SignalWatcher watcher;
    watcher.onSignal(shutDownStation);
    try {
        LibraryModule library;
        library.DBSync(connection.get());
        // From here a SIGTERM stops the station cleanly; unattended callers wait for this line.
        if (isHeadless()) printError(QStringLiteral("station library ready"));
        library.Ex_F_ProducaoAutomatizada(!o.modeless);
        // After a modal opening the code goes straight on to LibExit(). A modeless window needs an
        // event loop here, and its destruction is what ends that loop; if no window exists, the
        // loop is not entered, since no such event would come.
        if (o.modeless) {
            QPointer<TF_ProducaoAutomatizada> window = globals().F_ProducaoAutomatizada;
            if (window) {
                QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
                QCoreApplication::exec();
            }
        }
        // Must come before the library object goes out of scope, which unloads the code, and while
        // the connection is still open.
        library.LibExit();
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()));
        return kFailure;
    }
    return kOk;
}

int main(int argc, char** argv) {
    pinLocalTimeZone();
    QStringList args;
    // Collected by hand because QCoreApplication::arguments() needs an application object, and
    // none exists yet.
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    CommandLine cl;
    try {
        cl = parseCommandLine(args);
    } catch (const std::invalid_argument& e) {
        printError(QString::fromUtf8(e.what()));
        std::fprintf(stderr, "%s\n", usage().toLocal8Bit().constData());
        return kUsage;
    }
    if (cl.help) {
        std::printf("%s\n", usage().toLocal8Bit().constData());
        return kOk;
    }
    if (cl.initDb) return initDb(*cl.initDb);
    if (cl.grantStation) return grantStation(*cl.grantStation);
    if (cl.labelImage) {
        // Drawing needs fonts, never a screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        Application app(argc, argv);
        return labelImage(*cl.labelImage);
    }
    if (cl.monitor) {
        // The monitor needs only an event loop and sockets, so a core application is enough and no
        // display platform is loaded.
        QCoreApplication app(argc, argv);
        return runMonitor(*cl.monitor);
    }

    // Relies on parseCommandLine() having filled `run` whenever none of the commands above was
    // given.
    RunOptions o = *cl.run;
    if (!o.headless && !hasDisplay()) {
        printError(QStringLiteral("no display: running headless"));
        o.headless = true;
    }
    if (o.headless) {
        // Qt reads this variable when the application object is built, so it must be set before
        // that. setHeadless() is what later makes run() print its "ready" line.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        setHeadless(true);
    }
    Application app(argc, argv);
    return run(o);
}

}  // namespace orvex::host
