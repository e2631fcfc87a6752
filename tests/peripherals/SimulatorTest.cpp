/*
 * Runs the simulator programs as separate processes and reads them as a station would, over a
 * terminal or a TCP connection. Each program prints where it can be reached on its first line,
 * which a test must read before connecting, and takes commands on its standard input. Serial bytes
 * pass through a packet splitter to a signal spy, and scale packets go on from there to a
 * TBalanca, which turns them into a weight and a stability flag. Network bytes go to the TBalanca
 * directly.
 */
#include "peripherals/Rotinas.h"
#include "peripherals/U_RotinaBalanca.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>

#include "tests/peripherals/PeripheralSupport.h"
#include "tests/support/EstacaoProcesso.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// A simulator program of this build, stopped when the test ends.
class Simulator {
public:
    // The result of the start is not checked here; a program that fails to start shows up as an
    // empty first line.
    Simulator(const QString& name, const QStringList& arguments) {
        process_.start(orvex::test::simulador(name), arguments);
        process_.waitForStarted(5000);
    }
    ~Simulator() {
        process_.kill();
        // Waits for the killed process to end, since destroying a QProcess that still runs prints
        // a warning.
        process_.waitForFinished(5000);
    }
    // The first line it prints: where it can be reached.
    QString firstLine() {
        // Waits for a complete line, so a path or number that arrives in pieces is not cut short.
        // The five seconds apply to each wait; silence or the end of the program gives an empty
        // string.
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return {};
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    // QProcess buffers the write and sends it when events run, which the packet wait after each
    // call provides.
    void say(const QByteArray& line) { process_.write(line + "\n"); }

private:
    QProcess process_;
};

// Reads packets until the scale reader gives the weight and stability asked for.
bool waitForReading(QSignalSpy& packets, TBalanca& balanca, double peso, bool estavel) {
    // Gives up after 100 waits of at most 100 ms, about ten seconds of silence, and sooner when
    // packets keep arriving with other values. Packets are removed as they are read, so readings
    // sent before a command are passed over until the new one appears. The weight is compared
    // exactly.
    for (int waits = 0; waits < 100; ++waits) {
        while (!packets.isEmpty()) {
            balanca.processarString(trimControl(packets.takeFirst().at(0).toString()));
            if (balanca.Peso() == peso && balanca.PesoEstavel() == estavel) return true;
        }
        packets.wait(100);
    }
    return false;
}

// A station's serial port on a simulator's terminal, cut into packets.
struct SerialListener {
    SerialListener(const QString& path, const QString& start, const QString& stop) {
        port.setPortName(path);
        opened = port.open(QIODevice::ReadWrite);
        splitter.setStartString(start);
        splitter.setStopString(stop);
        splitter.setComPort(&port);
    }
    QSerialPort port;
    PacketSplitter splitter;
    // Declared after the splitter because its constructor connects to it.
    QSignalSpy packets{&splitter, &PacketSplitter::packet};
    bool opened = false;
};

TEST(Simulators, SerialScaleFollowsItsCommands) {
    Simulator scale("serial_scale", {"--weight", "12.345", "--stx", "--etx", "--interval", "10"});
    SerialListener station(scale.firstLine(), QString(QChar(2)), QString(QChar(3)));
    ASSERT_TRUE(station.opened);
    QSignalSpy& packets = station.packets;
    TBalanca balanca;
    test::layoutExemplo(balanca);
    EXPECT_TRUE(waitForReading(packets, balanca, 12.345, true));
    // The weight 7.5 fills the six-digit field as 007500, with three decimals. The "s" below
    // changes the stability alone, so the weight must stay at 7.5.
    scale.say("7.5 u");
    EXPECT_TRUE(waitForReading(packets, balanca, 7.5, false));
    scale.say("s");
    EXPECT_TRUE(waitForReading(packets, balanca, 7.5, true));
}

TEST(Simulators, SerialScaleServesAPortThatIsReopened) {
    Simulator scale("serial_scale", {"--weight", "3", "--crlf", "--interval", "10"});
    // Read once, outside the loop, since both sessions use the same path. Listener and TBalanca
    // are new in each round, so the second weight cannot be left over from the first.
    const QString path = scale.firstLine();
    for (int session = 0; session < 2; ++session) {
        SerialListener station(path, QString(), "\r\n");
        ASSERT_TRUE(station.opened);
        TBalanca balanca;
        test::layoutExemplo(balanca);
        EXPECT_TRUE(waitForReading(station.packets, balanca, 3.0, true));
    }
}

TEST(Simulators, SerialReaderSendsEachLineAsAPacket) {
    // The doubled backslashes pass escapes as text, which the program has to turn into the bytes
    // the listener expects.
    Simulator reader("serial_reader", {"--start", "\\x02", "--stop", "\\r\\n"});
    SerialListener station(reader.firstLine(), QString(QChar(2)), "\r\n");
    ASSERT_TRUE(station.opened);
    QSignalSpy& packets = station.packets;
    reader.say("0000010010000000021R1 05");
    ASSERT_TRUE(packets.wait(5000));
    EXPECT_EQ(packets.at(0).at(0).toString(), "0000010010000000021R1 05");
}

TEST(Simulators, NetworkScaleServesAStationThatReconnects) {
    Simulator scale("network_scale", {"--weight", "20.5", "--stx", "--interval", "10"});
    const quint16 port = static_cast<quint16>(scale.firstLine().toUInt());
    ASSERT_NE(port, 0);
    for (int connection = 0; connection < 2; ++connection) {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        TBalanca balanca;
        test::layoutExemplo(balanca);
        balanca.setCaracterInicioString(2);
        // Seven characters are the stability character and six digits: 20.5 with three decimals
        // becomes 020500, so the frame is "E020500".
        balanca.setTamanhoBuffer(7);
        QString quadro;
        // A TCP read need not match a frame, so reading goes on until one comes out or five
        // seconds pass without data.
        while (quadro.isEmpty() && socket.waitForReadyRead(5000))
            quadro = balanca.geraStringLeitura(QString::fromLatin1(socket.readAll()));
        ASSERT_EQ(quadro, "E020500");
        balanca.processarString(quadro);
        EXPECT_DOUBLE_EQ(balanca.Peso(), 20.5);
        socket.disconnectFromHost();
    }
}

}  // namespace
