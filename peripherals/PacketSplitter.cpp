#include "peripherals/PacketSplitter.h"

#include "peripherals/TextRoutines.h"

#include <QDebug>
#include <QSerialPort>

namespace orvex {

PacketSplitter::PacketSplitter(QObject* owner) : QObject(owner) {}

void PacketSplitter::setComPort(QSerialPort* port) {
    if (port_) disconnect(port_, nullptr, this, nullptr);
    port_ = port;
    buffer_.clear();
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
    buffer_.clear();
}

void PacketSplitter::setStopString(const QString& text) {
    stopString_ = text;
    stop_ = toWindows1252(text);
    buffer_.clear();
}

void PacketSplitter::setMaxPacketSize(qsizetype size) {
    maxPacketSize_ = qMax<qsizetype>(1, size);
}

void PacketSplitter::readPort() {
    // Bounded reads: a flood is cut into pieces the buffer can refuse one by one.
    while (port_ && port_->bytesAvailable() > 0) {
        const QByteArray chunk = port_->read(maxPacketSize_);
        if (chunk.isEmpty()) break;
        feed(chunk);
    }
}

void PacketSplitter::feed(const QByteArray& bytes) {
    if (start_.isEmpty() && stop_.isEmpty()) {
        if (bytes.size() > maxPacketSize_)
            discard(bytes.size());
        else if (!bytes.isEmpty())
            emit packet(fromWindows1252(bytes));
        return;
    }
    buffer_ += bytes;
    splitBuffer();
}

void PacketSplitter::splitBuffer() {
    while (alignOnStart()) {
        const qsizetype length = completePacketLength();
        if (length < 0) {
            if (buffer_.size() > maxPacketSize_) discard(buffer_.size());
            return;
        }
        if (length > maxPacketSize_)
            discard(length);
        else
            handOut(length);
    }
}

bool PacketSplitter::alignOnStart() {
    if (buffer_.isEmpty()) return false;
    if (start_.isEmpty()) return true;
    const qsizetype at = buffer_.indexOf(start_);
    if (at < 0) {
        // Keep only what could be the beginning of a start string split across reads (never
        // more than the limit: a start string longer than that can begin no valid packet).
        buffer_ = buffer_.right(qMin(start_.size() - 1, maxPacketSize_));
        return false;
    }
    buffer_.remove(0, at);
    return true;
}

qsizetype PacketSplitter::completePacketLength() const {
    if (!stop_.isEmpty()) {
        const qsizetype at = buffer_.indexOf(stop_, start_.size());
        return at < 0 ? -1 : at + stop_.size();
    }
    return buffer_.indexOf(start_, start_.size());
}

void PacketSplitter::handOut(qsizetype length) {
    QByteArray content = buffer_.left(length);
    buffer_.remove(0, length);
    if (!includeStrings_) {
        content.remove(0, start_.size());
        if (!stop_.isEmpty()) content.chop(stop_.size());
    }
    emit packet(fromWindows1252(content));
}

void PacketSplitter::discard(qsizetype length) {
    buffer_.remove(0, qMin(length, buffer_.size()));
    qWarning().noquote() << QStringLiteral("Packet of %1 bytes or more refused on %2")
                                .arg(length)
                                .arg(port_ ? port_->portName() : QStringLiteral("(no port)"));
    emit packetDiscarded(length);
}

}  // namespace orvex
