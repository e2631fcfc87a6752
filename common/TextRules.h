#pragma once
// Text rules the suite's data relies on, in one place for every part of the station.

#include <QByteArray>
#include <QString>

namespace orvex {

// Removes every leading and trailing character whose code is 32 or below (blanks and control
// characters such as STX, CR and LF): device packets, stored messages and typed values are
// trimmed this way.
QString trimControl(const QString& text);

// 8-bit texts of devices, sockets and spool files use the Windows-1252 code page. Characters it
// cannot hold become "?".
QString fromWindows1252(const QByteArray& bytes);
QByteArray toWindows1252(const QString& text);

}  // namespace orvex
