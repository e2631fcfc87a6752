#include "peripherals/PacketSplitter.h"

#include "peripherals/TextRoutines.h"

#include <QDebug>
#include <QSerialPort>

namespace orvex {

PacketSplitter::PacketSplitter(QObject* owner)
    : QObject(owner),
      framer_([this](const QByteArray& buffered) { return packetAt(buffered); },
              StreamFramer::Overflow::Drop, defaultMaxPacketSize) {}

void PacketSplitter::setComPort(QSerialPort* port) {
    if (port_) disconnect(port_, nullptr, this, nullptr);
    port_ = port;
    framer_.clear();
    if (!port) return;
    connect(port, &QSerialPort::readyRead, this, &PacketSplitter::readPort);
    // A port that closes leaves no half packet to be glued to the next session's data.
    connect(port, &QSerialPort::aboutToClose, this, &PacketSplitter::clear);
}

QSerialPort* PacketSplitter::comPort() const {
    return port_;
}

void PacketSplitter::setStartString(const QString& text) {
    startString_ = text;
    start_ = toWindows1252(text);
    framer_.clear();
}

void PacketSplitter::setStopString(const QString& text) {
    stopString_ = text;
    stop_ = toWindows1252(text);
    framer_.clear();
}

void PacketSplitter::setMaxPacketSize(qsizetype size) {
    framer_.setLimit(qMax<qsizetype>(1, size));
}

void PacketSplitter::readPort() {
    // Bounded reads: a flood is cut into pieces the buffer can refuse one by one.
    while (port_ && port_->bytesAvailable() > 0) {
        const QByteArray chunk = port_->read(maxPacketSize());
        if (chunk.isEmpty()) break;
        feed(chunk);
    }
}

void PacketSplitter::feed(const QByteArray& bytes) {
    framer_.feed(
        bytes, [this](const QByteArray& content) { emit packet(fromWindows1252(content)); },
        [this](qsizetype length) { discard(length); });
}

StreamFramer::Boundary PacketSplitter::packetAt(const QByteArray& buffered) const {
    // Neither string: the chunk as the port delivered it (nothing else is ever buffered).
    if (start_.isEmpty() && stop_.isEmpty()) return {0, buffered.size(), 0, 0};
    StreamFramer::Boundary b;
    if (!start_.isEmpty()) {
        const qsizetype at = buffered.indexOf(start_);
        if (at < 0) {
            // Keep only what could be the beginning of a start string split across reads (never
            // more than the limit: a start string longer than that can begin no valid packet).
            b.skip = qMax<qsizetype>(0, buffered.size() - qMin(start_.size() - 1, maxPacketSize()));
            return b;
        }
        b.skip = at;
    }
    if (!includeStrings_) {
        b.head = start_.size();
        b.tail = stop_.size();
    }
    if (!stop_.isEmpty()) {
        const qsizetype at = buffered.indexOf(stop_, b.skip + start_.size());
        if (at >= 0) b.length = at + stop_.size() - b.skip;
    } else {
        // Start string only: the packet ends where the next one begins.
        const qsizetype at = buffered.indexOf(start_, b.skip + start_.size());
        if (at >= 0) b.length = at - b.skip;
    }
    return b;
}

void PacketSplitter::discard(qsizetype length) {
    qWarning().noquote() << QStringLiteral("Packet of %1 bytes or more refused on %2")
                                .arg(length)
                                .arg(port_ ? port_->portName() : QStringLiteral("(no port)"));
    emit packetDiscarded(length);
}

}  // namespace orvex
