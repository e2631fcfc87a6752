#include "channels/CanalPerifericos.h"

#include "channels/ConsultasPerifericos.h"

#include "channels/CamposAplipack.h"
#include "channels/EnquadradorMensagens.h"
#include "common/Formats.h"
#include "common/Headless.h"
#include "common/TextRules.h"
#include "database/DatabaseUtilities.h"
#include "peripherals/Rotinas.h"
#include "registration/MensagensEstacao.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <utility>

namespace orvex {

namespace {

const QString kAplipack = QStringLiteral("Aplipack");
const QString kTodas = QStringLiteral("TODAS");
const QString kCaixaInvalida = QStringLiteral("00000000000000000000000000000g");
const QString kCaptionAdvertencia = QStringLiteral(".:: Advertência ::.");

// Largest chunk a socket may hold unread; the framer cuts a flood into bounded messages.
constexpr qint64 kBufferSocket = 2 * TEnquadradorMensagens::kMaiorMensagem;

void avisa(const QString& texto) {
    mostraAviso(QMessageBox::Warning, kCaptionAdvertencia, texto);
}

// The weight in grams as the box data string carries it: the number's text (whole grams without
// decimals, a fraction with the station's decimal separator).
QString textoDoPeso(double quilos) {
    return formats::numberText(quilos * 1000.0) + u'g';
}

// Whether the scale is set up to tell a stable weight from a moving one: by its stability
// character, by repeated equal readings, or by the PRT1 protocol.
bool julgaEstabilidade(const TBalanca& b) {
    return b.UtilizaEstabilizacaoBalanca() == 1 ||
           (b.UtilizaEstabilizacaoBalanca() == 0 && b.QuantidadeVerificacoesPeso() > 0) ||
           b.UtilizaProtocoloPrt1();
}

// The row 'TODAS' stands for every line of the user.
bool linhaTodas(TContextoCanal& ctx) {
    return ctx.linha().linha[QStringLiteral("descricao")].toString() == kTodas;
}

}  // namespace

TCanalPerifericos::~TCanalPerifericos() {
    // The devices are children of the device thread's owner, which outlives the channel: they go
    // with the channel, deleted on their own thread.
    for (QObject* d : std::initializer_list<QObject*>{leitorProprio(), DataPacketBalanca,
                                                      ComPortBalanca, ssClientBalanca,
                                                      ssClientAutomatizacao, ssServerAutomatizacao})
        if (d) d->deleteLater();
    if (!leitorEntregue_ && DataPacketLeitor) DataPacketLeitor->deleteLater();
    for (const QPointer<QObject>& d : FListaDeBalanca)
        if (d) d->deleteLater();
}

QSerialPort* TCanalPerifericos::leitorProprio() const {
    return leitorEntregue_ ? nullptr : ComPortLeitor.data();
}

QString TCanalPerifericos::CompletaZerosEsquerda(const QString& texto, int tamanho) {
    return texto.size() >= tamanho ? texto : texto.rightJustified(tamanho, u'0');
}

QObject* TCanalPerifericos::balanca(int indice) const {
    return GetBalanca(indice);
}

QObject* TCanalPerifericos::GetBalanca(int indice) const {
    if (indice < 0 || indice >= static_cast<int>(FListaDeBalanca.size())) return nullptr;
    return FListaDeBalanca[static_cast<std::size_t>(indice)];
}

// ---------------------------------------------------------------- set-up

void TCanalPerifericos::abre(TContextoCanal& ctx) {
    VerificarPerifericos(ctx);
}

void TCanalPerifericos::VerificarPerifericos(TContextoCanal& ctx) {
    abreLinha(ctx);
    vHabilitado_UE = ctx.linha().habilitadoUE;
    if (linhaTodas(ctx) && ctx.linha().primeiraLinhaAplipack.existe())
        ctx.estado().vEsteira = kAplipack;

    if (ctx.estado().esteira() == TipoEsteira::Aplipack)
        preparaAplipack(ctx);
    else if (ctx.estado().esteira() == TipoEsteira::Torfresma)
        preparaTorfresma(ctx);
    else
        preparaLeitorEBalanca(ctx);
}

void TCanalPerifericos::abreLinha(TContextoCanal& ctx) {
    Query& q = ctx.consultas().Q_LinhaProducao;
    q.param(QStringLiteral("id_linha_producao")) = ctx.linha().idLinha;
    q.open();
}

void TCanalPerifericos::avisaPortaNaoAberta(const QString& erro) {
    avisa(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + erro);
}

void TCanalPerifericos::preparaAplipack(TContextoCanal& ctx) {
    // The "TODAS" row takes the address of the user's first "Aplipack" line.
    const TRegistro origem = linhaTodas(ctx)
                                 ? ctx.linha().primeiraLinhaAplipack
                                 : TRegistro::linhaAtual(ctx.consultas().Q_LinhaProducao);
    hostCliente_ = origem[QStringLiteral("host_automatizacao")].toString();
    portaCliente_ = static_cast<quint16>(origem[QStringLiteral("port_automatizacao")].toInt());

    TConexoesMantidas& mantidas = *ctx.linha().conexoesMantidas;
    if (mantidas.cliente && mantidas.hostCliente == hostCliente_ &&
        mantidas.portaCliente == portaCliente_ &&
        mantidas.cliente->state() != QAbstractSocket::UnconnectedState) {
        // The run before was connected to the same server: its connection goes on.
        ssClientAutomatizacao = mantidas.cliente;
        mantidas.cliente = nullptr;
    } else {
        ssClientAutomatizacao = criaClienteAplipack(ctx);
        try {
            connectSocket(*ssClientAutomatizacao, hostCliente_, portaCliente_);
        } catch (const std::exception& e) {
            avisaPortaNaoAberta(QString::fromUtf8(e.what()));
        }
    }
    VerificaConexaoSocket(ssClientAutomatizacao);
}

QTcpSocket* TCanalPerifericos::criaClienteAplipack(TContextoCanal& ctx) {
    auto* socket = new QTcpSocket(ctx.linha().donoDispositivos);
    socket->setReadBufferSize(kBufferSocket);
    TTrocaDados* troca = &ctx.troca();
    LeMensagensDoSocket(socket, TEnquadradorMensagens::Formato::Aplipack,
                        [troca](const QByteArray& m) { troca->recebeAplipack(m); });
    // Socket errors are not the operator's business: the reading step notices missing data.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [](QAbstractSocket::SocketError) {});
    return socket;
}

void TCanalPerifericos::preparaTorfresma(TContextoCanal& ctx) {
    const Query& linha = ctx.consultas().Q_LinhaProducao;
    portaServidor_ = static_cast<quint16>(
        linha.isEmpty() ? 0 : linha.fieldAt(0, QStringLiteral("port_automatizacao")).toInt());

    TConexoesMantidas& mantidas = *ctx.linha().conexoesMantidas;
    if (mantidas.servidor && mantidas.portaServidor == portaServidor_ &&
        mantidas.servidor->isListening()) {
        // The run before listened on the same port: the server and the conveyors' connections
        // go on, and so do their messages and replies.
        ssServerAutomatizacao = mantidas.servidor;
        mantidas.servidor = nullptr;
        return;
    }
    ssServerAutomatizacao = criaServidorTorfresma(ctx);
    if (!ssServerAutomatizacao->listen(acessoEsteira().enderecoDeEscuta(), portaServidor_))
        avisaPortaNaoAberta(ssServerAutomatizacao->errorString());
}

QTcpServer* TCanalPerifericos::criaServidorTorfresma(TContextoCanal& ctx) {
    QObject* dono = ctx.linha().donoDispositivos;
    auto* servidor = new QTcpServer(dono);
    TTrocaDados* troca = &ctx.troca();
    const auto aviso = std::make_shared<TAvisoConexaoRecusada>();
    QObject::connect(servidor, &QTcpServer::newConnection, dono, [servidor, troca, dono, aviso] {
        const TAcessoEsteira acesso = acessoEsteira();
        while (QTcpSocket* cliente = servidor->nextPendingConnection()) {
            // A computer that is not one of the line's conveyors is closed on before anything
            // it sent is read.
            if (!acesso.permite(cliente->peerAddress())) {
                recusaConexao(*cliente, *aviso);
                continue;
            }
            cliente->setParent(servidor);
            cliente->setReadBufferSize(kBufferSocket);
            // Each box keeps the connection it came from: its reply goes there.
            LeMensagensDoSocket(cliente, TEnquadradorMensagens::Formato::Torfresma,
                                [troca, origem = TConexaoEsteira::acompanha(cliente, dono)](
                                    const QByteArray& m) { troca->recebeTorfresma(m, origem); });
            QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
            QObject::connect(cliente, &QTcpSocket::errorOccurred, cliente,
                             [](QAbstractSocket::SocketError) {});
        }
    });
    return servidor;
}

void TCanalPerifericos::recusaConexao(QTcpSocket& cliente, TAvisoConexaoRecusada& aviso) {
    const QHostAddress par = cliente.peerAddress();
    if (aviso.deveAvisar(par))
        qWarning().noquote() << QStringLiteral(
                                    "Conexão da esteira recusada: %1 não está entre os endereços "
                                    "permitidos")
                                    .arg(par.toString());
    cliente.abort();
    cliente.deleteLater();
}

void TCanalPerifericos::EntregaConexoes(TConexoesMantidas& destino) {
    destino.fecha();
    destino.servidor = ssServerAutomatizacao;
    destino.portaServidor = portaServidor_;
    destino.cliente = ssClientAutomatizacao;
    destino.hostCliente = hostCliente_;
    destino.portaCliente = portaCliente_;
    ssServerAutomatizacao = nullptr;
    ssClientAutomatizacao = nullptr;
    // The reader's pointers stay as they are: this run's reading step may still look at them.
    if (ComPortLeitor && ComPortLeitor->isOpen() && DataPacketLeitor) {
        destino.leitor = ComPortLeitor;
        destino.pacoteLeitor = DataPacketLeitor;
        leitorEntregue_ = true;
    }
}

void TCanalPerifericos::preparaLeitorEBalanca(TContextoCanal& ctx) {
    QObject* dono = ctx.linha().donoDispositivos;
    TTrocaDados* troca = &ctx.troca();
    ComPortLeitor = new QSerialPort(dono);
    DataPacketLeitor = new PacketSplitter(dono);
    QObject::connect(DataPacketLeitor, &PacketSplitter::packet, dono,
                     [troca](const QString& pacote) { troca->recebeLeitura(pacote); });

    const int empresa = ctx.linha().linha[QStringLiteral("codigo_empresa")].toInt();
    const QString estacao = NomeEstacao();
    Query& qBalanca = ctx.consultas().Q_Balanca;
    if (qBalanca.sql().isEmpty()) qBalanca.setSql(sql::Q_Balanca);
    qBalanca.param(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    qBalanca.param(QStringLiteral("NOME_ESTACAO")) = estacao;
    qBalanca.open();
    if (qBalanca.isEmpty()) {
        avisa(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw AbortoSilencioso();
    }

    ComPortBalanca = new QSerialPort(dono);
    // The scale's packets reach the reader without their frame characters: a printable start
    // character would shift every position of the string.
    DataPacketBalanca = new PacketSplitter(dono);
    QObject::connect(DataPacketBalanca, &PacketSplitter::packet, dono,
                     [troca](const QString& pacote) { troca->recebeBalancaSerial(pacote); });
    ssClientBalanca = new QTcpSocket(dono);
    ssClientBalanca->setReadBufferSize(kBufferSocket);
    QTcpSocket* socketBalanca = ssClientBalanca;
    QObject::connect(socketBalanca, &QTcpSocket::readyRead, dono, [socketBalanca, troca] {
        troca->recebeBalancaRede(socketBalanca->readAll());
    });
    QObject::connect(socketBalanca, &QTcpSocket::errorOccurred, socketBalanca,
                     [](QAbstractSocket::SocketError) {});
    objBalanca = TBalanca();

    parametroPeriferico = CarregaParametrosPeriferico(
        empresa, estacao, qBalanca.fieldAt(0, QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).toInt());
    if (parametroPeriferico.TerminalSemPortaSerial != 0) {
        avisa(
            QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw AbortoSilencioso();
    }
    parametrizado = true;
    CriaListaBalanca(empresa, estacao);
    SetarConfiguracaoLeitor(*ctx.linha().conexoesMantidas);
    if (parametroPeriferico.TipoRotinaBalanca == u"G") SetarConfiguracaoBalancaGenerica();
    balancaConfigurada_ = objBalanca;
    ctx.estado().pesagemAtiva = false;
    SetarConfiguracaoBalanca(ctx);
}

void TCanalPerifericos::CriaListaBalanca(int empresa, const QString& estacao) {
    if (listaCriada_) return;
    listaCriada_ = true;
    Query q;
    q.setSql(sql::Q_ListaBalanca);
    q.param(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    q.param(QStringLiteral("NOME_ESTACAO")) = estacao;
    // The devices belong to the device thread's owner, as the reader's port does.
    QObject* dono = ComPortLeitor ? ComPortLeitor->parent() : nullptr;
    for (q.open(); !q.eof(); q.next()) {
        parametroPeriferico = CarregaParametrosPeriferico(
            empresa, estacao, q.field(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).toInt());
        if (parametroPeriferico.balancaComunicacao == u"S")
            FListaDeBalanca.emplace_back(new QSerialPort(dono));
        else if (parametroPeriferico.balancaComunicacao == u"I")
            FListaDeBalanca.emplace_back(new QTcpSocket(dono));
    }
}

void TCanalPerifericos::SetarConfiguracaoLeitor(TConexoesMantidas& mantidas) {
    if (mantidas.leitor && mantidas.pacoteLeitor &&
        AproveitaLeitor(*mantidas.leitor, *mantidas.pacoteLeitor, parametroPeriferico)) {
        // The run before had the reader open on the same device: it stays open.
        ComPortLeitor->deleteLater();
        DataPacketLeitor->deleteLater();
        ComPortLeitor = std::exchange(mantidas.leitor, nullptr);
        DataPacketLeitor = std::exchange(mantidas.pacoteLeitor, nullptr);
        return;
    }
    // Another device or another framing: the kept port closes first, since a device opens once.
    mantidas.fechaLeitor();
    AbreLeitor(ComPortLeitor, DataPacketLeitor, parametroPeriferico);
}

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
    objBalanca.setUtilizaProtocoloPrt1(p.protocoloBalancaPrix == 1);
    objBalanca.setTamanhoBuffer(static_cast<std::int16_t>(p.TamanhoBuffer));
    objBalanca.setCaracterInicioString(p.CaracterInicio);
}

void TCanalPerifericos::SetarConfiguracaoBalanca(TContextoCanal& ctx) {
    const Query& qBalanca = ctx.consultas().Q_Balanca;
    if (parametroPeriferico.balancaComunicacao == u"S") {
        FechaDispositivo(ssClientBalanca);
        // The default scale is the list's device at its port's position; the channel keeps
        // reading it through ComPortBalanca.
        if (auto* porta = qobject_cast<QSerialPort*>(
                GetBalanca(qBalanca.fieldAt(0, QStringLiteral("INDICE")).toInt()))) {
            if (ComPortBalanca) ComPortBalanca->deleteLater();
            ComPortBalanca = porta;
        }
        DataPacketBalanca->setComPort(ComPortBalanca);
        const auto caracter = [](int codigo) {
            return codigo == 0 ? QString() : QString(QChar(codigo));
        };
        DataPacketBalanca->setStartString(caracter(parametroPeriferico.CaracterInicio));
        DataPacketBalanca->setStopString(caracter(parametroPeriferico.CaracterFim));
        if (ComPortBalanca->isOpen()) ComPortBalanca->close();
        AbreBalanca(ComPortBalanca, parametroPeriferico);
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

void TCanalPerifericos::fecha() {
    for (QObject* d :
         std::initializer_list<QObject*>{leitorProprio(), ComPortBalanca, ssClientBalanca,
                                         ssClientAutomatizacao, ssServerAutomatizacao})
        FechaDispositivo(d);
}

bool TCanalPerifericos::RespondeEsteira(TContextoCanal& ctx, const QString& resposta) {
    if (origemAtual_ && origemAtual_->envia(resposta)) {
        // A repetition of this message gets the same replies.
        ctx.troca().altera(
            [&resposta](TTrocaDados::Estado& e) { e.respostasControle << resposta; });
        return true;
    }
    ctx.monitor().registraErro(
        QStringLiteral("Conexão da esteira encerrada, resposta não enviada: ") + resposta);
    // A reply that never reached its conveyor is not repeated from memory: the message sent
    // again is processed, and the database says what its box became.
    if (origemAtual_) esqueceMensagemAtual(ctx);
    return false;
}

// The same message sent again is not a second box only when the first one registered its box: a
// message whose processing failed (a check, a database that was locked) registered nothing, and
// the conveyor that retries it gets it processed again.
void TCanalPerifericos::concluiCaixa(TContextoCanal& ctx, bool registrada) {
    if (!registrada) esqueceMensagemAtual(ctx);
}

void TCanalPerifericos::esqueceMensagemAtual(TContextoCanal& ctx) {
    if (mensagemAtual_.isEmpty()) return;
    ctx.troca().altera([this](TTrocaDados::Estado& e) {
        if (e.vControleValor != mensagemAtual_) return;
        e.vControleValor.clear();
        e.respostasControle.clear();
    });
}

// ---------------------------------------------------------------- reading step

QString TCanalPerifericos::LeituraEsteira(TContextoCanal& ctx) {
    ctx.estado().vERRO.clear();
    origemAtual_.reset();
    mensagemAtual_.clear();
    switch (ctx.estado().esteira()) {
        case TipoEsteira::Aplipack:
            return leituraAplipack(ctx);
        case TipoEsteira::Torfresma:
            return leituraTorfresma(ctx);
        default:
            return leituraSerial(ctx);
    }
}

std::optional<TMensagemRecebida> TCanalPerifericos::proximaMensagem(TContextoCanal& ctx,
                                                                    TTrocaDados::Fila fila) {
    const bool mensagemDeEsteira = fila != TTrocaDados::FilaLeitor;
    for (;;) {
        std::optional<TMensagemRecebida> mensagem;
        std::deque<TMensagemRecusada> recusas;
        std::size_t naoGuardadas = 0;
        bool repetida = false;
        QStringList respostasAnteriores;
        std::vector<TMensagemRecusada> avisar;
        const auto pegaRecusas = [&](TTrocaDados::Estado& e) {
            return TTrocaDados::retiraRecusas(e, recusas, naoGuardadas);
        };
        const bool chegou = ctx.aguardaTroca([&](TTrocaDados::Estado& e) {
            if (pegaRecusas(e)) return true;
            mensagem = TTrocaDados::retiraValida(e, fila, TTrocaDados::Relogio::now(), avisar);
            if (!mensagem) return pegaRecusas(e);
            if (!mensagemDeEsteira) return true;
            repetida = mensagem->texto == e.vControleValor;
            if (repetida) {
                respostasAnteriores = e.respostasControle;
            } else {
                e.vControleValor = mensagem->texto;
                e.respostasControle.clear();
            }
            return true;
        });
        for (const TMensagemRecusada& r : avisar) TTrocaDados::avisaRecusa(r);
        if (!chegou) return std::nullopt;
        if (!mensagem) {
            // No box in this pass: the run writes the refusals' rows before the next one.
            registraRecusas(ctx, recusas, naoGuardadas);
            return std::nullopt;
        }
        if (!repetida) {
            if (mensagemDeEsteira) mensagemAtual_ = mensagem->texto;
            return mensagem;
        }
        respondeRepetida(ctx, *mensagem, respostasAnteriores);
    }
}

void TCanalPerifericos::respondeRepetida(TContextoCanal& ctx, const TMensagemRecebida& mensagem,
                                         const QStringList& respostas) {
    const bool respondida = mensagem.origem && !respostas.isEmpty() &&
                            std::all_of(respostas.begin(), respostas.end(), [&](const QString& r) {
                                return mensagem.origem->envia(r);
                            });
    ctx.monitor().registraCaixa(
        mensagem.texto, respondida ? QStringLiteral("mensagem repetida, respondida como a anterior")
                                   : QStringLiteral("mensagem repetida, ignorada"));
}

void TCanalPerifericos::buscaPreEtiqueta(TContextoCanal& ctx, const QString& condicao,
                                         const QString& parametro, const Value& valor,
                                         QString* numero) {
    Query& q = ctx.consultas().Q_Aux;
    q.setSql(QStringLiteral("select pe.id_pre_etiqueta , pe.id_linha_producao , pe.amostra , "
                            "pe.data_coleta_amostra from orvex_pcp.pre_Etiqueta pe ") +
             condicao);
    q.param(parametro) = valor;
    q.open();
    if (q.isEmpty()) {
        ctx.estado().vERRO = mensagens::ERROR_0004;
        return;
    }
    ctx.estado().vLinhaProducao = q.field(QStringLiteral("id_linha_producao")).toInt();
    if (numero) *numero = q.field(QStringLiteral("id_pre_etiqueta")).toString();
}

void TCanalPerifericos::buscaLinha(TContextoCanal& ctx, bool defineLimite) {
    Query& q = ctx.consultas().Q_LinhaProducao;
    q.param(QStringLiteral("id_linha_producao")) = ctx.estado().vLinhaProducao;
    q.open();
    if (q.isEmpty()) {
        ctx.estado().vERRO = mensagens::ERROR_0014;
        return;
    }
    if (defineLimite) ctx.estado().vLimite = q.field(QStringLiteral("timeout_pesagem")).toInt();
    ctx.estado().vImprimiEtiquetaErro = q.field(QStringLiteral("imprime_etiqueta_erro")).toInt();
}

QString TCanalPerifericos::leituraSerial(TContextoCanal& ctx) {
    std::optional<TMensagemRecebida> scan = proximaMensagem(ctx, TTrocaDados::FilaLeitor);
    if (!scan) return {};
    if (ctx.Terminated()) {
        // The station stops as the scan is taken: its box cannot be weighed any more.
        ctx.troca().devolve(TTrocaDados::FilaLeitor, std::move(*scan));
        return {};
    }

    const QString& leitura = scan->texto;
    QString caixa = leitura;
    if (leitura.size() != 25) {
        ctx.estado().vERRO = mensagens::ERROR_0019ComTexto(leitura);
        caixa = kCaixaInvalida;
    } else {
        const QString numero = leitura.mid(9, 10);
        if (numero.trimmed().isEmpty() || numero == u"0000000000") {
            ctx.estado().vERRO = mensagens::ERROR_0001;
        } else {
            bool ok = false;
            const double id = numero.toDouble(&ok);
            buscaPreEtiqueta(ctx, QStringLiteral("where pe.id_pre_etiqueta = :id_pre_etiqueta"),
                             QStringLiteral("id_pre_etiqueta"), ok ? id : 0.0, nullptr);
            if (ctx.estado().vERRO.isEmpty()) buscaLinha(ctx, true);
        }
        if (ctx.estado().vERRO.isEmpty()) {
            bool interrompida = false;
            const std::optional<double> quilos = pesa(ctx, interrompida);
            if (interrompida) {
                // A stop cut the weighing short: the box was not weighed, not found without
                // weight. Its scan goes back to its queue: the run that replaces this one weighs
                // it, a stopped station refuses it.
                ctx.troca().devolve(TTrocaDados::FilaLeitor, std::move(*scan));
                return {};
            }
            if (quilos)
                caixa += textoDoPeso(*quilos);
            else
                ctx.estado().vERRO = mensagens::ERROR_0002;
        }
    }
    limpaBuffersPortas();
    return caixa;
}

// Only what the scale says while this box's window is open counts: the reader starts afresh and
// the strings that came before are dropped. A string that gives no weight of its own counts for
// nothing, and when the scale tells stable weights from moving ones only a stable one counts.
std::optional<double> TCanalPerifericos::pesa(TContextoCanal& ctx, bool& interrompida) {
    ctx.estado().pesagemAtiva = true;
    ctx.Sincronizar();
    objBalanca = balancaConfigurada_;
    ctx.troca().altera([](TTrocaDados::Estado& e) {
        e.vRetornoComPortBalanca.clear();
        e.vRetornossClientBalanca.clear();
    });
    const auto fim = TTrocaDados::Relogio::now() + std::chrono::milliseconds(ctx.estado().vLimite);
    const bool rede = parametroPeriferico.balancaComunicacao == u"I";
    std::optional<double> quilos;
    // A stop clears pesagemAtiva: what the scale says after it is not read.
    while (ctx.estado().pesagemAtiva && !ctx.Terminated() && TTrocaDados::Relogio::now() < fim) {
        // Each string the scale delivers is taken once; the wait ends on the next one, on a stop
        // request, or when the weighing window closes.
        QString recebido;
        if (!ctx.aguardaTroca(
                [&](TTrocaDados::Estado& e) {
                    QString& campo = rede ? e.vRetornossClientBalanca : e.vRetornoComPortBalanca;
                    recebido = std::exchange(campo, QString());
                    return !recebido.isEmpty();
                },
                fim))
            break;
        for (const QString& stringBalanca : stringsDaBalanca(recebido, rede))
            if (!LeituraGenerica(stringBalanca).isEmpty()) quilos = Peso_Gravar;
    }
    interrompida = !quilos && (!ctx.estado().pesagemAtiva || ctx.Terminated());
    ctx.estado().pesagemAtiva = false;
    return quilos;
}

QStringList TCanalPerifericos::stringsDaBalanca(const QString& recebido, bool rede) {
    if (!rede) {
        const QString pacote = recebido.trimmed();
        return pacote.isEmpty() ? QStringList() : QStringList{pacote};
    }
    // A network text may complete several frames at once.
    objBalanca.setUltimaLeituraBalanca(QDateTime::currentDateTime());
    QStringList quadros;
    for (QString quadro = objBalanca.geraStringLeitura(recebido); !quadro.isEmpty();
         quadro = objBalanca.geraStringLeitura(QString()))
        quadros << quadro;
    return quadros;
}

// The weight of one scale string as a number text in kg, or empty when the string does not
// count for the box (see pesa).
QString TCanalPerifericos::LeituraGenerica(const QString& stringBalanca) {
    Peso_Gravar = 0;
    try {
        if (parametroPeriferico.TempoEspera > 0)
            QThread::msleep(static_cast<unsigned long>(parametroPeriferico.TempoEspera));
        objBalanca.processarString(stringBalanca);
        Peso_Gravar = objBalanca.Peso();
        if (!leituraConta()) return {};
        return formats::numberText(Peso_Gravar);
    } catch (const std::exception& e) {
        const QString texto = QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") +
                              QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(QCoreApplication::instance(), [texto] {
            mostraAviso(QMessageBox::Critical, QStringLiteral("Erro"), texto);
        });
        return {};
    }
}

bool TCanalPerifericos::leituraConta() const {
    return objBalanca.PesoLido() && (!julgaEstabilidade(objBalanca) || objBalanca.PesoEstavel());
}

// Both ports start the next box clean. A scan the reader has already sent is the next box, not
// noise: what the reader's port holds is handed to its packet splitter before the clearing. The
// clearing is done, on the ports' thread, before the box is handed on: a scan sent after the box
// was seen is never cleared away.
void TCanalPerifericos::limpaBuffersPortas() {
    for (QSerialPort* porta : {ComPortLeitor.data(), ComPortBalanca.data()}) {
        if (!porta) continue;
        const bool leitor = porta == ComPortLeitor;
        const auto limpa = [porta, leitor] {
            if (!porta->isOpen()) return;
            if (leitor) porta->waitForReadyRead(0);
            porta->clear(QSerialPort::AllDirections);
        };
        if (porta->thread() == QThread::currentThread())
            limpa();
        else
            QMetaObject::invokeMethod(porta, limpa, Qt::BlockingQueuedConnection);
    }
}

QString TCanalPerifericos::leituraAplipack(TContextoCanal& ctx) {
    const std::optional<TMensagemRecebida> recebida =
        proximaMensagem(ctx, TTrocaDados::FilaAplipack);
    if (!recebida) return {};
    const QString& mensagem = recebida->texto;
    if (mensagem.size() > mensagens::TamanhoTextoRecebido) {
        ctx.estado().vERRO = mensagens::ERROR_0019ComTexto(mensagem);
        return mensagens::textoRecebido(mensagem);
    }
    if (mensagem.contains(QLatin1String("NO LEIDO"))) {
        ctx.estado().vERRO = mensagens::ERROR_0023;
        return mensagem;
    }
    // A message taken is a box in hand: it is finished even when the station is stopping.

    const TCamposAplipack campos = LeCamposAplipack(mensagem);
    const QString& codigo = campos.codigo;

    QString numero;
    if (codigo.trimmed().isEmpty() || codigo == u"000000") {
        ctx.estado().vERRO = mensagens::ERROR_0001;
    } else if (!campos.quilos) {
        // A weight field that is not a number: the message cannot be taken apart.
        ctx.estado().vERRO = mensagens::ERROR_0019ComTexto(mensagem);
    } else {
        buscaPreEtiqueta(ctx, QStringLiteral("where pe.id_alfa = :vIdAlfanumerico"),
                         QStringLiteral("vIdAlfanumerico"),
                         codigo.isEmpty() ? QStringLiteral("0") : codigo, &numero);
        if (ctx.estado().vERRO.isEmpty()) buscaLinha(ctx, false);
    }
    if (!ctx.estado().vERRO.isEmpty()) return mensagem;
    bool produtoOk = false;
    const qlonglong codigoProduto = campos.produto.toLongLong(&produtoOk);
    return CompletaZerosEsquerda(produtoOk ? QString::number(codigoProduto) : campos.produto, 9) +
           CompletaZerosEsquerda(numero, 10) + QStringLiteral("R1") + campos.copiados + u'%' +
           textoDoPeso(*campos.quilos);
}

QString TCanalPerifericos::leituraTorfresma(TContextoCanal& ctx) {
    const std::optional<TMensagemRecebida> recebida =
        proximaMensagem(ctx, TTrocaDados::FilaTorfresma);
    if (!recebida) return {};
    origemAtual_ = recebida->origem;
    const QString& mensagem = recebida->texto;
    if (mensagem.size() > mensagens::TamanhoTextoRecebido) {
        ctx.estado().vERRO = mensagens::ERROR_0019ComTexto(mensagem);
        return mensagens::textoRecebido(mensagem);
    }
    return mensagem;
}

}  // namespace orvex
