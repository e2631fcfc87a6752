#pragma once
// A pseudo-terminal pair that stands in for a serial device: programs open the slave path as
// their serial port, and whoever holds this object writes what the device would send. Used by
// the serial simulators and by tests.
//
// The slave side is put in raw mode and kept open by this object, so that the line discipline
// never rewrites the bytes and the pair stays usable while clients come and go.

#include <QByteArray>
#include <QString>

namespace orvex {

class PseudoTerminal {
public:
    // Opens a new pair; throws std::runtime_error when the system refuses.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device path a serial port opens, e.g. "/dev/pts/7".
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // Writes without blocking; returns how many bytes went (what does not fit while nobody
    // reads is dropped, like a device talking to a closed port).
    qsizetype send(const QByteArray& bytes);
    // Reads without blocking what the slave side wrote (at most maxBytes).
    QByteArray receive(qsizetype maxBytes = 4096);

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};

}  // namespace orvex
