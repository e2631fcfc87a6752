/*
 * Checks how PacketSplitter cuts a stream of bytes into packets and how it limits what it holds.
 * One group of tests sends the bytes through a pseudo-terminal and a real serial port, so they
 * arrive in pieces and only while the event loop runs; the others call feed directly. Signal spies
 * collect the packets and the discards. The start and stop strings are set before the bytes they
 * are to frame.
 */
#include "peripherals/PacketSplitter.h"

#include "tests/peripherals/PeripheralSupport.h"

#include <QSerialPort>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

using namespace orvex;

namespace {

// The text is the first argument of the packet signal; the order is that of emission.
QStringList packetsOf(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& call : spy) texts << call.at(0).toString();
    return texts;
}

// A reader on a real pseudo-terminal: the test writes on the master side, the splitter reads
// the slave through a serial port.
class SplitterOnTerminal : public testing::Test {
protected:
    void SetUp() override {
        port.setPortName(terminal.slavePath());
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        splitter.setComPort(&port);
    }

    // Waits until `count` packets arrived in total.
    bool waitForPackets(int count) {
        // The count is checked before waiting, so packets already caught cost no time. The limit
        // of 3 s applies to each further packet, not to the total.
        while (packets.count() < count)
            if (!packets.wait(3000)) return false;
        return true;
    }

    // Built first and destroyed last, so the folder exists for as long as the terminal and the
    // port do. The spies come after the splitter they watch.
    test::PrivateTempFolder temp;
    PseudoTerminal terminal;
    QSerialPort port;
    PacketSplitter splitter;
    QSignalSpy packets{&splitter, &PacketSplitter::packet};
    QSignalSpy discarded{&splitter, &PacketSplitter::packetDiscarded};
};

TEST_F(SplitterOnTerminal, StartAndStopStringsFramePackets) {
    splitter.setStartString(QString(QChar(2)));
    splitter.setStopString(QString(QChar(3)));
    // The literals are split because a hex escape takes all hex digits that follow: "\x02ABC"
    // would be one escape. "noise" and "junk" lie outside a packet and vanish, while "DE" is held
    // until "F" and the stop arrive.
    terminal.send(
        "noise\x02"
        "ABC\x03junk\x02"
        "DE");
    ASSERT_TRUE(waitForPackets(1));
    terminal.send("F\x03");
    ASSERT_TRUE(waitForPackets(2));
    EXPECT_EQ(packetsOf(packets), QStringList({"ABC", "DEF"}));
}

TEST_F(SplitterOnTerminal, PacketsMayKeepTheirStrings) {
    splitter.setStartString("<<");
    splitter.setStopString("\r\n");
    splitter.setIncludeStrings(true);
    terminal.send("<<0000000001\r\n");
    ASSERT_TRUE(waitForPackets(1));
    EXPECT_EQ(packetsOf(packets), QStringList({"<<0000000001\r\n"}));
}

TEST_F(SplitterOnTerminal, OversizePacketIsRefusedAndTheNextOneServed) {
    splitter.setStartString(QString(QChar(2)));
    splitter.setStopString(QString(QChar(3)));
    const QByteArray flood = "\x02" + QByteArray(6000, 'x');
    qsizetype sent = 0;
    while (sent < flood.size()) {
        // The terminal may take only part of the bytes, so the next round goes on from the count
        // it accepted.
        sent += terminal.send(flood.mid(sent));
        // Waiting also runs the event loop, which lets the port read and makes room in the
        // terminal.
        if (discarded.isEmpty()) discarded.wait(50);
        ASSERT_LE(splitter.bufferedSize(), PacketSplitter::defaultMaxPacketSize);
    }
    if (discarded.isEmpty()) {
        ASSERT_TRUE(discarded.wait(3000));
    }
    // The stop ends whatever is left of the flood; the start after it opens a fresh packet.
    terminal.send("\x03\x02ok\x03");
    ASSERT_TRUE(waitForPackets(1));
    EXPECT_EQ(packetsOf(packets).last(), "ok");
    EXPECT_LE(splitter.bufferedSize(), PacketSplitter::defaultMaxPacketSize);
}

TEST_F(SplitterOnTerminal, BinaryJunkNeverGrowsTheBuffer) {
    splitter.setStartString("\x02");
    splitter.setStopString("\r\n");
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        QByteArray junk(700, Qt::Uninitialized);
        for (char& c : junk) c = static_cast<char>(rng() % 256);
        terminal.send(junk);
        QSignalSpy more(&port, &QSerialPort::readyRead);
        // The result does not matter: the wait just gives the port time to read.
        more.wait(100);
        ASSERT_LE(splitter.bufferedSize(), PacketSplitter::defaultMaxPacketSize);
    }
    // The junk may have opened a packet. Without clearing it, "1234" would become the tail of that
    // packet.
    splitter.clear();
    terminal.send(
        "\x02"
        "1234\r\n");
    // Random bytes can form packets by chance, so one more than the present count is awaited.
    ASSERT_TRUE(waitForPackets(packets.count() + 1));
    EXPECT_EQ(packetsOf(packets).last(), "1234");
}

TEST_F(SplitterOnTerminal, ClosingThePortForgetsAHalfPacket) {
    splitter.setStopString("\n");
    terminal.send("half");
    QSignalSpy arrived(&port, &QSerialPort::readyRead);
    // The half packet must have been read before the port closes, or there would be nothing to
    // forget.
    ASSERT_TRUE(arrived.wait(3000));
    port.close();
    EXPECT_EQ(splitter.bufferedSize(), 0);
}

// Framing rules on bytes fed directly.
struct SplitterRule {
    const char* nome;
    const char* start;
    const char* stop;
    // Each chunk is one call of feed, so a boundary between chunks stands for a boundary between
    // reads.
    std::vector<QByteArray> chunks;
    QStringList expected;
};

class SplitterFraming : public testing::TestWithParam<SplitterRule> {};

TEST_P(SplitterFraming, CutsThePackets) {
    PacketSplitter splitter;
    splitter.setStartString(QString::fromLatin1(GetParam().start));
    splitter.setStopString(QString::fromLatin1(GetParam().stop));
    QSignalSpy packets(&splitter, &PacketSplitter::packet);
    for (const QByteArray& chunk : GetParam().chunks) splitter.feed(chunk);
    EXPECT_EQ(packetsOf(packets), GetParam().expected);
}

// In the first rule "<<" is completed by the second chunk and ">>" by the third. With a stop only,
// "5" stays unfinished; with a start only, the last "#" ends "b". With neither, each chunk is a
// packet. Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Rules, SplitterFraming,
    testing::Values(
        SplitterRule{"StartStringSplitAcrossReads", "<<", ">>", {"xx<", "<AB>", ">"}, {"AB"}},
        SplitterRule{"StopOnly", "", "\r\n", {"12\r", "\n34\r\n5"}, {"12", "34"}},
        SplitterRule{"StartOnlyEndsAtTheNextStart", "#", "", {"#a#b", "#"}, {"a", "b"}},
        SplitterRule{"NeitherPassesChunks", "", "", {"abc", "de"}, {"abc", "de"}},
        SplitterRule{"Windows1252Text", "", "\n", {"P\xe7\x80\n"}, {QString::fromUtf8("Pç€")}}),
    [](const auto& info) { return std::string(info.param.nome); });

// With neither string set, a chunk of 17 exceeds the limit of 16 and is refused whole. With a stop
// string, the 40 characters are one more discard, and "ok" after the stop is still delivered.
TEST(SplitterLimits, ChunkLongerThanAnyPacketIsRefused) {
    PacketSplitter splitter;
    splitter.setMaxPacketSize(16);
    QSignalSpy packets(&splitter, &PacketSplitter::packet);
    QSignalSpy discarded(&splitter, &PacketSplitter::packetDiscarded);
    splitter.feed(QByteArray(17, 'a'));
    splitter.setStopString(";");
    splitter.feed(QByteArray(40, 'b') + ";ok;");
    EXPECT_EQ(discarded.count(), 2);
    EXPECT_EQ(packetsOf(packets), QStringList({"ok"}));
}

}  // namespace
