// Sending one label text to a port: blank texts, file and device paths, networked printers and
// the error of a port that cannot be written.

#include "tests/labels/LabelTesting.h"

#include "labels/U_EtiquetaZPL.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// A file that cannot be opened yields a marker, so a missing file is not mistaken for an empty
// one.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Empty when the send raised no LabelPrintError; any other exception escapes and fails the test.
QString errorOf(const QString& text, const QString& port) {
    try {
        EnviaZPLPorta(text, port);
        return {};
    } catch (const LabelPrintError& e) {
        return e.message();
    }
}

}  // namespace

TEST(EnviaZplPorta, FileReceivesUtf8WithLineEndAndLosesItsOldContent) {
    QTemporaryDir dir;
    const QString port = dir.filePath("printer.zpl");
    EnviaZPLPorta("^XA^FDPré-etiqueta^XZ", port);
    // Shorter than the first label, so leftovers of the old content would show after the line end.
    EnviaZPLPorta("^XA^FDCarne^XZ", port);
    EXPECT_EQ(contentOf(port), "^XA^FDCarne^XZ\r\n");
    EnviaZPLPorta("^XA^FDPré^XZ", port);
    EXPECT_EQ(contentOf(port), QString("^XA^FDPré^XZ\r\n").toUtf8());
}

TEST(EnviaZplPorta, BlankTextSendsNothing) {
    QTemporaryDir dir;
    const QString port = dir.filePath("printer.zpl");
    // The control character \x02 counts as blank along with the spaces and line ends; not even an
    // empty file is created.
    EnviaZPLPorta(" \r\n\t\x02 ", port);
    EnviaZPLPorta({}, port);
    EXPECT_FALSE(QFile::exists(port));
}

TEST(EnviaZplPorta, LowerCaseTsprnIsAFileName) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The port is a relative name, so the working folder decides where the file lands. It is put
    // back before the checks, while the temporary folder still exists.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString error = errorOf("^XA^XZ", "tsprn");
    QDir::setCurrent(previous);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(contentOf(dir.filePath("tsprn")), "^XA^XZ\r\n");
}

TEST(EnviaZplPorta, PortThatCannotBeOpenedRaisesTheOperatorMessage) {
    QTemporaryDir dir;
    // The parent folder does not exist, so opening the file fails; the message must quote the port
    // exactly as given.
    const QString port = dir.filePath("no-such-folder/printer.zpl");
    EXPECT_EQ(errorOf("^XA^XZ", port),
              QString("Problemas ao abrir conexão com a porta %1 da impressora !").arg(port));
}

TEST(EnviaZplPorta, NetworkedPrinterReceivesTheExactBytes) {
    test::LabelPrinterSink printer;
    EnviaZPLPorta("^XA^FDAçúcar 1,5 kg^XZ", printer.port());
    ASSERT_TRUE(printer.waitForLabels(1));
    EXPECT_EQ(printer.labels().front(), QString("^XA^FDAçúcar 1,5 kg^XZ\r\n").toUtf8());

    // The scheme in capitals and a query after the port number must still reach the same printer.
    const QString upperCase =
        QStringLiteral("TCP://127.0.0.1:%1?status=off").arg(printer.tcpPort());
    EnviaZPLPorta("^XA^XZ", upperCase);
    // Counts from the start of the test: the first label plus this one.
    ASSERT_TRUE(printer.waitForLabels(2));
    EXPECT_EQ(printer.labels().back(), "^XA^XZ\r\n");
}

TEST(EnviaZplPorta, NetworkedPrinterThatDoesNotAnswerRaisesTheOperatorMessage) {
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
        // block, leaving a port number where nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QString port = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort);
    EXPECT_EQ(errorOf("^XA^XZ", port),
              QString("Problemas ao abrir conexão com a porta %1 da impressora !").arg(port));
    // An address with no host or port number gives the same message as a refused connection.
    EXPECT_EQ(errorOf("^XA^XZ", "tcp://"),
              "Problemas ao abrir conexão com a porta tcp:// da impressora !");
}
