#pragma once
// Cuts the byte stream of a serial port into packets by a start string and a stop string, fed by
// the port's readyRead on the thread that owns the port.
//
// - start and stop strings: a packet runs from the start string to the stop string; bytes
//   before a start string are dropped;
// - stop string only: a packet ends with each stop string;
// - start string only: a packet ends where the next start string begins;
// - neither: every chunk the port delivers is a packet as it came.
// A packet longer than maxPacketSize (start and stop strings included) is never valid: it is
// dropped, packetDiscarded reports it, and the buffer never holds more than that many bytes.
// The buffering is the station's stream framer's (StreamFramer); this class holds the rule.

#include "peripherals/StreamFramer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QSerialPort;

namespace orvex {

class PacketSplitter : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype defaultMaxPacketSize = 4096;

    explicit PacketSplitter(QObject* owner = nullptr);

    // Reads its bytes from this port from now on (nullptr detaches); the buffer is emptied.
    void setComPort(QSerialPort* port);
    QSerialPort* comPort() const;

    void setStartString(const QString& text);
    QString startString() const { return startString_; }
    void setStopString(const QString& text);
    QString stopString() const { return stopString_; }
    // Whether the packets handed out keep their start and stop strings (default: false).
    void setIncludeStrings(bool include) { includeStrings_ = include; }
    bool includeStrings() const { return includeStrings_; }
    void setMaxPacketSize(qsizetype size);
    qsizetype maxPacketSize() const { return framer_.limit(); }

    // Takes bytes as the port delivered them; complete packets are signalled at once.
    void feed(const QByteArray& bytes);
    // Forgets a partial packet.
    void clear() { framer_.clear(); }
    qsizetype bufferedSize() const { return framer_.bufferedSize(); }

signals:
    // One packet, decoded from the Windows-1252 code page.
    void packet(const QString& text);
    // A packet longer than maxPacketSize was dropped; size is how many bytes went.
    void packetDiscarded(qsizetype size);

private:
    void readPort();
    // Where the packet at the front of the buffered bytes lies, by the start and stop strings.
    StreamFramer::Boundary packetAt(const QByteArray& buffered) const;
    void discard(qsizetype length);

    QPointer<QSerialPort> port_;
    QString startString_, stopString_;
    QByteArray start_, stop_;
    bool includeStrings_ = false;
    StreamFramer framer_;
};

}  // namespace orvex
