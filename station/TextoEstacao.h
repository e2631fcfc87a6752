#pragma once
// Small text rules the station's data relies on.

#include <QString>

namespace orvex {

// Removes every leading and trailing character whose code is 32 or below (blanks and control
// characters such as STX, CR and LF), as device packets and stored messages are trimmed.
QString aparaControle(const QString& texto);

}  // namespace orvex
