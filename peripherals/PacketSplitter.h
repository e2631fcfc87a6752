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
    qsizetype maxPacketSize() const { return maxPacketSize_; }

    // Takes bytes as the port delivered them; complete packets are signalled at once.
    void feed(const QByteArray& bytes);
    // Forgets a partial packet.
    void clear() { buffer_.clear(); }
    qsizetype bufferedSize() const { return buffer_.size(); }

signals:
    // One packet, decoded from the Windows-1252 code page.
    void packet(const QString& text);
    // A packet longer than maxPacketSize was dropped; size is how many bytes went.
    void packetDiscarded(qsizetype size);

private:
    void readPort();
    // Drops what lies before the start string; false when no start string is buffered yet.
    bool alignOnStart();
    // Length of the complete packet at the front of the buffer, or -1.
    qsizetype completePacketLength() const;
    void handOut(qsizetype length);
    void discard(qsizetype length);
    void splitBuffer();

    QPointer<QSerialPort> port_;
    QString startString_, stopString_;
    QByteArray start_, stop_;
    bool includeStrings_ = false;
    qsizetype maxPacketSize_ = defaultMaxPacketSize;
    QByteArray buffer_;
};

}  // namespace orvex
