/*
 * Opens, probes, reuses and closes the serial ports and sockets of a station's scale and reader.
 * Line settings come from the parameter record, or from the INI file in the working folder when
 * the record was not parameterised, and closing an open port writes that file again. For a serial
 * port the open routines close the device, configure it, check that it exists, and only then open
 * it with empty buffers. Sockets merely start connecting; a later call waits for the result. Close
 * and clear requests share one helper that moves them to the device's own thread.
 */
#include "peripherals/Rotinas.h"

#include "common/Headless.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {

namespace {

const QString portSettingsFile = QStringLiteral("PORT.INI");
constexpr int firstProbedCom = 1, lastProbedCom = 20;

void mostraAdvertencia(const QString& texto) {
    mostraAviso(QMessageBox::Warning, QStringLiteral(".:: Advertência ::."), texto);
}

void avisaDispositivoDesconhecido() {
    mostraAdvertencia(
        QStringLiteral("Dispositivo desconhecido.\n"
                       "Entre em contato com o suporte técnico!"));
}

// An open file descriptor, closed when it goes.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Clearing works only on an open port, so it follows the open; it throws away bytes that arrived
// before the caller was ready to read.
bool abrePortaLimpa(QSerialPort& port) {
    if (!port.open(QIODevice::ReadWrite)) return false;
    port.clear(QSerialPort::AllDirections);
    return true;
}

// Gives a reader's port the device and line settings of the record, or those of "PORT.INI" for a
// record that was not parameterised (the record then names the device the file gave).
void configuraLeitor(QSerialPort& port, TParametrizacaoPeriferico& rec) {
    if (!rec.Parametrizado) {
        loadPortSettings(port, DiretorioTrabalho() + portSettingsFile);
        rec.PortaComunicacaoLeitor = port.portName();
        return;
    }
    port.setPortName(serialDevicePath(rec.PortaComunicacaoLeitor));
    applySerialSettings(port, SerialDevice::Reader, rec.BitsSegundosLeitor, rec.BitsDadosLeitor,
                        rec.BitsParadaLeitor, rec.ParidadeLeitor, rec.ControleFluxoLeitor);
}

// On an open port each setter acts on the device at once, so this can also change a live line
// without reopening it. The port name is not copied.
void copiaConfiguracaoLinha(const QSerialPort& de, QSerialPort& para) {
    para.setBaudRate(de.baudRate());
    para.setDataBits(de.dataBits());
    para.setParity(de.parity());
    para.setStopBits(de.stopBits());
    para.setFlowControl(de.flowControl());
}

bool abreBalancaSerial(QSerialPort& port, const TParametrizacaoPeriferico& rec,
                       const QString& pasta) {
    if (rec.Parametrizado) {
        port.setPortName(serialDevicePath(rec.PortaComunicacao));
        applySerialSettings(port, SerialDevice::Scale, rec.BitsSegundos, rec.BitsDados,
                            rec.BitsParada, rec.Paridade, rec.ControleFluxo);
    } else {
        loadPortSettings(port, pasta + portSettingsFile);
    }
    if (rec.PortaComunicacao.isEmpty()) return false;
    if (!PortaSerialExiste(rec.PortaComunicacao)) {
        mostraAdvertencia(textoPortaIndisponivel(rec.PortaComunicacao));
        return false;
    }
    return abrePortaLimpa(port);
}

void abreBalancaRede(QAbstractSocket& socket, const TParametrizacaoPeriferico& rec) {
    // A socket that is still connecting or connected refuses connectToHost, so it is first brought
    // back to the unconnected state.
    socket.abort();
    QThread::msleep(250);
    connectSocket(socket, rec.balancaIP, rec.balancaIpPorta);
    // connectToHost returns before the connection is made, so an unconnected socket here means the
    // attempt failed at once. Any other state is left for VerificaConexaoSocket to judge.
    if (socket.state() != QAbstractSocket::UnconnectedState) return;
    // One pass over the text: an address or message holding "%1" stays as it is.
    mostraAdvertencia(
        QStringLiteral("Não foi possível abrir a porta de comunicação \"%1:%2\n%3")
            .arg(rec.balancaIP, QString::number(rec.balancaIpPorta), socket.errorString()));
}

void fechaSocket(QAbstractSocket& socket) {
    if (socket.state() == QAbstractSocket::UnconnectedState) return;
    // abort throws away unsent data, so flush first hands the system what it will take without
    // blocking.
    socket.flush();
    socket.abort();
}

void fechaAgora(QObject* dispositivo) {
    if (auto* port = qobject_cast<QSerialPort*>(dispositivo)) {
        if (!port->isOpen()) return;
        // The settings are stored and the buffers cleared while the port is still open; clear
        // fails on a closed one.
        GravaConfiguracaoPorta(port, QString(), portSettingsFile);
        port->clear(QSerialPort::AllDirections);
        port->close();
    } else if (auto* socket = qobject_cast<QAbstractSocket*>(dispositivo)) {
        fechaSocket(*socket);
    } else if (auto* server = qobject_cast<QTcpServer*>(dispositivo)) {
        if (!server->isListening()) return;
        server->close();
        // Accepted connections are the server's children; closing the server ends them too.
        for (QTcpSocket* client : server->findChildren<QTcpSocket*>()) fechaSocket(*client);
    }
}

void limpaBuffersAgora(QObject* dispositivo) {
    auto* port = qobject_cast<QSerialPort*>(dispositivo);
    if (port && port->isOpen()) port->clear(QSerialPort::AllDirections);
}

// Devices belong to the thread that created them (the user-interface thread): work asked for
// from another thread is queued there, and dropped if the device is destroyed first.
void naThreadDoDispositivo(QObject* dispositivo, void (*trabalho)(QObject*)) {
    if (!dispositivo) return;
    // On the device's own thread the work is finished before this returns. AbreBalanca and
    // AbreLeitor need that: a queued close would run after their open and shut the device again.
    if (dispositivo->thread() == QThread::currentThread()) return trabalho(dispositivo);
    QMetaObject::invokeMethod(
        dispositivo, [dispositivo, trabalho] { trabalho(dispositivo); }, Qt::QueuedConnection);
}

constexpr const char* targetHostProperty = "orvexTargetHost";
constexpr const char* targetPortProperty = "orvexTargetPort";

// "host:port" of the socket's connection attempt.
QString enderecoDoSocket(const QAbstractSocket& socket) {
    const QVariant host = socket.property(targetHostProperty);
    if (host.isValid())
        return host.toString() + u':' + socket.property(targetPortProperty).toString();
    return socket.peerName() + u':' + QString::number(socket.peerPort());
}

// Waits until the socket is connected, fails, or the time is up, with events running.
void esperaConexao(QAbstractSocket& socket, int milissegundos) {
    if (socket.state() == QAbstractSocket::ConnectedState) return;
    QEventLoop loop;
    QTimer::singleShot(milissegundos, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

QString textoPortaIndisponivel(const QString& nomePorta) {
    return QStringLiteral(
               "Porta de Comunicação parametrizada \"%1\" não existe ou está "
               "indisponível.")
        .arg(nomePorta);
}

bool AbreBalanca(QObject* dispositivo, TParametrizacaoPeriferico rec) {
    const QString pasta = DiretorioTrabalho();
    // Closing an open serial port writes "PORT.INI", so this comes before the settings are loaded:
    // a record that was not parameterised then reads back what the port was using.
    FechaDispositivo(dispositivo);
    if (auto* port = qobject_cast<QSerialPort*>(dispositivo))
        return abreBalancaSerial(*port, rec, pasta);
    if (auto* socket = qobject_cast<QAbstractSocket*>(dispositivo)) {
        abreBalancaRede(*socket, rec);
        return false;
    }
    avisaDispositivoDesconhecido();
    return false;
}

bool AbreLeitor(QObject* porta, PacketSplitter* pacote, TParametrizacaoPeriferico rec) {
    FechaDispositivo(porta);
    auto* port = qobject_cast<QSerialPort*>(porta);
    if (!port) {
        avisaDispositivoDesconhecido();
        return false;
    }
    // Must run before the existence check: for a record that was not parameterised it puts the
    // file's device name into `rec`, a local copy, and that name is then tested and shown.
    configuraLeitor(*port, rec);
    if (!PortaSerialExiste(rec.PortaComunicacaoLeitor)) {
        mostraAdvertencia(textoPortaIndisponivel(rec.PortaComunicacaoLeitor));
        return false;
    }
    // The splitter is attached before the port opens, so it is in place when the first bytes
    // arrive.
    if (pacote) {
        pacote->setComPort(port);
        pacote->setStartString(rec.StringInicioLeitor);
        pacote->setStopString(rec.StringFimLeitor);
    }
    return abrePortaLimpa(*port);
}

bool AproveitaLeitor(QSerialPort& porta, PacketSplitter& pacote, TParametrizacaoPeriferico rec) {
    if (!porta.isOpen() || pacote.comPort() != &porta ||
        pacote.startString() != rec.StringInicioLeitor ||
        pacote.stopString() != rec.StringFimLeitor)
        return false;
    // The port as AbreLeitor would set it up; what "PORT.INI" leaves out stays as it is.
    QSerialPort pedida;
    pedida.setPortName(porta.portName());
    copiaConfiguracaoLinha(porta, pedida);
    configuraLeitor(pedida, rec);
    // Up to here only the scratch port has changed, so a refusal leaves the running port
    // untouched.
    if (pedida.portName() != porta.portName()) return false;
    copiaConfiguracaoLinha(pedida, porta);
    return true;
}

void FechaDispositivo(QObject* dispositivo) {
    naThreadDoDispositivo(dispositivo, fechaAgora);
}

void LimpaBuffersDispositivo(QObject* dispositivo) {
    naThreadDoDispositivo(dispositivo, limpaBuffersAgora);
}

void GravaConfiguracaoPorta(QObject* porta, const QString& pasta, const QString& arquivo) {
    const auto* port = qobject_cast<QSerialPort*>(porta);
    if (!port) return;
    const QString folder = trimControl(pasta).isEmpty() ? DiretorioTrabalho() : pasta;
    storePortSettings(*port, QDir(folder).filePath(arquivo));
}

bool PortaSerialExiste(const QString& nome) {
    const QByteArray path = QFile::encodeName(serialDevicePath(nome));
    if (path.isEmpty()) return false;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the device
    // from becoming the controlling terminal. The handle closes it on return, before the caller's
    // real open.
    const FileHandle handle(::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // A regular file would open too, so the type is checked as well, on the descriptor rather than
    // the path, so that both steps look at the same object.
    return handle.fd() >= 0 && ::fstat(handle.fd(), &info) == 0 && S_ISCHR(info.st_mode);
}

void connectSocket(QAbstractSocket& socket, const QString& host, quint16 port) {
    socket.setProperty(targetHostProperty, host);
    socket.setProperty(targetPortProperty, port);
    socket.connectToHost(host, port);
}

bool VerificaConexaoSocket(QAbstractSocket* socket) {
    if (!socket) return false;
    // The wait runs an event loop, so other handlers may run before it returns. The socket must
    // outlive them, as it is used again below.
    esperaConexao(*socket, 600);
    if (socket->state() == QAbstractSocket::ConnectedState) return true;
    mostraAdvertencia(textoPortaIndisponivel(enderecoDoSocket(*socket)));
    return false;
}

void GravaPortaSerialBalanca(const TParametrizacaoPeriferico& rec, const QString& porta) {
    if (trimControl(porta).isEmpty()) return;
    Query query;
    query.setSql(
        QStringLiteral("begin orvex_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                       ":p_id_parametro_balanca_item, :p_porta); end;"));
    query.param(QStringLiteral("p_id_parametro_balanca_item")) =
        rec.id_parametro_balanca_item.toDouble();
    query.param(QStringLiteral("p_porta")) = porta;
    query.execSql();
}

void TestaPortaSerial(QSerialPort* porta, const QString& nome, QString& dados) {
    dados.clear();
    if (!porta) return;
    // The probe reads the port itself: an attached packet splitter must not take the data.
    const QSignalBlocker quiet(porta);
    // Line settings made earlier stay with the port object, so each name is probed with the speed
    // and framing the caller set.
    porta->close();
    porta->setPortName(serialDevicePath(nome));
    if (!porta->open(QIODevice::ReadWrite)) return;
    // With nothing to read, a turn waits at most 4 ms, so a silent port costs about 31 x 4 = 124
    // ms. The first chunk ends the probe and may be only part of a weight string.
    for (int tentativa = 0; tentativa < 31; ++tentativa) {
        if (porta->bytesAvailable() == 0) porta->waitForReadyRead(4);
        const QByteArray lido = porta->read(1024);
        if (!lido.isEmpty()) {
            dados = fromWindows1252(lido);
            return;
        }
    }
}

void DetectaPortaBalanca(const TParametrizacaoPeriferico& rec, QSerialPort* porta) {
    if (rec.detectar_porta_serial != 1 || !porta) return;
    QString dados;
    TestaPortaSerial(porta, porta->portName(), dados);
    if (!dados.isEmpty()) return;
    // Both ends count, so twenty names are tried: about 20 x 124 ms = 2.5 s on the calling thread
    // if all open but stay silent. With COM3 in the record and data on COM4, COM4 is stored and
    // the port stays open on it.
    for (int n = firstProbedCom; n <= lastProbedCom; ++n) {
        const QString nome = QStringLiteral("COM%1").arg(n);
        TestaPortaSerial(porta, nome, dados);
        if (dados.isEmpty()) continue;
        if (nome != rec.PortaComunicacao) GravaPortaSerialBalanca(rec, nome);
        return;
    }
    mostraAdvertencia(QStringLiteral(
        "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na "
        "Estação de Trabalho!!"));
}

QString DiretorioTrabalho() {
    const QString temporaria = DiretorioTemporario();
    // Callers append the file name directly, hence the final slash. No separator is added after
    // the temporary folder either, so that path has to end with its own.
    const QString pasta = temporaria.isEmpty() ? QStringLiteral("/tmp/ORVEX/")
                                               : temporaria + QStringLiteral("QUARVINA/");
    QDir().mkpath(pasta);
    return pasta;
}

}  // namespace orvex
