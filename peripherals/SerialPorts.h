#pragma once
// Serial ports on this machine: the "COMn" names settings use, the translation of the stored
// numbers into port settings, and the "PORT.INI" settings file.
//
// COMn mapping: "COMn" (any letter case) names the n-th entry of the machine's serial device
// list; any other name is a device path used as it is, relative to /dev when it does not start
// with "/" ("ttyUSB0" is "/dev/ttyUSB0"). The list holds the files matching each pattern of the
// environment variable ORVEX_SERIAL_PORTS (glob patterns separated by blanks or ':'; default
// "/dev/ttyS* /dev/ttyUSB* /dev/ttyACM*"), pattern by pattern, each pattern's files in natural
// order (ttyS2 before ttyS10). So on a usual PC COM1 is /dev/ttyS0, and a test or a demo can
// point ORVEX_SERIAL_PORTS at a folder of links to pseudo-terminals.

#include "peripherals/ParametrizacaoPeriferico.h"

#include <QString>
#include <QStringList>

class QSerialPort;

namespace orvex {

// The serial devices COM1, COM2, ... stand for, in order.
QStringList serialDeviceList();
// The device a port name stands for (see the COMn mapping above).
QString serialDevicePath(const QString& portName);

enum class SerialDevice { Scale, Reader };

// Applies stored numbers to a port's settings: a rate the device kind does not accept, or a data
// bit count outside 5 to 8, leaves the port's setting as it was; stop bits are 1, 1.5 or else 2.
void applySerialSettings(QSerialPort& port, SerialDevice device, int baudRate, int dataBits,
                         double stopBits, TParidadePeriferico parity, TControleFluxo flow);

// Writes a port's name and settings to an INI file (section "ComPort"); false when the file
// could not be written.
bool storePortSettings(const QSerialPort& port, const QString& fileName);
// Reads back what storePortSettings wrote; keys that are missing or unreadable leave the port's
// setting as it was.
void loadPortSettings(QSerialPort& port, const QString& fileName);

}  // namespace orvex
