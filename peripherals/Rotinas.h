#pragma once
// Device routines of a work station: open, test, auto-detect and close the serial ports and
// sockets of its peripherals, with the peripheral parameters, the packet splitter and the small
// text and folder routines they use.
//
// A device is a QSerialPort, a QTcpSocket or a QTcpServer, passed as a QObject and told apart at
// run time. The routines run on the thread that owns the device (the user-interface thread) and
// show their warnings as modal boxes there; FechaDispositivo alone may be called from any thread.

#include "peripherals/PacketSplitter.h"
#include "peripherals/ParametrizacaoPeriferico.h"
#include "peripherals/SerialPorts.h"
#include "peripherals/TextRoutines.h"

#include <QString>

class QAbstractSocket;
class QObject;
class QSerialPort;

namespace orvex {

// Opens the scale: a serial port with the record's scale settings (or, for a record that was
// not parameterised, the settings of "PORT.INI"), or a TCP client to the record's address. True
// only when a serial port was opened; a socket is checked afterwards with VerificaConexaoSocket.
bool AbreBalanca(QObject* dispositivo, TParametrizacaoPeriferico rec);

// Opens the bar-code reader's serial port with the record's reader settings (or "PORT.INI") and
// attaches the packet splitter with the reader's start and stop strings. True when it opened.
bool AbreLeitor(QObject* porta, PacketSplitter* pacote, TParametrizacaoPeriferico rec);

// Takes over for a new run the reader's port that the run before left open: when it is the
// device the record names (as AbreLeitor would open it) and its packet splitter frames as the
// record says, the port gets the record's line settings while it stays open, so that what it
// holds and the splitter's partial packet are kept; true then. Otherwise nothing changes.
bool AproveitaLeitor(QSerialPort& porta, PacketSplitter& pacote, TParametrizacaoPeriferico rec);

// Closes a device when it is open: a serial port first stores its settings in "PORT.INI" of the
// working folder. Null, closed and unknown devices are left alone. Called from a thread other
// than the device's, the close is queued to the device's thread (and dropped if the device is
// destroyed first).
void FechaDispositivo(QObject* dispositivo);

// Empties the input and output buffers of a serial port that is open (anything else is left
// alone). Like FechaDispositivo, it may be called from any thread.
void LimpaBuffersDispositivo(QObject* dispositivo);

// Stores a serial port's settings in folder + file name; a blank folder is the working folder.
void GravaConfiguracaoPorta(QObject* porta, const QString& pasta, const QString& arquivo);

// True when the name (a COMn name or a device path) opens as a character device.
bool PortaSerialExiste(const QString& nome);

// Starts connecting a socket and remembers the address, so that VerificaConexaoSocket can name
// it when the connection fails (a failed socket forgets its peer's port).
void connectSocket(QAbstractSocket& socket, const QString& host, quint16 port);

// Gives a connecting socket up to 600 ms with events running; true when it is connected,
// otherwise the port warning naming host:port.
bool VerificaConexaoSocket(QAbstractSocket* socket);

// Records the scale item's serial port in the database (blank names are ignored).
void GravaPortaSerialBalanca(const TParametrizacaoPeriferico& rec, const QString& porta);

// Reopens the port under the name and waits up to 31 x 4 ms for data; `dados` is what arrived
// (empty when nothing came or the port did not open). The port is left open under the name.
void TestaPortaSerial(QSerialPort* porta, const QString& nome, QString& dados);

// When the record asks for it, looks for the scale on its port and then on COM1 to COM20, and
// records a port found elsewhere than the configured one.
void DetectaPortaBalanca(const TParametrizacaoPeriferico& rec, QSerialPort* porta);

// The folder of "PORT.INI", created when missing; ends with a separator.
QString DiretorioTrabalho();

// Text of the warning boxes of the device routines.
QString textoPortaIndisponivel(const QString& nomePorta);

}  // namespace orvex
