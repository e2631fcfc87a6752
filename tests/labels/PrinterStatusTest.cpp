// A networked label printer is asked whether it can print before a label and after it: the
// printer simulator in each of its states, and the host status strings read field by field.

#include "tests/labels/ClassicTesting.h"

#include "labels/PrinterPorts.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/U_GeraEtiquetaProducao.h"

#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// The three strings of a ~HS answer with the flags given.
QByteArray hostStatus(char paperOut, char pause, char bufferFull, char headUp, char ribbonOut) {
    // The start byte stands in a literal of its own because a hex escape takes in all hex digits
    // that follow; joined to 030 it would be one far larger number. Paper and pause are the second
    // and third fields of the first string and the buffer is its sixth; head and ribbon are the
    // third and fourth of the second string.
    return QByteArray(
               "\x02"
               "030,") +
           paperOut + ',' + pause + ",0812,000," + bufferFull +
           ",0,0,000,0,0,0\x03\r\n\x02"
           "001,0," +
           headUp + ',' + ribbonOut +
           ",1,2,6,0,00000000,1,000\x03\r\n\x02"
           "1234,0\x03\r\n";
}

// One raw answer and the text the operator should read for it; an empty text means that the
// printer is ready.
struct Status {
    const char* caso;
    QByteArray answer;
    QString condition;
};

class HostStatus : public ::testing::TestWithParam<Status> {};

TEST_P(HostStatus, NamesWhatKeepsTheLabelFromPrinting) {
    EXPECT_EQ(printerports::hostStatusCondition(GetParam().answer), GetParam().condition);
}

// Each flag is raised alone, so a field read from the wrong place shows as the wrong text. The
// last answer is cut at 60 bytes, inside the second string but after its two flags: an incomplete
// answer counts as none, even when the flags in it say ready.
INSTANTIATE_TEST_SUITE_P(
    Printer, HostStatus,
    ::testing::Values(
        Status{"Ready", hostStatus('0', '0', '0', '0', '0'), {}},
        Status{"PaperOut", hostStatus('1', '0', '0', '0', '0'), "impressora sem papel"},
        Status{"Paused", hostStatus('0', '1', '0', '0', '0'), "impressora em pausa"},
        Status{"BufferFull", hostStatus('0', '0', '1', '0', '0'),
               "buffer de recepção da impressora cheio"},
        Status{"HeadUp", hostStatus('0', '0', '0', '1', '0'), "cabeça da impressora aberta"},
        Status{"RibbonOut", hostStatus('0', '0', '0', '0', '1'), "impressora sem ribbon"},
        Status{"NoAnswer", {}, "impressora não respondeu ao pedido de status"},
        Status{"TwoStringsOnly", hostStatus('0', '0', '0', '0', '0').left(60),
               "impressora não respondeu ao pedido de status"}),
    [](const auto& info) { return std::string(info.param.caso); });

// The printer simulator on a free port, keeping its labels in a folder of its own.
class SimPrinter {
public:
    // Port 0 leaves the choice to the simulator, which writes the number as its first line of
    // output. The constructor waits for that line because port() is built from it; if the start
    // fails, the address has no port number.
    explicit SimPrinter(const QString& state) {
        process_.start(QStringLiteral(ORVEX_BIN_DIR "/sim-printer"),
                       {"--port", "0", "--dir", dir_.path(), "--state", state});
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed();
    }
    ~SimPrinter() {
        // The process is ended and waited for here, before the members are destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString port(const QString& query = {}) const {
        return QStringLiteral("tcp://127.0.0.1:") + QString::fromLatin1(port_) + query;
    }
    // Sorted by name, so the numbered files come in the order of their numbers.
    QStringList labels() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray label(const QString& name) const {
        QFile f(QDir(dir_.path()).filePath(name));
        // The marker tells a file that is not there from a label that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private:
    // Declared before the process so that it is destroyed after it: the folder is removed once
    // nothing writes there any more.
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray port_;
};

struct Estado {
    const char* state;
    QString condition;  // empty: the label prints
};

class PrinterStates : public ::testing::TestWithParam<Estado> {};

// The same call either leaves the label in the folder or throws with the printer's condition,
// never both.
TEST_P(PrinterStates, ALabelPrintsOnlyWhenThePrinterSaysItCan) {
    SimPrinter printer(QString::fromLatin1(GetParam().state));
    const QString port = printer.port();
    const QString label = QStringLiteral("^XA^FDAçúcar^XZ");
    if (GetParam().condition.isEmpty()) {
        // The status is asked after the label too, so the file is expected as soon as the call
        // returns, without watching the folder.
        EnviaZPLPorta(label, port);
        ASSERT_EQ(printer.labels(), QStringList{"label-0001.zpl"});
        EXPECT_EQ(printer.label("label-0001.zpl"), label.toUtf8());
        return;
    }
    // Caught by hand because the condition and the message are both checked; the failure inside
    // the block reports a call that did not throw.
    try {
        EnviaZPLPorta(label, port);
        ADD_FAILURE() << "printed";
    } catch (const PrinterNotReady& e) {
        EXPECT_EQ(e.condition(), GetParam().condition);
        EXPECT_EQ(e.message(), QStringLiteral("Etiqueta não impressa na porta %1: %2 !")
                                   .arg(port, GetParam().condition));
    }
    // A refused label must not have reached the printer at all, not even as a partial file.
    EXPECT_TRUE(printer.labels().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Simulator, PrinterStates,
    ::testing::Values(Estado{"ok", {}}, Estado{"paper-out", "impressora sem papel"},
                      Estado{"pause", "impressora em pausa"},
                      Estado{"head-up", "cabeça da impressora aberta"},
                      Estado{"ribbon-out", "impressora sem ribbon"},
                      Estado{"buffer-full", "buffer de recepção da impressora cheio"},
                      Estado{"silent", "impressora não respondeu ao pedido de status"}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.state);
        // Test names take no hyphens, so paper-out becomes paperout.
        name.remove(u'-');
        return name.toStdString();
    });

// "?status=off" sends without asking, for a printer that cannot answer; a control message
// changes the simulator's state for the next label.
TEST(PrinterStatus, StatusOffSendsWithoutAskingAndTheStateFollowsControlMessages) {
    SimPrinter printer(QStringLiteral("ok"));
    EnviaZPLPorta(QStringLiteral("^XA^FD1^XZ"), printer.port(QStringLiteral("?status=off")));
    // Nothing tells the sender when the label was kept: the folder is watched.
    EXPECT_TRUE(QTest::qWaitFor([&] { return printer.labels().size() == 1; }, 5000));

    QTcpSocket control;
    // The port number is what follows the last colon of the address, which skips the one after the
    // scheme.
    control.connectToHost(QHostAddress::LocalHost, printer.port().section(u':', -1).toUShort());
    ASSERT_TRUE(control.waitForConnected(5000));
    // The state change goes before the status request on the same connection, so the answer
    // already shows the new state.
    control.write("!state paper-out\n~HS");
    ASSERT_TRUE(control.waitForReadyRead(5000));
    EXPECT_EQ(printerports::hostStatusCondition(control.readAll() +
                                                [&] {
                                                    control.waitForReadyRead(200);
                                                    return control.readAll();
                                                }()),
              QStringLiteral("impressora sem papel"));
    // This port has no status option, so the printer is asked and refuses. The label list below
    // must still hold the first label alone.
    EXPECT_THROW(EnviaZPLPorta(QStringLiteral("^XA^FD2^XZ"), printer.port()), PrinterNotReady);
    EXPECT_EQ(printer.labels(), QStringList{"label-0001.zpl"});
}

// What decides is a host, a colon and a port number with nothing before them. An address with a
// scheme, a device path and a plain printer name are not taken for one.
TEST(PrinterStatus, AHostAndPortWithoutSchemeIsSeenAsANetworkedPrinter) {
    EXPECT_TRUE(printerports::looksLikeBareNetworkAddress(QStringLiteral("127.0.0.1:9")));
    EXPECT_TRUE(printerports::looksLikeBareNetworkAddress(QStringLiteral("zebra-linha3:9100")));
    EXPECT_FALSE(printerports::looksLikeBareNetworkAddress(QStringLiteral("tcp://127.0.0.1:9")));
    EXPECT_FALSE(printerports::looksLikeBareNetworkAddress(QStringLiteral("/dev/usb/lp0")));
    EXPECT_FALSE(printerports::looksLikeBareNetworkAddress(QStringLiteral("TSPRN")));
}

}  // namespace

namespace {

class ClassicOnANetworkedPrinter : public test::ClassicJobTest {};

}  // namespace

// A classic label on a networked printer that is out of paper: nothing printed, the lot entry
// taken back, and the job keeps the printer's reason for the box's log row.
TEST_F(ClassicOnANetworkedPrinter, ThePrintersReasonIsKeptByTheJob) {
    // The label is spread over two records, so it is complete only when their pieces are joined.
    test::insertClassicLayout(
        db, {95,
             "select 'Caixa' || ' ' || :NUMERO_CAIXA N from dual",
             {{1, 0}, {2, 0}},
             {{1, "C", {}, 0, "^XA^FDCaixa"}, {2, "V", {}, 0, "N"}, {2, "C", {}, 0, "^XZ"}}});
    SimPrinter printer(QStringLiteral("paper-out"));
    TEtiqueta e = classicLabel();
    e.portaImpressora = printer.port();
    // Makes the job write an entry, so that the count of zero at the end shows it was taken back.
    e.geraLoteEntrada = true;

    const auto state = runJob(e);

    EXPECT_FALSE(state->todasConcluidas());
    // The job keeps the bare condition, while the operator's message wraps it with the port.
    EXPECT_EQ(state->motivoFalha(), QStringLiteral("impressora sem papel"));
    EXPECT_EQ(messages, (QList<test::ShownMessage>{
                            {QStringLiteral("Etiqueta não impressa na porta %1: impressora sem "
                                            "papel !")
                                 .arg(printer.port()),
                             20}}));
    EXPECT_TRUE(printer.labels().isEmpty());
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 0);
}
