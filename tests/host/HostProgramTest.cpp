// The host program as a newcomer runs it: real processes, real databases (files, or databases on
// the plant's test server), real signals.

#include "database/Connection.h"
#include "tests/support/EstacaoProcesso.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

using orvex::test::TestDatabase;

using Result = orvex::test::HostResult;
using orvex::test::runHost;

class HostProgram : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // The host runs in the test's folder: the demo plant's printer ports are files there.
    Result host(const QStringList& args) { return runHost(args, dir.path()); }

    // A place for a station database that does not exist yet: a file in the test's folder, or on
    // the server an empty database of its own (the administrator creates it, init-db fills it).
    QString newDatabase(const QString& name) {
        if (!TestDatabase::onServer()) return path(name);
        serverDatabases.push_back(std::make_unique<TestDatabase>(TestDatabase::Content::Empty));
        return serverDatabases.back()->fileName();
    }

    // Reads the process's standard error (its read channel) until the text shows.
    static void aguardaNoErro(QProcess& p, const QString& texto) {
        QString err;
        while (!err.contains(texto)) {
            ASSERT_TRUE(p.waitForReadyRead(30000)) << err.toStdString();
            err += QString::fromUtf8(p.readAllStandardError());
        }
    }

    std::vector<std::unique_ptr<TestDatabase>> serverDatabases;
};

TEST_F(HostProgram, BadCommandLinesGiveOneLineAndStatusTwo) {
    for (const QStringList& args :
         {QStringList{}, QStringList{"frobnicate"}, QStringList{"run"},
          QStringList{"run", "x.db", "--company", "abc"},
          QStringList{"run", "x.db", "--date", "31/02/2026"},
          QStringList{"run", "x.db", "--busy-timeout", "-5"},
          QStringList{"run", "x.db", "--restart-interval", "0"},
          QStringList{"run", "x.db", "--conveyor-listen", "localhost"},
          QStringList{"run", "x.db", "--conveyor-peers", "10.0.0.1,plc-3"},
          QStringList{"init-db"}}) {
        const Result r = runHost(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("orvex-host: ")) << r.err.toStdString();
    }
}

TEST_F(HostProgram, RunRefusesAMissingDatabaseAndCreatesNothing) {
    const QString missing =
        TestDatabase::onServer()
            ? TestDatabase::serverUri(
                  QStringLiteral("orvex_missing_%1").arg(QCoreApplication::applicationPid()))
            : path("missing.db");
    const Result r = host({"run", missing, "--headless"});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("orvex-host: ")) << r.err.toStdString();
    EXPECT_THROW(orvex::Connection::open(missing)->execute("select 1"), std::exception);
    EXPECT_FALSE(QFile::exists(path("missing.db")));
}

TEST_F(HostProgram, RunRefusesAFileThatIsNotADatabase) {
    if (TestDatabase::onServer())
        GTEST_SKIP() << "a database file exists only on the embedded engine";
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database\n");
    text.close();
    EXPECT_EQ(host({"run", path("notes.txt"), "--headless"}).exitCode, 2);
    EXPECT_FALSE(QFile::exists(path("notes.txt-wal")));
}

TEST_F(HostProgram, RunRefusesADatabaseOfAnotherProgram) {
    const QString foreign = newDatabase("foreign.db");
    // On the server, the other program's table lives in the database's own public schema.
    orvex::Connection::open(foreign, orvex::Connection::OpenMode::Create)
        ->execute(TestDatabase::onServer() ? "create table public.t (a integer)"
                                           : "create table t (a integer)");
    const Result r = host({"run", foreign, "--headless"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("not a station database")) << r.err.toStdString();
}

TEST_F(HostProgram, InitDbRefusesToOverwrite) {
    const QString db = newDatabase("a.db");
    ASSERT_EQ(host({"init-db", db}).exitCode, 0);
    EXPECT_EQ(host({"init-db", db}).exitCode, 2);
    EXPECT_EQ(host({"init-db", db, "--force"}).exitCode, 0);
}

// With a screen, a warning left open (the demo's "Asuan" line whose PLC does not answer) does not
// keep the process alive: SIGTERM closes it and the station ends.
TEST_F(HostProgram, SigtermEndsAWindowWithAWarningOpen) {
    const QString db = newDatabase("demo.db");
    ASSERT_EQ(host({"init-db", db, "--demo"}).exitCode, 0);
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const QString semPLC = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(livre.serverPort());
    livre.close();
    orvex::Params p;
    p["url"] = semPLC;
    orvex::Connection::open(db)->execute(
        "update orvex_pcp.parametro_balanca set plc_tag_server = :url", p);

    QProcess station;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    station.setProcessEnvironment(ambiente);
    station.setReadChannel(QProcess::StandardError);
    station.setWorkingDirectory(dir.path());
    station.start(orvex::test::programaHost(), {"run", db, "--line", "4", "--start"});
    ASSERT_NO_FATAL_FAILURE(aguardaNoErro(station, ".:: Advertência ::.: ERROR_9995"));
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
}

TEST_F(HostProgram, DemoStationOpensHeadlessAndClosesOnSigterm) {
    const QString db = newDatabase("demo.db");
    ASSERT_EQ(host({"init-db", db, "--demo"}).exitCode, 0);
    QProcess p;
    p.setReadChannel(QProcess::StandardError);
    p.setWorkingDirectory(dir.path());
    p.start(orvex::test::programaHost(), {"run", db, "--headless"});
    ASSERT_NO_FATAL_FAILURE(aguardaNoErro(p, "station library ready"));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();

    // The host's session rows were consumed by the library (on the server, the rows of every
    // session, not only this connection's).
    auto c = orvex::Connection::open(db);
    const QString sessionRows = TestDatabase::onServer()
                                    ? QStringLiteral("orvex.orvex_session_rows")
                                    : QStringLiteral("orvex.orvex_session");
    EXPECT_EQ(c->execute("select count(*) from " + sessionRows).rows[0][0].toInt(), 0);
}

}  // namespace

namespace {

// A free loopback port (closed again at once; the station opens it a moment later).
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Reads lines from a device until one satisfies the condition; false on time-out.
bool readLineUntil(QIODevice& device, const std::function<bool(const QString&)>& wanted,
                   QStringList* seen, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (device.canReadLine()) {
            const QString line = QString::fromUtf8(device.readLine()).trimmed();
            if (seen) seen->append(line);
            if (wanted(line)) return true;
        }
        if (clock.elapsed() > timeoutMs) return false;
        device.waitForReadyRead(500);
    }
}

// The demo plant's "Torfresma" line (3) run headless by the host on a free port, with a conveyor
// connected to it.
class TorfresmaStation : public HostProgram {
protected:
    // Starts on `plant` when the test set it, else on a new database of the run's engine.
    void start(const QStringList& extraArgs = {}) {
        if (plant.isEmpty()) plant = newDatabase("plant.db");
        ASSERT_EQ(host(QStringList{"init-db", plant, "--demo"} + initArgs).exitCode, 0);
        port = freePort();
        {
            auto c = orvex::Connection::open(plant);
            orvex::Params p;
            p["port"] = port;
            c->execute(
                "update orvex_pcp.linha_producao set port_automatizacao = :port where "
                "id_linha_producao = 3",
                p);
        }
        station.setWorkingDirectory(dir.path());
        station.start(orvex::test::programaHost(),
                      QStringList{"run", plant, "--headless", "--line", "3", "--date",
                                  QDate::currentDate().toString("dd/MM/yyyy"), "--start"} +
                          extraArgs);
        ASSERT_TRUE(waitForStatus([](const QString& l) { return l.startsWith("ERP Disponível"); }))
            << status.join('\n').toStdString();
        if (!conveyorSource.isNull()) {
            ASSERT_TRUE(conveyor.bind(conveyorSource));
        }
        conveyor.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(conveyor.waitForConnected(10000));
    }

    bool waitForStatus(const std::function<bool(const QString&)>& wanted) {
        return readLineUntil(station, wanted, &status);
    }

    // Sends one box and returns the station's reply (empty when none came).
    QString send(const QByteArray& box) {
        conveyor.write(box);
        EXPECT_TRUE(conveyor.waitForBytesWritten(5000));
        // The reply may already have come in while the box was being written.
        if (conveyor.bytesAvailable() == 0 && !conveyor.waitForReadyRead(30000)) {
            ADD_FAILURE() << "no reply to " << box.constData() << "\n"
                          << status.join('\n').toStdString();
            return {};
        }
        return QString::fromLatin1(conveyor.readAll());
    }

    void stop() {
        ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
        ASSERT_TRUE(station.waitForFinished(30000));
        EXPECT_EQ(station.exitCode(), 0);
    }

    void TearDown() override {
        if (station.state() != QProcess::NotRunning) stop();
    }

    QString plant;
    QStringList initArgs;         // more init-db options (the demo's printer)
    QHostAddress conveyorSource;  // the conveyor's own address; any when null
    quint16 port = 0;
    QProcess station;
    QTcpSocket conveyor;
    QStringList status;
};

TEST_F(TorfresmaStation, AnswersEveryBoxAndRecordsIt) {
    start();
    struct Box {
        QByteArray data;
        QString reply;
    };
    const Box boxes[] = {
        {"0000010011000000031R1 05%20150g", "200: Transação OK"},
        // The same pre-label again (another message: a repeated one is not a new box).
        {"0000010011000000031R1 05%20200g", "400: ERROR_0005"},
        {"0000010011999999999R1 05%20150g", "400: ERROR_0004"},  // no such pre-label
        {"0000010021000000032R1 05%15300g", "200: Transação OK"}};
    // Replies are bare Windows-1252 texts, one per box, without a line end.
    for (const Box& box : boxes) {
        const QString reply = send(box.data);
        EXPECT_TRUE(reply.startsWith(box.reply)) << reply.toStdString();
    }
    stop();

    auto c = orvex::Connection::open(plant);
    const auto rows =
        c->execute(
             "select string_plc, mensagem_erro, id_lote_entrada from orvex_pcp.producao_automatica "
             "order by id_producao_automatica")
            .rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][1].toString(), "Gerado Lote Entrada");
    EXPECT_FALSE(rows[0][2].isNull());
    EXPECT_TRUE(rows[1][1].toString().startsWith("ERROR_0005"));
    EXPECT_TRUE(rows[1][2].isNull());
    EXPECT_TRUE(rows[2][1].toString().startsWith("ERROR_0004"));
    EXPECT_EQ(rows[3][1].toString(), "Gerado Lote Entrada");
    EXPECT_EQ(c->execute("select count(*) from orvex_pcp.lote_entrada").rows[0][0].toInt(), 2);
}

// Another program holds the database's write lock longer than the station's busy time-out while
// a box arrives: the box is refused at once, nothing of it is written while the lock is held, its
// row is written once the lock is gone, and the line goes on by itself.
TEST_F(TorfresmaStation, ABoxArrivingWhileTheDatabaseIsLockedIsRefusedAndTheLineGoesOn) {
    start({"--busy-timeout", "300"});
    const QByteArray box = "0000010011000000031R1 05%20150g";
    {
        auto otherProgram = orvex::Connection::open(plant);
        orvex::Transaction lock(*otherProgram);
        EXPECT_EQ(send(box), QStringLiteral("400: ERROR_9999: Erro geral"));
        ASSERT_TRUE(waitForStatus([](const QString& l) {
            return l == QStringLiteral("Banco de dados indisponível - aguardando...");
        })) << status.join('\n').toStdString();
        EXPECT_EQ(
            otherProgram->execute("select count(*) from orvex_pcp.producao_automatica").rows[0][0],
            orvex::Value(0));
        lock.rollback();
    }
    ASSERT_TRUE(waitForStatus([](const QString& l) {
        return l == QStringLiteral("ERP Disponível - Aguardando...");
    })) << status.join('\n').toStdString();

    // The conveyor sends the box again (as a new message): registered now, and only once.
    EXPECT_EQ(send("0000010011000000031R1 05%20200g"), QStringLiteral("200: Transação OK"));
    EXPECT_TRUE(send("0000010011000000031R1 05%20250g").startsWith("400: ERROR_0005"));
    stop();

    auto c = orvex::Connection::open(plant);
    const auto rows = c->execute(
                           "select id_linha_producao, id_pre_etiqueta, id_lote_entrada,"
                           " data_producao, string_plc, mensagem_erro, id_tabela_pcp"
                           " from orvex_pcp.producao_automatica order by id_producao_automatica")
                          .rows;
    ASSERT_EQ(rows.size(), 3u);
    QStringList refused;
    for (const orvex::Value& v : rows[0]) refused << (v.isNull() ? "NULL" : v.toString());
    EXPECT_EQ(refused, (QStringList{"3", "1000000031", "NULL", "NULL", QString::fromLatin1(box),
                                    "ERROR_9999: Erro geral", "NULL"}));
    EXPECT_EQ(rows[1][5].toString(), "Gerado Lote Entrada");
    EXPECT_EQ(c->execute("select count(*) from orvex_pcp.lote_entrada").rows[0][0].toInt(), 1);
}

// SIGTERM while a box is in hand and others wait: the box in hand finishes with its reply, every
// waiting box is answered before the connections close, each leaves its row, and the process
// ends.
TEST_F(TorfresmaStation, SigtermAnswersTheBoxInHandAndEveryWaitingBox) {
    start({"--busy-timeout", "20000"});
    auto otherProgram = orvex::Connection::open(plant);
    auto lock = std::make_unique<orvex::Transaction>(*otherProgram);
    // The first box is held in hand by the lock; the others wait behind it.
    conveyor.write("0000010011000000031R1 05%20150g");
    ASSERT_TRUE(conveyor.waitForBytesWritten(5000));
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    for (int n = 32; n <= 35; ++n) {
        waiting.push_back(std::make_unique<QTcpSocket>());
        waiting.back()->connectToHost(QHostAddress::LocalHost, conveyor.peerPort());
        ASSERT_TRUE(waiting.back()->waitForConnected(10000));
        waiting.back()->write("00000100110000000" + QByteArray::number(n) + "R1 05%20150g");
        ASSERT_TRUE(waiting.back()->waitForBytesWritten(5000));
    }
    // Nothing outside the station tells when it has queued them: it is given a moment.
    QThread::msleep(500);
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    QThread::msleep(200);
    lock->rollback();

    ASSERT_TRUE(conveyor.waitForReadyRead(30000));
    EXPECT_EQ(QString::fromLatin1(conveyor.readAll()), QStringLiteral("200: Transação OK"));
    const QString refused =
        QStringLiteral("ERROR_9999: Erro geral: estação parada, caixa não processada");
    for (auto& socket : waiting) {
        ASSERT_TRUE(socket->bytesAvailable() > 0 || socket->waitForReadyRead(30000));
        EXPECT_EQ(QString::fromLatin1(socket->readAll()), QStringLiteral("400: ") + refused);
    }
    ASSERT_TRUE(station.waitForFinished(30000));
    EXPECT_EQ(station.exitCode(), 0);

    auto c = orvex::Connection::open(plant);
    QStringList rows;
    for (const auto& row : c->execute("select string_plc, mensagem_erro from "
                                      "orvex_pcp.producao_automatica order by "
                                      "id_producao_automatica")
                               .rows)
        rows << row[0].toString() + " | " + row[1].toString();
    QStringList expected{"0000010011000000031R1 05%20150g | Gerado Lote Entrada"};
    for (int n = 32; n <= 35; ++n)
        expected << "00000100110000000" + QString::number(n) + "R1 05%20150g | " + refused;
    EXPECT_EQ(rows, expected);
}

// The demo station prints to a networked printer that is out of paper: the box stays registered,
// the conveyor hears that its label was not printed, and the row of its lot entry names the
// cause; once paper is back, the next box prints and is answered "200".
TEST_F(TorfresmaStation, APrinterOutOfPaperLeavesTheBoxRegisteredAndNamesTheCause) {
    QProcess printer;
    printer.start(QStringLiteral(ORVEX_BIN_DIR "/sim-printer"),
                  {"--port", "0", "--dir", dir.filePath("labels"), "--state", "paper-out"});
    ASSERT_TRUE(printer.waitForReadyRead(10000));
    initArgs = {"--printer",
                "tcp://127.0.0.1:" + QString::fromLatin1(printer.readLine().trimmed())};
    start();
    EXPECT_EQ(send("0000010011000000031R1 05%20150g"),
              QStringLiteral("400: ERROR_9992: Erro na impressão da etiqueta testeira"));
    printer.write("state ok\n");
    QByteArray said;
    while (!said.contains("state ok") && printer.waitForReadyRead(10000)) said += printer.readAll();
    ASSERT_TRUE(said.contains("state ok"));
    EXPECT_EQ(send("0000010021000000032R1 05%15300g"), QStringLiteral("200: Transação OK"));
    stop();
    printer.kill();
    printer.waitForFinished(5000);

    auto c = orvex::Connection::open(plant);
    EXPECT_EQ(c->execute("select count(*) from orvex_pcp.lote_entrada").rows[0][0].toInt(), 2);
    const auto rows = c->execute(
                           "select mensagem_erro from orvex_pcp.producao_automatica where "
                           "id_lote_entrada is not null and mensagem_erro like 'ERROR_9992%'")
                          .rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(),
              "ERROR_9992: Erro na impressão da etiqueta testeira: impressora sem papel");
    EXPECT_EQ(QDir(dir.filePath("labels")).entryList(QDir::Files).size(), 1);
}

// A printer port written "host:port", without "tcp://", would become a file name: the station
// refuses to start and says how to write it.
TEST_F(HostProgram, APrinterPortWithoutSchemeIsRefusedAtStart) {
    const QString db = newDatabase("plant.db");
    ASSERT_EQ(host({"init-db", db, "--demo", "--printer", "127.0.0.1:9"}).exitCode, 0);
    QProcess station;
    station.setReadChannel(QProcess::StandardError);
    station.setWorkingDirectory(dir.path());
    station.start(orvex::test::programaHost(), {"run", db, "--headless", "--line", "3", "--start"});
    ASSERT_NO_FATAL_FAILURE(aguardaNoErro(
        station,
        "Porta da impressora \"127.0.0.1:9\" inválida: uma impressora de rede é escrita "
        "tcp://127.0.0.1:9"));
    ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(30000));
    EXPECT_FALSE(QString::fromUtf8(station.readAllStandardOutput()).contains("ERP Disponível"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("127.0.0.1:9")));
}

// The restart of the running station, every 25 minutes in the plant, comes at the interval the
// command line gives: each start shows "Aguardando a pesagem..." and then the waiting status.
TEST_F(TorfresmaStation, RestartsAtTheIntervalTheCommandLineGives) {
    start({"--restart-interval", "1"});
    for (int restart = 0; restart < 2; ++restart) {
        ASSERT_TRUE(waitForStatus([](const QString& l) { return l == "Aguardando a pesagem..."; }))
            << status.join('\n').toStdString();
        ASSERT_TRUE(waitForStatus([](const QString& l) { return l.startsWith("ERP Disponível"); }))
            << status.join('\n').toStdString();
    }
}

}  // namespace

// Only the listed conveyors hand boxes over: a computer not listed is closed on before anything
// it sent is read, told in one line however often it tries; the server listens on the given
// address only.
TEST_F(TorfresmaStation, OnlyTheListedConveyorsHandBoxesOver) {
    conveyorSource = QHostAddress("127.0.0.2");
    start({"--conveyor-listen", "127.0.0.1", "--conveyor-peers", "127.0.0.2, 10.1.0.0/16"});
    for (int i = 0; i < 2; ++i) {
        QTcpSocket stranger;
        ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.3")));
        stranger.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(stranger.waitForConnected(10000));
        stranger.write("0000010011000000032R1 05%20150g");
        if (stranger.state() != QAbstractSocket::UnconnectedState) {
            EXPECT_TRUE(stranger.waitForDisconnected(10000));
        }
        EXPECT_EQ(stranger.readAll(), QByteArray());
    }
    EXPECT_EQ(send("0000010011000000031R1 05%20150g"), "200: Transação OK");
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress("127.0.0.2"), port);
    EXPECT_FALSE(elsewhere.waitForConnected(5000));
    stop();

    const QString err = QString::fromUtf8(station.readAllStandardError());
    EXPECT_EQ(err.count("Conexão da esteira recusada: 127.0.0.3 não está entre os endereços "
                        "permitidos"),
              1)
        << err.toStdString();
    auto c = orvex::Connection::open(plant);
    EXPECT_EQ(c->execute("select string_plc from orvex_pcp.producao_automatica").rows.size(), 1u);
}

namespace {

// A PostgreSQL server of the test's own (scripts/test-server) in a folder of its own, so that its
// log holds only what the test did; stopped and removed when it goes.
class PrivateServer {
public:
    static bool programsInstalled() {
        return !QDir(QStringLiteral("/usr/lib/postgresql"))
                    .entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty();
    }

    PrivateServer() {
        QProcess script;
        script.start(kScript, {QStringLiteral("start"), folder_.path()});
        if (script.waitForFinished(120000) && script.exitCode() == 0)
            uri_ = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        else
            startError_ = QString::fromUtf8(script.readAllStandardError());
    }
    ~PrivateServer() { QProcess::execute(kScript, {QStringLiteral("stop"), folder_.path()}); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    QString uri() const { return uri_; }
    QString startError() const { return startError_; }
    // The lines of the server's log that report an error.
    QStringList errorLines() const {
        QFile log(folder_.filePath(QStringLiteral("server.log")));
        if (!log.open(QIODevice::ReadOnly)) return {QStringLiteral("no server log")};
        QStringList errors;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n'))
            if (line.contains(QStringLiteral("ERROR:"))) errors << line;
        return errors;
    }

private:
    static inline const QString kScript = QStringLiteral(ORVEX_SOURCE_DIR "/scripts/test-server");
    QTemporaryDir folder_;
    QString uri_, startError_;
};

}  // namespace

// A normal day on a plant server: the demo loaded by init-db, a registered box with its label, a
// standard-weight box (a whole number of kilograms on its label), a box too heavy with its error
// pre-label, an unknown pre-label. Every statement is typed right the first time: the server's
// log holds no error and the station never had to prepare a statement again.
TEST_F(TorfresmaStation, ANormalRunLeavesNoErrorInThePlantServersLog) {
    if (TestDatabase::onServer()) GTEST_SKIP() << "starts a server of its own in the plain run";
    if (!PrivateServer::programsInstalled())
        GTEST_SKIP() << "the PostgreSQL server programs are not installed";
    PrivateServer server;
    ASSERT_FALSE(server.uri().isEmpty()) << server.startError().toStdString();
    plant = server.uri();
    start();
    const auto label = [this] {
        QFile printed(path("printer-port.zpl"));
        return printed.open(QIODevice::ReadOnly) ? QString::fromUtf8(printed.readAll()) : QString();
    };

    EXPECT_EQ(send("0000010011000000031R1 05%20150g"), QStringLiteral("200: Transação OK"));
    EXPECT_TRUE(label().contains("Peso líquido: 19,100 kg")) << label().toStdString();
    EXPECT_EQ(send("0000010031000000033R1 01%10000g"), QStringLiteral("200: Transação OK"));
    EXPECT_TRUE(label().contains("Peso líquido: 10,000 kg")) << label().toStdString();
    EXPECT_TRUE(label().contains("^FD000001003010000")) << label().toStdString();
    EXPECT_TRUE(send("0000010011000000034R1 05%40000g").startsWith("400: ERROR_0009"));
    EXPECT_TRUE(label().contains("CAIXA REJEITADA")) << label().toStdString();
    EXPECT_TRUE(send("0000010011999999999R1 05%20150g").startsWith("400: ERROR_0004"));
    stop();

    const QString said = QString::fromUtf8(station.readAllStandardError());
    EXPECT_FALSE(said.contains("could not type the parameters")) << said.toStdString();
    EXPECT_EQ(server.errorLines().join(u'\n').toStdString(), "");
}
