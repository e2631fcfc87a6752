/*
 * Sets up the devices of a production line and turns what they deliver into one box string per
 * reading. VerificarPerifericos picks one of three set-ups from thread.vEsteira, and
 * LeituraEsteira later picks the matching reading routine from the same field, so it must not
 * change in between. Device signals hand their bytes to the window, while the reading routines
 * wait on the thread's TTrocaDados fields. A box string is product code (9), pre-label number
 * (10), six further characters, then the weight in grams and "g". Errors travel beside the
 * returned text in thread.vERRO; an empty text without an error means nothing was read.
 */
#include "station/CanalPerifericos.h"

#include "station/ConsultasPerifericos.h"

#include "common/Formats.h"
#include "common/Headless.h"
#include "database/DatabaseUtilities.h"
#include "peripherals/Rotinas.h"
#include "station/MensagensEstacao.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cmath>

namespace orvex {

namespace {

const QString kAplipack = QStringLiteral("Aplipack");
const QString kTorfresma = QStringLiteral("Torfresma");
const QString kTodas = QStringLiteral("TODAS");
// Box string returned together with ERROR_0019 when a reading has the wrong length, so the caller
// still gets a text in place of a box.
const QString kCaixaInvalida = QStringLiteral("00000000000000000000000000000g");
const QString kCaptionAdvertencia = QStringLiteral(".:: Advertência ::.");

// Largest chunk a socket may hold unread; a peer that floods the station is cut off there.
constexpr qint64 kBufferSocket = 2 * TCanalPerifericos::kMaiorMensagem;

void avisa(const QString& texto) {
    QMessageBox box(QMessageBox::Warning, kCaptionAdvertencia, texto, QMessageBox::Ok);
    execModal(box, texto, QMessageBox::Ok);
}

// Whole grams get no decimals, others get three: 20350 gives "20350", and 20350.5 gives
// "20350.500" with the station's separator in place of the point.
QString textoDoPeso(double gramas) {
    // The weight in grams as a number text with the station's decimal separator.
    return QString::number(gramas, 'f', std::floor(gramas) == gramas ? 0 : 3)
        .replace(u'.', formats::decimalSeparator());
}

}  // namespace

TCanalPerifericos::~TCanalPerifericos() {
    // The devices are children of the window; the channel ends before the window does, so they
    // go with it here (on the window's thread: the reading thread is freed there).
    for (QObject* d : std::initializer_list<QObject*>{
             ComPortLeitor, ComPortBalanca, DataPacketLeitor, DataPacketBalanca, ssClientBalanca,
             ssClientAutomatizacao, ssServerAutomatizacao})
        if (d) d->deleteLater();
    // A serial default scale sits both in this list and in ComPortBalanca. Calling deleteLater
    // twice on one object is harmless, as Qt deletes it once.
    for (const QPointer<QObject>& d : FListaDeBalanca)
        if (d) d->deleteLater();
}

// Pads but does not cut: "1001" with size 9 becomes "000001001", while a text already longer than
// the size comes back whole.
QString TCanalPerifericos::CompletaZerosEsquerda(const QString& texto, int tamanho) {
    return texto.size() >= tamanho ? texto : texto.rightJustified(tamanho, u'0');
}

QObject* TCanalPerifericos::balanca(int indice) const {
    return GetBalanca(indice);
}

// An index outside the list gives nullptr, so callers can pass a configured position without
// checking it first.
QObject* TCanalPerifericos::GetBalanca(int indice) const {
    if (indice < 0 || indice >= static_cast<int>(FListaDeBalanca.size())) return nullptr;
    return FListaDeBalanca[static_cast<std::size_t>(indice)];
}

// ---------------------------------------------------------------- set-up

void TCanalPerifericos::VerificarPerifericos(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    // Must come first: the "Aplipack" and "Torfresma" set-ups take their address or port from the
    // row this opens.
    abreLinha(thread);
    // The checks run left to right, so the field is read only when there is a row that has it; a
    // missing row or field leaves the flag false.
    vHabilitado_UE = janela.Q_Parametros.active() && !janela.Q_Parametros.eof() &&
                     janela.Q_Parametros.hasField(QStringLiteral("Habilitado_UE")) &&
                     janela.Q_Parametros.field(QStringLiteral("Habilitado_UE")).toInt() == 1;
    // The "TODAS" row is treated as an "Aplipack" line when the user has such lines. This has to
    // be settled before the choice below, which looks only at vEsteira.
    if (janela.linhaAtual(QStringLiteral("descricao")).toString() == kTodas &&
        janela.Q_ValidaTodasLinhasAplipack.active() &&
        !janela.Q_ValidaTodasLinhasAplipack.isEmpty())
        thread.vEsteira = kAplipack;

    if (thread.vEsteira == kAplipack)
        preparaAplipack(thread);
    else if (thread.vEsteira == kTorfresma)
        preparaTorfresma(thread);
    else
        preparaLeitorEBalanca(thread);
}

// Opens the line selected in the window. buscaLinha later reuses this same query for the line of
// the pre-label, so after a reading its row may be another line's.
void TCanalPerifericos::abreLinha(TThreadLeitura& thread) {
    Query& q = thread.consultas.Q_LinhaProducao;
    q.param(QStringLiteral("id_linha_producao")) = thread.janela().linhaSelecionada();
    q.open();
}

void TCanalPerifericos::avisaPortaNaoAberta(const QString& erro) {
    avisa(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + erro);
}

// Here the station is the client: it connects to the conveyor controller and receives one message
// per box.
void TCanalPerifericos::preparaAplipack(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    ssClientAutomatizacao = new QTcpSocket(&janela);
    ssClientAutomatizacao->setReadBufferSize(kBufferSocket);
    QTcpSocket* socket = ssClientAutomatizacao;
    // The window as context object ties the connection to its lifetime and runs the handler on its
    // thread.
    QObject::connect(socket, &QTcpSocket::readyRead, &janela,
                     [socket, &janela] { janela.ssClientAutomatizacaoRead(socket->readAll()); });
    // Socket errors are not the operator's business: the reading step notices missing data.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [](QAbstractSocket::SocketError) {});

    // The "TODAS" row takes the address of the user's first "Aplipack" line.
    const bool todas = janela.linhaAtual(QStringLiteral("descricao")).toString() == kTodas;
    // Both queries have the same two address fields, so the code below needs no further
    // distinction between "TODAS" and a single line.
    const Query& origem =
        todas ? janela.Q_ValidaTodasLinhasAplipack : thread.consultas.Q_LinhaProducao;
    // Guards fieldAt(0): without a row the host stays empty and the port is 0.
    const bool temLinha = origem.active() && !origem.isEmpty();
    const QString host =
        temLinha ? origem.fieldAt(0, QStringLiteral("host_automatizacao")).toString() : QString();
    const auto porta = static_cast<quint16>(
        temLinha ? origem.fieldAt(0, QStringLiteral("port_automatizacao")).toInt() : 0);
    // A failed connection warns the operator but does not end the set-up; the socket stays in
    // place and is still passed to VerificaConexaoSocket.
    try {
        connectSocket(*socket, host, porta);
    } catch (const std::exception& e) {
        avisaPortaNaoAberta(QString::fromUtf8(e.what()));
    }
    VerificaConexaoSocket(socket);
}

// The roles are reversed here: the station listens and the conveyor controller connects to it.
// Replies go back over the same connection through EnviaRespostaEsteira.
void TCanalPerifericos::preparaTorfresma(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    ssServerAutomatizacao = new QTcpServer(&janela);
    QTcpServer* servidor = ssServerAutomatizacao;
    QObject::connect(servidor, &QTcpServer::newConnection, &janela, [servidor, &janela] {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied
        // each time.
        while (QTcpSocket* cliente = servidor->nextPendingConnection()) {
            // EnviaRespostaEsteira finds the clients as children of the server, and they are
            // destroyed with it.
            cliente->setParent(servidor);
            cliente->setReadBufferSize(kBufferSocket);
            QObject::connect(cliente, &QTcpSocket::readyRead, &janela, [cliente, &janela] {
                janela.ssServerAutomatizacaoClientRead(cliente->readAll());
            });
            // Without this, closed connections would pile up as children of the server for as long
            // as it lives.
            QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
            QObject::connect(cliente, &QTcpSocket::errorOccurred, cliente,
                             [](QAbstractSocket::SocketError) {});
        }
    });
    const Query& linha = thread.consultas.Q_LinhaProducao;
    // Without a line row the port is 0, which lets the system choose any free port.
    const auto porta = static_cast<quint16>(
        linha.isEmpty() ? 0 : linha.fieldAt(0, QStringLiteral("port_automatizacao")).toInt());
    if (!servidor->listen(QHostAddress::Any, porta)) avisaPortaNaoAberta(servidor->errorString());
}

// Prepares a serial bar-code reader plus a scale that is either serial or on the network. Both
// scale devices are created before the parameters are known; SetarConfiguracaoBalanca then decides
// which one is opened.
void TCanalPerifericos::preparaLeitorEBalanca(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    ComPortLeitor = new QSerialPort(&janela);
    DataPacketLeitor = new PacketSplitter(&janela);
    QObject::connect(DataPacketLeitor, &PacketSplitter::packet, &janela,
                     &TF_ProducaoAutomatizada::DataPacketLeitorPacket);

    const int empresa = janela.linhaAtual(QStringLiteral("codigo_empresa")).toInt();
    const QString estacao = NomeEstacao();
    Query& qBalanca = thread.consultas.Q_Balanca;
    if (qBalanca.sql().isEmpty()) qBalanca.setSql(sql::Q_Balanca);
    qBalanca.param(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    qBalanca.param(QStringLiteral("NOME_ESTACAO")) = estacao;
    qBalanca.open();
    // Without a scale row there are no parameters to load, so the set-up stops after the warning.
    // The reader objects created above remain until the channel is destroyed.
    if (qBalanca.isEmpty()) {
        avisa(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw AbortoSilencioso();
    }

    ComPortBalanca = new QSerialPort(&janela);
    DataPacketBalanca = new PacketSplitter(&janela);
    DataPacketBalanca->setIncludeStrings(true);
    QObject::connect(DataPacketBalanca, &PacketSplitter::packet, &janela,
                     &TF_ProducaoAutomatizada::DataPacketBalancaPacket);
    ssClientBalanca = new QTcpSocket(&janela);
    ssClientBalanca->setReadBufferSize(kBufferSocket);
    QTcpSocket* socketBalanca = ssClientBalanca;
    QObject::connect(socketBalanca, &QTcpSocket::readyRead, &janela, [socketBalanca, &janela] {
        janela.ssClientBalancaRead(socketBalanca->readAll());
    });
    QObject::connect(socketBalanca, &QTcpSocket::errorOccurred, socketBalanca,
                     [](QAbstractSocket::SocketError) {});
    // Starts from a fresh scale object, so settings and weights of an earlier set-up do not carry
    // over.
    objBalanca = TBalanca();

    parametroPeriferico = CarregaParametrosPeriferico(
        empresa, estacao, qBalanca.fieldAt(0, QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).toInt());
    // Any value but zero means the terminal has no serial port; the exception leaves parametrizado
    // untouched and no port opened.
    if (parametroPeriferico.TerminalSemPortaSerial != 0) {
        avisa(
            QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw AbortoSilencioso();
    }
    parametrizado = true;
    // The list must exist before SetarConfiguracaoBalanca runs, because the default serial scale
    // is looked up in it.
    CriaListaBalanca(empresa, estacao);
    SetarConfiguracaoLeitor();
    // Only routine "G" copies the string layout into objBalanca; with another routine the object
    // keeps its defaults.
    if (parametroPeriferico.TipoRotinaBalanca == u"G") SetarConfiguracaoBalancaGenerica();
    thread.pesagemAtiva = false;
    SetarConfiguracaoBalanca(thread);
}

// Builds the list once per channel; later calls return at once, so devices already handed out keep
// their positions.
void TCanalPerifericos::CriaListaBalanca(int empresa, const QString& estacao) {
    if (listaCriada_) return;
    listaCriada_ = true;
    Query q;
    q.setSql(sql::Q_ListaBalanca);
    q.param(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    q.param(QStringLiteral("NOME_ESTACAO")) = estacao;
    // The devices belong to the window, as the original's list did.
    QObject* dono = ComPortLeitor ? ComPortLeitor->parent() : nullptr;
    for (q.open(); !q.eof(); q.next()) {
        parametroPeriferico = CarregaParametrosPeriferico(
            empresa, estacao, q.field(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).toInt());
        // "S" adds a serial port and "I" a network socket. A row with another value adds nothing,
        // so the following ones move up: "S", other, "I" end at positions 0 and 1.
        if (parametroPeriferico.balancaComunicacao == u"S")
            FListaDeBalanca.emplace_back(new QSerialPort(dono));
        else if (parametroPeriferico.balancaComunicacao == u"I")
            FListaDeBalanca.emplace_back(new QTcpSocket(dono));
    }
}

void TCanalPerifericos::SetarConfiguracaoLeitor() {
    AbreLeitor(ComPortLeitor, DataPacketLeitor, parametroPeriferico);
}

// Tells objBalanca where the stability character and the weight stand in the scale's string.
// Values are narrowed to 16 bits, so the parameters must stay within that range.
void TCanalPerifericos::SetarConfiguracaoBalancaGenerica() {
    const TParametrizacaoPeriferico& p = parametroPeriferico;
    objBalanca.setPosicaoCaracterEstabilizacao(static_cast<std::int16_t>(p.PosicoesInicioEstab));
    objBalanca.setCaracterPesoEstavel(p.CaracterEstab);
    objBalanca.setPosicaoInicioPeso(static_cast<std::int16_t>(p.PosicoesInicioPeso));
    objBalanca.setTamanhoPeso(static_cast<std::int16_t>(p.TamanhoString));
    objBalanca.setCasasDecimaisPeso(static_cast<std::int16_t>(p.NumeroDecimais));
    objBalanca.setUtilizaEstabilizacaoBalanca(
        static_cast<std::int16_t>(p.UtilizaEstabilizacaoBalanca));
    objBalanca.setQuantidadeVerificacoesPeso(
        static_cast<std::int16_t>(p.QuantidadeVerificacaoPeso));
    // Only the value 1 turns this protocol on; other values leave it off.
    objBalanca.setUtilizaProtocoloPrt1(p.protocoloBalancaPrix == 1);
    objBalanca.setTamanhoBuffer(static_cast<std::int16_t>(p.TamanhoBuffer));
    objBalanca.setCaracterInicioString(p.CaracterInicio);
}

// Opens the scale of the configured kind and closes the other one, so a single source feeds the
// weighing. A network scale that is already connected or connecting is left as it is.
void TCanalPerifericos::SetarConfiguracaoBalanca(TThreadLeitura& thread) {
    const Query& qBalanca = thread.consultas.Q_Balanca;
    if (parametroPeriferico.balancaComunicacao == u"S") {
        FechaDispositivo(ssClientBalanca);
        // The default scale is the list's device at its port's position; the channel keeps
        // reading it through ComPortBalanca.
        if (auto* porta = qobject_cast<QSerialPort*>(
                GetBalanca(qBalanca.fieldAt(0, QStringLiteral("INDICE")).toInt()))) {
            // The port created during set-up is replaced by the one from the list. If the position
            // holds no serial port, the first one stays in use.
            if (ComPortBalanca) ComPortBalanca->deleteLater();
            ComPortBalanca = porta;
        }
        // Has to follow the swap above, or the splitter would listen to the discarded port.
        DataPacketBalanca->setComPort(ComPortBalanca);
        // Code 0 means no delimiter and gives an empty text; code 2, for example, gives the
        // one-character STX string.
        const auto caracter = [](int codigo) {
            return codigo == 0 ? QString() : QString(QChar(codigo));
        };
        DataPacketBalanca->setStartString(caracter(parametroPeriferico.CaracterInicio));
        DataPacketBalanca->setStopString(caracter(parametroPeriferico.CaracterFim));
        // A port still open from an earlier set-up is closed first, so that AbreBalanca starts
        // from a closed one.
        if (ComPortBalanca->isOpen()) ComPortBalanca->close();
        AbreBalanca(ComPortBalanca, parametroPeriferico);
        // Stored before the next call, which receives these parameters.
        parametroPeriferico.id_parametro_balanca_item =
            qBalanca.fieldAt(0, QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"));
        DetectaPortaBalanca(parametroPeriferico, ComPortBalanca);
    } else if (parametroPeriferico.balancaComunicacao == u"I" &&
               ssClientBalanca->state() == QAbstractSocket::UnconnectedState) {
        FechaDispositivo(ComPortBalanca);
        AbreBalanca(ssClientBalanca, parametroPeriferico);
        VerificaConexaoSocket(ssClientBalanca);
    }
}

// Closes the devices but keeps the objects, which the destructor releases. Those the set-up did
// not create are passed on as null.
void TCanalPerifericos::FechaDispositivos(TThreadLeitura&) {
    for (QObject* d :
         std::initializer_list<QObject*>{ComPortLeitor, ComPortBalanca, ssClientBalanca,
                                         ssClientAutomatizacao, ssServerAutomatizacao})
        FechaDispositivo(d);
}

void TCanalPerifericos::EnviaRespostaEsteira(const QString& resposta) {
    QTcpServer* servidor = ssServerAutomatizacao;
    // Only the "Torfresma" set-up creates a server; for the other kinds the reply is dropped.
    if (!servidor) return;
    const QByteArray bytes = toWindows1252(resposta);
    // Sockets may be used only on their own thread, so the write is handed to the server's. The
    // bytes are captured by value because the call may run after this method has returned.
    QMetaObject::invokeMethod(servidor, [servidor, bytes] {
        for (QTcpSocket* cliente : servidor->findChildren<QTcpSocket*>())
            if (cliente->state() == QAbstractSocket::ConnectedState) {
                cliente->write(bytes);
                // The reply goes to the first connected client only; if none is connected, it is
                // dropped.
                return;
            }
    });
}

// ---------------------------------------------------------------- reading step

QString TCanalPerifericos::LeituraEsteira(TThreadLeitura& thread) {
    // The routines below take an empty vERRO as "no error so far", so a message from the previous
    // reading would block the lookups and the weighing.
    thread.vERRO.clear();
    if (thread.vEsteira == kAplipack) return leituraAplipack(thread);
    if (thread.vEsteira == kTorfresma) return leituraTorfresma(thread);
    return leituraSerial(thread);
}

// Finds a pre-label by whichever key the caller names. The condition must contain the placeholder
// given in parametro, whose value is bound rather than written into the SQL.
void TCanalPerifericos::buscaPreEtiqueta(TThreadLeitura& thread, const QString& condicao,
                                         const QString& parametro, const Value& valor,
                                         QString* numero) {
    Query& q = thread.consultas.Q_Aux;
    q.setSql(QStringLiteral("select pe.id_pre_etiqueta , pe.id_linha_producao , pe.amostra , "
                            "pe.data_coleta_amostra from orvex_pcp.pre_Etiqueta pe ") +
             condicao);
    q.param(parametro) = valor;
    q.open();
    if (q.isEmpty()) {
        // Nothing else is set on this path: vLinhaProducao and the caller's number keep their old
        // values, so callers must check vERRO first.
        thread.vERRO = mensagens::ERROR_0004;
        return;
    }
    // The line comes from the pre-label, not from the window's selection; buscaLinha reads it
    // next.
    thread.vLinhaProducao = q.field(QStringLiteral("id_linha_producao")).toInt();
    // Callers that already searched by the number pass nullptr.
    if (numero) *numero = q.field(QStringLiteral("id_pre_etiqueta")).toString();
}

void TCanalPerifericos::buscaLinha(TThreadLeitura& thread, bool defineLimite) {
    Query& q = thread.consultas.Q_LinhaProducao;
    q.param(QStringLiteral("id_linha_producao")) = thread.vLinhaProducao;
    q.open();
    if (q.isEmpty()) {
        thread.vERRO = mensagens::ERROR_0014;
        return;
    }
    // The weighing window matters only to the serial reading, which weighs the box itself; the
    // conveyor reading passes false and leaves vLimite alone.
    if (defineLimite) thread.vLimite = q.field(QStringLiteral("timeout_pesagem")).toInt();
    thread.vImprimiEtiquetaErro = q.field(QStringLiteral("imprime_etiqueta_erro")).toInt();
}

QString TCanalPerifericos::leituraSerial(TThreadLeitura& thread) {
    QString leitura;
    const bool chegou = thread.aguardaTroca([&leitura](TTrocaDados::Valores& v) {
        leitura = v[TTrocaDados::vRetornoComPortLeitor].trimmed();
        return !leitura.isEmpty();
    });
    if (!chegou || thread.Terminated()) return {};

    // The bar code is a box string without its weight: 9 + 10 + 6 = 25 characters, as in
    // "0000010011000000031R1 05%". With another length the fixed positions below would not hold.
    if (leitura.size() != 25) {
        thread.vERRO = mensagens::ERROR_0019 + QStringLiteral(": ") + leitura.left(kMaiorMensagem);
        return kCaixaInvalida;
    }
    QString caixa = leitura;
    // Skips the nine-digit product code; in the example above this gives "1000000031".
    const QString numero = leitura.mid(9, 10);
    if (numero.trimmed().isEmpty() || numero == u"0000000000") {
        thread.vERRO = mensagens::ERROR_0001;
    } else {
        bool ok = false;
        // A double holds a ten-digit number exactly. Text that is not a number is searched as 0.
        const double id = numero.toDouble(&ok);
        buscaPreEtiqueta(thread, QStringLiteral("where pe.id_pre_etiqueta = :id_pre_etiqueta"),
                         QStringLiteral("id_pre_etiqueta"), ok ? id : 0.0, nullptr);
        if (thread.vERRO.isEmpty()) buscaLinha(thread, true);
    }
    // The scale is read only for a pre-label and line that were found, so a bad code does not cost
    // the operator a weighing window.
    if (thread.vERRO.isEmpty()) {
        // The weight comes back as text in kg; 20.350 kg is appended as "20350g", which completes
        // the box string.
        const QString peso = pesa(thread);
        if (peso.isEmpty())
            thread.vERRO = mensagens::ERROR_0002;
        else
            caixa += textoDoPeso(formats::parseFloat(peso, nullptr) * 1000.0) + u'g';
    }
    // Drops bytes that arrived during this reading, also after a lookup or weighing error, so they
    // are not taken for the next box.
    limpaBuffersPortas();
    // The box is returned even when vERRO is set, in that case without its weight.
    return caixa;
}

// Collects scale strings until the weighing window of vLimite milliseconds closes and returns the
// last weight. It does not stop at the first one, so a later string replaces an earlier one. An
// empty result makes leituraSerial report ERROR_0002.
QString TCanalPerifericos::pesa(TThreadLeitura& thread) {
    thread.pesagemAtiva = true;
    thread.Sincronizar();
    // Taken after Sincronizar returns, so the time that call needs does not shorten the window.
    const auto fim = TTrocaDados::Relogio::now() + std::chrono::milliseconds(thread.vLimite);
    const bool rede = parametroPeriferico.balancaComunicacao == u"I";
    QString peso;
    while (!thread.Terminated() && TTrocaDados::Relogio::now() < fim) {
        // Each string the scale delivers is taken once; the wait ends on the next one, on a stop
        // request, or when the weighing window closes.
        QString recebido;
        const TTrocaDados::Campo campo =
            rede ? TTrocaDados::vRetornossClientBalanca : TTrocaDados::vRetornoComPortBalanca;
        if (!thread.aguardaTroca(
                [&](TTrocaDados::Valores& v) {
                    recebido = v[campo];
                    // Without clearing, the next wait would end at once on the same string and the
                    // loop would spin on it.
                    v[campo].clear();
                    return !recebido.isEmpty();
                },
                fim))
            break;
        QString stringBalanca;
        if (rede) {
            // Network data is turned into a reading by objBalanca, which gets the arrival time
            // first; serial data only needs trimming.
            objBalanca.setUltimaLeituraBalanca(QDateTime::currentDateTime());
            stringBalanca = objBalanca.geraStringLeitura(recebido);
        } else {
            stringBalanca = recebido.trimmed();
        }
        // A string that fails in LeituraGenerica gives an empty text and so also replaces an
        // earlier weight.
        if (!stringBalanca.isEmpty()) peso = LeituraGenerica(stringBalanca);
    }
    thread.pesagemAtiva = false;
    return peso;
}

QString TCanalPerifericos::LeituraGenerica(const QString& stringBalanca) {
    // Reset first, so that a failed string does not leave the previous weight behind.
    Peso_Gravar = 0;
    try {
        // This pause blocks the reading thread and counts against the weighing window of pesa.
        if (parametroPeriferico.TempoEspera > 0)
            QThread::msleep(static_cast<unsigned long>(parametroPeriferico.TempoEspera));
        objBalanca.processarString(stringBalanca);
        Peso_Gravar = objBalanca.Peso();
        // Three decimals keep whole grams: 20.35 kg becomes "20.350", with the station's separator
        // in place of the point.
        return QString::number(Peso_Gravar, 'f', 3).replace(u'.', formats::decimalSeparator());
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") +
                              QString::fromUtf8(e.what());
        // Dialogs must run on the application's thread, while this method runs in the reading
        // step; the text is copied because the dialog may open later.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [texto] {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), texto, QMessageBox::Ok);
            execModal(box, texto, QMessageBox::Ok);
        });
        return {};
    }
}

void TCanalPerifericos::limpaBuffersPortas() {
    for (QSerialPort* porta : {ComPortLeitor.data(), ComPortBalanca.data()}) {
        if (!porta) continue;
        // The port is cleared on the thread it lives on. If it is destroyed before a queued call
        // runs, Qt drops the call.
        QMetaObject::invokeMethod(porta, [porta] {
            if (porta->isOpen()) porta->clear(QSerialPort::AllDirections);
        });
    }
}

// Waits for the next conveyor message in the given field. An empty result means that the wait
// ended without one.
QString TCanalPerifericos::aguardaMensagem(TThreadLeitura& thread, TTrocaDados::Campo campo) {
    QString mensagem;
    const bool chegou = thread.aguardaTroca([&](TTrocaDados::Valores& v) {
        const QString& recebida = v[campo];
        // The field is not emptied after reading, so a message counts as new only if it differs
        // from the last one taken, which vControleValor holds.
        if (recebida.isEmpty() || recebida == v[TTrocaDados::vControleValor]) return false;
        mensagem = recebida;
        v[TTrocaDados::vControleValor] = recebida;
        return true;
    });
    return chegou ? mensagem : QString();
}

QString TCanalPerifericos::leituraAplipack(TThreadLeitura& thread) {
    const QString mensagem = aguardaMensagem(thread, TTrocaDados::vRetornossClientAutomatizacao);
    if (mensagem.isEmpty()) return {};
    if (mensagem.size() > kMaiorMensagem) {
        thread.vERRO = mensagens::ERROR_0019 + QStringLiteral(": ") + mensagem.left(64);
        return kCaixaInvalida;
    }
    // The controller reports an unreadable pre-label with this text; the message goes back as
    // received, with the error beside it.
    if (mensagem.contains(QLatin1String("NO LEIDO"))) {
        thread.vERRO = mensagens::ERROR_0023;
        return mensagem;
    }
    if (thread.Terminated()) return {};

    // Positions count from 0. In "01P000021;001001 05;20.35" the code is "P000021", the product
    // "001001", the copied part " 05" and the weight "20.35".
    const QString codigo = mensagem.mid(2, 7);
    QString campoPeso = mensagem.mid(20, 5);
    campoPeso.replace(u'.', u',');
    bool ok = false;
    const double kg = formats::parseFloat(campoPeso, &ok);
    // A malformed weight is thrown, not put in vERRO, so it leaves the reading step as an
    // exception.
    if (!ok) throw std::runtime_error(("'" + campoPeso + "' não é um peso válido").toStdString());
    const double gramas = kg * 1000.0;
    const QString produto = mensagem.mid(10, 6);
    const QString copiados = mensagem.mid(16, 3);

    QString numero;
    if (codigo.trimmed().isEmpty() || codigo == u"000000") {
        thread.vERRO = mensagens::ERROR_0001;
    } else {
        // The message carries the alphanumeric code, but the box string needs the numeric
        // pre-label number, which the lookup returns in numero.
        buscaPreEtiqueta(thread, QStringLiteral("where pe.id_alfa = :vIdAlfanumerico"),
                         QStringLiteral("vIdAlfanumerico"),
                         codigo.isEmpty() ? QStringLiteral("0") : codigo, &numero);
        if (thread.vERRO.isEmpty()) buscaLinha(thread, false);
    }
    // On an error the caller gets the controller's own message, not a box string.
    if (!thread.vERRO.isEmpty()) return mensagem;
    bool produtoOk = false;
    // Going through a number removes the leading zeros before padding to nine: "001001" becomes
    // 1001 and then "000001001". A code that is not a number is padded as it stands.
    const qlonglong codigoProduto = produto.toLongLong(&produtoOk);
    return CompletaZerosEsquerda(produtoOk ? QString::number(codigoProduto) : produto, 9) +
           CompletaZerosEsquerda(numero, 10) + QStringLiteral("R1") + copiados + u'%' +
           textoDoPeso(gramas) + u'g';
}

// This controller already sends complete box strings, so the message is passed on unchanged and no
// pre-label or line is looked up here. An empty message passes the length test and is returned as
// nothing read.
QString TCanalPerifericos::leituraTorfresma(TThreadLeitura& thread) {
    const QString mensagem = aguardaMensagem(thread, TTrocaDados::vRetornossServerAutomatizacao);
    if (mensagem.size() > kMaiorMensagem) {
        thread.vERRO = mensagens::ERROR_0019 + QStringLiteral(": ") + mensagem.left(64);
        return kCaixaInvalida;
    }
    return mensagem;
}

}  // namespace orvex
