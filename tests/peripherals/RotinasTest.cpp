/*
 * Exercises the peripheral routines end to end: text and number parsing, COM name lookup, serial
 * settings, opening, closing and clearing devices, and the search for a scale that answers. Serial
 * cases run on pseudo-terminals reached through links, network cases on loopback sockets, and the
 * results are read back from the port object, PORT.INI, the database or the captured warning text.
 * The device names and the working folder come from environment variables, so the helper objects
 * that set them must exist before a routine is called. Work queued to a device or a signal runs in
 * the event loop, which is why many checks wait on a signal spy first.
 */
#include "peripherals/Rotinas.h"

#include "common/Formats.h"
#include "tests/peripherals/PeripheralSupport.h"
#include "tests/support/TestDatabase.h"

#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace orvex;

namespace {

TEST(TextRoutines, DigitsOnly) {
    EXPECT_EQ(ApenasDigitos(" 12.3-4 "), "1234");
}

TEST(TextRoutines, TextToReal) {
    // The separators set here outlast the call, decimal first and thousands second, so the test
    // sets its own and puts the comma back at the end. With them "1.234,5" reads as 1234.5, while
    // text that is empty or not a number gives the second argument.
    formats::setSeparators(u',', u'.');
    EXPECT_DOUBLE_EQ(TextoParaReal("1.234,5", 0), 1234.5);
    EXPECT_DOUBLE_EQ(TextoParaReal(" 12 ", 0), 12.0);
    EXPECT_DOUBLE_EQ(TextoParaReal("", 7), 7.0);
    EXPECT_DOUBLE_EQ(TextoParaReal("12a", 7), 7.0);
    formats::setSeparators(u'.', u',');
    EXPECT_DOUBLE_EQ(TextoParaReal("1.5", 0), 1.5);
    // With the comma as thousands separator "1,5" is not a number, so the fallback 3 comes back
    // rather than 15.
    EXPECT_DOUBLE_EQ(TextoParaReal("1,5", 3), 3.0);
    formats::setSeparators(u',', u'.');
}

TEST(TextRoutines, TrimDropsControlCharacters) {
    EXPECT_EQ(trimControl(QString(QChar(2)) + " 0001\r\n"), "0001");
}

TEST(SerialNames, ComNamesFollowTheDeviceList) {
    // Twelve links are needed to tell natural order from plain text order, which would put port10
    // right after port1 and make COM2 point at it. COM13 lies past the end of the list and comes
    // back unchanged.
    test::ComPorts ports(12);
    EXPECT_EQ(serialDevicePath("COM1"), ports.link(1));
    EXPECT_EQ(serialDevicePath("com2"), ports.link(2));
    EXPECT_EQ(serialDevicePath("COM10"), ports.link(10));  // natural order: port10 after port9
    EXPECT_EQ(serialDevicePath("COM13"), "COM13");
    EXPECT_EQ(serialDevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath("/tmp/x/tty"), "/tmp/x/tty");
    EXPECT_EQ(serialDevicePath(""), "");
}

TEST(SerialNames, PortExistsOnlyForAnOpenableDevice) {
    test::ComPorts ports(3);
    ports.attach(1);
    test::PrivateTempFolder temp;
    QFile plain(temp.path() + "/file");
    // Opening for writing creates the file on disk, so the last check meets a path that exists and
    // can be opened but is no terminal. COM2 and COM3 are links to nothing.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PortaSerialExiste("COM1"));
    EXPECT_TRUE(PortaSerialExiste(ports.terminal(1).slavePath()));
    EXPECT_FALSE(PortaSerialExiste("COM2"));
    EXPECT_FALSE(PortaSerialExiste("COM3"));
    EXPECT_FALSE(PortaSerialExiste(""));
    EXPECT_FALSE(PortaSerialExiste(plain.fileName()));
}

TEST(SerialSettings, StoredNumbersBecomePortSettings) {
    QSerialPort port;
    // These starting values differ from what the calls below ask for, so a setting that is refused
    // shows up as the old value and one that is taken as a new value.
    port.setBaudRate(4800);
    port.setDataBits(QSerialPort::Data7);
    // A stop bit value of 0.0 ends as two stop bits, while 1.5 and 1.0 further down map to their
    // own settings. The three calls share one port, so what a later call refuses keeps the value
    // left by the earlier one.
    applySerialSettings(port, SerialDevice::Scale, 115200, 9, 0.0, TParidadePeriferico::ppMarca,
                        TControleFluxo::cfSoftware);
    EXPECT_EQ(port.baudRate(), 115200);
    EXPECT_EQ(port.dataBits(), QSerialPort::Data7);  // 9 is no data bit count
    EXPECT_EQ(port.stopBits(), QSerialPort::TwoStop);
    EXPECT_EQ(port.parity(), QSerialPort::MarkParity);
    EXPECT_EQ(port.flowControl(), QSerialPort::SoftwareControl);
    applySerialSettings(port, SerialDevice::Reader, 115200, 5, 1.5, TParidadePeriferico::ppImpar,
                        TControleFluxo::cfHardware);
    EXPECT_EQ(port.baudRate(), 115200);  // the reader takes no such rate: left as it was
    EXPECT_EQ(port.dataBits(), QSerialPort::Data5);
    EXPECT_EQ(port.stopBits(), QSerialPort::OneAndHalfStop);
    EXPECT_EQ(port.parity(), QSerialPort::OddParity);
    applySerialSettings(port, SerialDevice::Reader, 19200, 8, 1.0, TParidadePeriferico::ppEspaco,
                        TControleFluxo::cfNenhum);
    EXPECT_EQ(port.baudRate(), 19200);
    EXPECT_EQ(port.stopBits(), QSerialPort::OneStop);
    EXPECT_EQ(port.parity(), QSerialPort::SpaceParity);
    EXPECT_EQ(port.flowControl(), QSerialPort::NoFlowControl);
}

// Builds a scale record whose speed, data bits and parity (19200, 7, even) differ from the
// QSerialPort defaults of 9600, 8 and none, so finding them on a port proves that the record was
// applied.
TParametrizacaoPeriferico balancaSerial(const QString& porta) {
    TParametrizacaoPeriferico rec;
    rec.Parametrizado = true;
    rec.PortaComunicacao = porta;
    rec.BitsSegundos = 19200;
    rec.BitsDados = 7;
    rec.BitsParada = 1;
    rec.Paridade = TParidadePeriferico::ppPar;
    return rec;
}

// Gives each test its own temporary folder and four COM names that start as links to nothing; a
// test attaches a terminal where it needs a working port. Because temp is built first, the folder
// of ports is created inside it and is removed before it.
class DeviceRoutines : public testing::Test {
protected:
    QString portIni() const { return temp.path() + "/QUARVINA/PORT.INI"; }
    test::PrivateTempFolder temp;
    test::ComPorts ports{4};
};

TEST_F(DeviceRoutines, WorkingFolderIsCreatedInTheTemporaryFolder) {
    // The call itself creates the folder, so it must come before the check that the folder exists.
    // The trailing slash is part of the result.
    EXPECT_EQ(DiretorioTrabalho(), temp.path() + "/QUARVINA/");
    EXPECT_TRUE(QDir(temp.path() + "/QUARVINA").exists());
}

TEST_F(DeviceRoutines, ScaleOpensWithItsSettingsAndStoresThemOnClose) {
    ports.attach(1);
    QSerialPort port;
    ASSERT_TRUE(AbreBalanca(&port, balancaSerial("COM1")));
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.baudRate(), 19200);
    FechaDispositivo(&port);
    EXPECT_FALSE(port.isOpen());
    // Read after the close, because closing is what writes the file. The parity is stored as a
    // word, the other two values as numbers.
    QSettings ini(portIni(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("ComPort/BaudRate").toInt(), 19200);
    EXPECT_EQ(ini.value("ComPort/DataBits").toInt(), 7);
    EXPECT_EQ(ini.value("ComPort/Parity").toString(), "Even");
    FechaDispositivo(&port);  // closed already: nothing
    FechaDispositivo(nullptr);
}

TEST_F(DeviceRoutines, MissingScalePortIsReported) {
    QSerialPort port;
    // The capture must start before the call that warns. Reading text() ends it, so the text is
    // taken once, after the last call of interest.
    test::WarningCapture warnings;
    EXPECT_FALSE(AbreBalanca(&port, balancaSerial("COM2")));
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(warnings.text().contains(
        QString::fromUtf8(".:: Advertência ::.: Porta de Comunicação parametrizada \"COM2\" não "
                          "existe ou está indisponível.")));
}

TEST_F(DeviceRoutines, UnknownDeviceIsReported) {
    // A plain QObject is neither a serial port nor a socket. COM1 has no terminal here either, yet
    // the message is about the device, and the count of 2 stands for one warning from the scale
    // call and one from the reader call.
    QObject other;
    test::WarningCapture warnings;
    EXPECT_FALSE(AbreBalanca(&other, balancaSerial("COM1")));
    EXPECT_FALSE(AbreLeitor(&other, nullptr, balancaSerial("COM1")));
    EXPECT_EQ(warnings.text().count(QString::fromUtf8(
                  "Dispositivo desconhecido.\nEntre em contato com o suporte técnico!")),
              2);
}

// The record is left at its defaults, so the settings come from the PORT.INI written at the start.
// The speed 2400 differs from the port default of 9600 and so shows that the file was loaded.
TEST_F(DeviceRoutines, UnparameterisedDevicesUseTheSettingsFile) {
    PseudoTerminal& reader = ports.attach(3);
    QSerialPort stored;
    stored.setPortName(reader.slavePath());
    stored.setBaudRate(2400);
    GravaConfiguracaoPorta(&stored, " ", "PORT.INI");
    TParametrizacaoPeriferico vazio;

    QSerialPort scale;
    EXPECT_FALSE(AbreBalanca(&scale, vazio));  // loads the file but has no port to open
    EXPECT_FALSE(scale.isOpen());
    EXPECT_EQ(scale.baudRate(), 2400);

    QSerialPort port;
    PacketSplitter splitter;
    // Nothing but the file names the terminal here, so a successful open shows that the reader
    // takes its port from there, unlike the scale above. The record sets no start or stop string,
    // and the ten characters still arrive as one packet.
    ASSERT_TRUE(AbreLeitor(&port, &splitter, vazio));
    EXPECT_EQ(port.baudRate(), 2400);
    EXPECT_EQ(splitter.comPort(), &port);
    QSignalSpy packets(&splitter, &PacketSplitter::packet);
    reader.send("0123456789");
    ASSERT_TRUE(packets.wait(3000));
    EXPECT_EQ(packets.at(0).at(0).toString(), "0123456789");
}

TEST_F(DeviceRoutines, ReaderDeliversFramedPackets) {
    PseudoTerminal& reader = ports.attach(2);
    TParametrizacaoPeriferico rec;
    rec.Parametrizado = true;
    rec.PortaComunicacaoLeitor = "COM2";
    rec.BitsSegundosLeitor = 115200;  // not a reader rate: stays at the port's 9600
    rec.StringInicioLeitor = QString(QChar(2));
    rec.StringFimLeitor = "\r\n";
    QSerialPort port;
    PacketSplitter splitter;
    ASSERT_TRUE(AbreLeitor(&port, &splitter, rec));
    EXPECT_EQ(port.baudRate(), 9600);
    QSignalSpy packets(&splitter, &PacketSplitter::packet);
    // The literal is split after \x02 because a hex escape takes in all hex digits that follow it,
    // and the zeros would become part of the escape. The packet arrives without the start
    // character and the line end.
    reader.send(
        "\x02"
        "0000000010000000001R1 05\r\n");
    ASSERT_TRUE(packets.wait(3000));
    EXPECT_EQ(packets.at(0).at(0).toString(), "0000000010000000001R1 05");
}

TEST_F(DeviceRoutines, ReaderWithoutPortNameIsReported) {
    TParametrizacaoPeriferico rec;
    rec.Parametrizado = true;
    QSerialPort port;
    test::WarningCapture warnings;
    EXPECT_FALSE(AbreLeitor(&port, nullptr, rec));
    // The port name was never set, so the warning quotes an empty name. The null splitter does not
    // change that outcome.
    EXPECT_TRUE(warnings.text().contains(QString::fromUtf8("parametrizada \"\" não existe")));
}

TEST_F(DeviceRoutines, CloseFromAnotherThreadIsQueuedToTheDevice) {
    ports.attach(1);
    QSerialPort port;
    ASSERT_TRUE(AbreBalanca(&port, balancaSerial("COM1")));
    QSignalSpy closing(&port, &QSerialPort::aboutToClose);
    // join() blocks the thread that owns the port, so the close must be queued without waiting for
    // it; a call that waited would deadlock here. The queued close then runs inside
    // closing.wait(), and the loop returns after close() has finished, although the signal is sent
    // at its start.
    std::thread([&port] { FechaDispositivo(&port); }).join();
    ASSERT_TRUE(closing.wait(3000));
    EXPECT_FALSE(port.isOpen());
}

TEST_F(DeviceRoutines, BuffersAreEmptiedFromAnotherThread) {
    PseudoTerminal& scale = ports.attach(1);
    QSerialPort port;
    ASSERT_TRUE(AbreBalanca(&port, balancaSerial("COM1")));
    scale.send("E012345\r\n");
    // The spy may be made after the send because readyRead comes from this thread's event loop,
    // which has not run in between. Waiting for it moves bytes into the port's buffer, so there is
    // something to clear.
    QSignalSpy arrived(&port, &QSerialPort::readyRead);
    ASSERT_TRUE(arrived.wait(3000));
    ASSERT_GT(port.bytesAvailable(), 0);
    std::thread([&port] { LimpaBuffersDispositivo(&port); }).join();
    // The clearing is queued to this thread, so the wait has to process events for it to happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return port.bytesAvailable() == 0; }, 3000));
    LimpaBuffersDispositivo(nullptr);
    FechaDispositivo(&port);
    LimpaBuffersDispositivo(&port);  // closed: nothing
}

TEST(SocketRoutines, NetworkScaleConnectsAndIsChecked) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    TParametrizacaoPeriferico rec;
    rec.Parametrizado = true;
    rec.balancaIP = "127.0.0.1";
    rec.balancaIpPorta = server.serverPort();
    QTcpSocket socket;
    // For a socket the result is false even when the connection succeeds; VerificaConexaoSocket
    // gives the verdict, so callers must not take this false for a failure.
    EXPECT_FALSE(AbreBalanca(&socket, rec));  // a socket is checked afterwards
    EXPECT_TRUE(VerificaConexaoSocket(&socket));
    // The server may have accepted the connection already while events ran, and waiting for
    // another one would then time out.
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(3000));
    FechaDispositivo(&socket);
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
}

TEST(SocketRoutines, SocketThatDoesNotConnectIsReported) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    TParametrizacaoPeriferico rec;
    rec.balancaIP = "127.0.0.1";
    rec.balancaIpPorta = closedPort;
    QTcpSocket socket;
    test::WarningCapture warnings;
    AbreBalanca(&socket, rec);
    EXPECT_FALSE(VerificaConexaoSocket(&socket));
    EXPECT_TRUE(warnings.text().contains(
        QString::fromUtf8("Porta de Comunicação parametrizada \"127.0.0.1:%1\"").arg(closedPort)));
}

TEST(SocketRoutines, ClosingAServerEndsItsConnections) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(server.waitForNewConnection(3000));
    // The server stays the parent of this socket, so the pointer remains valid after the close.
    // Closing a QTcpServer by itself leaves accepted connections open, so the routine has to end
    // them too.
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    QSignalSpy gone(&client, &QTcpSocket::disconnected);
    FechaDispositivo(&server);
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(accepted->state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(gone.wait(3000));
    FechaDispositivo(&server);
}

// Scale detection over COM1..COM20, each a link to a pseudo-terminal or to nothing.
class ScaleDetection : public testing::Test {
protected:
    // Stores COM3 in row 42 and points the record at that row and port. COM4, COM8, COM12, COM16
    // and COM20 stay links to nothing, so a search also meets ports it cannot open.
    void SetUp() override {
        db.exec(
            "insert into orvex_pcp.parametro_balanca_item (id_parametro_balanca_item, "
            "id_parametro_balanca, porta) values (42, 1, 'COM3')");
        for (int n = 1; n <= 20; ++n)
            if (n % 4 != 0) ports.attach(n);  // every fourth COM cannot be opened
        rec = balancaSerial("COM3");
        rec.detectar_porta_serial = 1;
        rec.id_parametro_balanca_item = Value(42.0);
    }
    QString storedPort() {
        return db
            .scalar(
                "select porta from orvex_pcp.parametro_balanca_item "
                "where id_parametro_balanca_item = 42")
            .toString();
    }

    test::TestDatabase db;
    test::PrivateTempFolder temp;
    test::ComPorts ports{20};
    TParametrizacaoPeriferico rec;
    QSerialPort port;
};

TEST_F(ScaleDetection, ConfiguredPortAnsweringStoresNothing) {
    // A marker replaces the stored COM3, because writing the same name again would otherwise go
    // unnoticed.
    db.exec("update orvex_pcp.parametro_balanca_item set porta = 'UNCHANGED'");
    test::TalkingDevice scale(ports.terminal(3), "E012345\r\n");
    ASSERT_TRUE(AbreBalanca(&port, rec));
    DetectaPortaBalanca(rec, &port);
    EXPECT_EQ(storedPort(), "UNCHANGED");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(serialDevicePath(port.portName()), ports.link(3));
}

TEST_F(ScaleDetection, OnlyAnotherPortAnsweringIsStored) {
    // COM3 opens but stays silent, so the search must go on to COM7, store that name in the row
    // and leave the port open there.
    test::TalkingDevice scale(ports.terminal(7), "E012345\r\n");
    ASSERT_TRUE(AbreBalanca(&port, rec));
    DetectaPortaBalanca(rec, &port);
    EXPECT_EQ(storedPort(), "COM7");
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(serialDevicePath(port.portName()), ports.link(7));
}

TEST_F(ScaleDetection, NothingAnsweringWarnsAndLeavesTheLastPort) {
    test::WarningCapture warnings;
    ASSERT_TRUE(AbreBalanca(&port, rec));
    DetectaPortaBalanca(rec, &port);
    EXPECT_TRUE(warnings.text().contains(QString::fromUtf8(
        "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na "
        "Estação de Trabalho!!")));
    EXPECT_EQ(storedPort(), "COM3");
    // The search leaves the port object on the last name it tried, while the row keeps COM3.
    EXPECT_EQ(serialDevicePath(port.portName()), ports.link(20));
    EXPECT_FALSE(port.isOpen());  // COM20 is a link to nothing
}

TEST_F(ScaleDetection, NotAskedForDoesNothing) {
    rec.detectar_porta_serial = 0;
    // The device on COM7 would be found if a search ran, so finding COM3 unchanged shows that none
    // did.
    test::TalkingDevice scale(ports.terminal(7), "E012345\r\n");
    ASSERT_TRUE(AbreBalanca(&port, rec));
    DetectaPortaBalanca(rec, &port);
    EXPECT_EQ(storedPort(), "COM3");
    EXPECT_EQ(serialDevicePath(port.portName()), ports.link(3));
}

TEST_F(ScaleDetection, ProbeReadsBeforeAnAttachedSplitter) {
    PacketSplitter splitter;
    // The text sent ends in this stop string, so the splitter would cut a packet if the bytes
    // reached it. The probe must take them first.
    splitter.setStopString("\n");
    splitter.setComPort(&port);
    QSignalSpy packets(&splitter, &PacketSplitter::packet);
    test::TalkingDevice scale(ports.terminal(5), "E012345\r\n");
    QString dados;
    TestaPortaSerial(&port, "COM5", dados);
    EXPECT_FALSE(dados.isEmpty());
    EXPECT_TRUE(packets.isEmpty());
    // The variable still holds the answer of COM5, so this also checks that a port that cannot be
    // opened empties it.
    TestaPortaSerial(&port, "COM4", dados);
    EXPECT_TRUE(dados.isEmpty());
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
