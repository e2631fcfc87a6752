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
#include "station/U_ProducaoAutomatizada.h"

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
const QString kTorfresma = QStringLiteral("Torfresma");
const QString kTodas = QStringLiteral("TODAS");
const QString kCaixaInvalida = QStringLiteral("00000000000000000000000000000g");
const QString kCaptionAdvertencia = QStringLiteral(".:: Advertência ::.");

// Largest chunk a socket may hold unread; the framer cuts a flood into bounded messages.
constexpr qint64 kBufferSocket = 2 * TEnquadradorMensagens::kMaiorMensagem;

void avisa(const QString& texto) {
    QMessageBox box(QMessageBox::Warning, kCaptionAdvertencia, texto, QMessageBox::Ok);
    execModal(box, texto, QMessageBox::Ok);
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

}  // namespace

TCanalPerifericos::~TCanalPerifericos() {
    // The devices are children of the window; the channel ends before the window does, so they
    // go with it here (on the window's thread: the reading thread is freed there).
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

void TCanalPerifericos::VerificarPerifericos(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    linhaSelecionada_ = static_cast<int>(janela.linhaSelecionada());
    abreLinha(thread);
    vHabilitado_UE = janela.Q_Parametros.active() && !janela.Q_Parametros.eof() &&
                     janela.Q_Parametros.hasField(QStringLiteral("Habilitado_UE")) &&
                     janela.Q_Parametros.field(QStringLiteral("Habilitado_UE")).toInt() == 1;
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

void TCanalPerifericos::abreLinha(TThreadLeitura& thread) {
    Query& q = thread.consultas.Q_LinhaProducao;
    q.param(QStringLiteral("id_linha_producao")) = thread.janela().linhaSelecionada();
    q.open();
}

void TCanalPerifericos::avisaPortaNaoAberta(const QString& erro) {
    avisa(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + erro);
}

void TCanalPerifericos::preparaAplipack(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    // The "TODAS" row takes the address of the user's first "Aplipack" line.
    const bool todas = janela.linhaAtual(QStringLiteral("descricao")).toString() == kTodas;
    const Query& origem =
        todas ? janela.Q_ValidaTodasLinhasAplipack : thread.consultas.Q_LinhaProducao;
    const bool temLinha = origem.active() && !origem.isEmpty();
    hostCliente_ =
        temLinha ? origem.fieldAt(0, QStringLiteral("host_automatizacao")).toString() : QString();
    portaCliente_ = static_cast<quint16>(
        temLinha ? origem.fieldAt(0, QStringLiteral("port_automatizacao")).toInt() : 0);

    TConexoesMantidas& mantidas = janela.conexoesMantidas();
    if (mantidas.cliente && mantidas.hostCliente == hostCliente_ &&
        mantidas.portaCliente == portaCliente_ &&
        mantidas.cliente->state() != QAbstractSocket::UnconnectedState) {
        // The run before was connected to the same server: its connection goes on.
        ssClientAutomatizacao = mantidas.cliente;
        mantidas.cliente = nullptr;
    } else {
        ssClientAutomatizacao = criaClienteAplipack(janela);
        try {
            connectSocket(*ssClientAutomatizacao, hostCliente_, portaCliente_);
        } catch (const std::exception& e) {
            avisaPortaNaoAberta(QString::fromUtf8(e.what()));
        }
    }
    VerificaConexaoSocket(ssClientAutomatizacao);
}

QTcpSocket* TCanalPerifericos::criaClienteAplipack(TF_ProducaoAutomatizada& janela) {
    auto* socket = new QTcpSocket(&janela);
    socket->setReadBufferSize(kBufferSocket);
    LeMensagensDoSocket(socket, TEnquadradorMensagens::Formato::Aplipack,
                        [&janela](const QByteArray& m) { janela.ssClientAutomatizacaoRead(m); });
    // Socket errors are not the operator's business: the reading step notices missing data.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [](QAbstractSocket::SocketError) {});
    return socket;
}

void TCanalPerifericos::preparaTorfresma(TThreadLeitura& thread) {
    TF_ProducaoAutomatizada& janela = thread.janela();
    const Query& linha = thread.consultas.Q_LinhaProducao;
    portaServidor_ = static_cast<quint16>(
        linha.isEmpty() ? 0 : linha.fieldAt(0, QStringLiteral("port_automatizacao")).toInt());

    TConexoesMantidas& mantidas = janela.conexoesMantidas();
    if (mantidas.servidor && mantidas.portaServidor == portaServidor_ &&
        mantidas.servidor->isListening()) {
        // The run before listened on the same port: the server and the conveyors' connections
        // go on, and so do their messages and replies.
        ssServerAutomatizacao = mantidas.servidor;
        mantidas.servidor = nullptr;
        return;
    }
    ssServerAutomatizacao = criaServidorTorfresma(janela);
    if (!ssServerAutomatizacao->listen(QHostAddress::Any, portaServidor_))
        avisaPortaNaoAberta(ssServerAutomatizacao->errorString());
}

QTcpServer* TCanalPerifericos::criaServidorTorfresma(TF_ProducaoAutomatizada& janela) {
    auto* servidor = new QTcpServer(&janela);
    QObject::connect(servidor, &QTcpServer::newConnection, &janela, [servidor, &janela] {
        while (QTcpSocket* cliente = servidor->nextPendingConnection()) {
            cliente->setParent(servidor);
            cliente->setReadBufferSize(kBufferSocket);
            // Each box keeps the connection it came from: its reply goes there.
            LeMensagensDoSocket(
                cliente, TEnquadradorMensagens::Formato::Torfresma,
                [&janela, origem = TConexaoEsteira::acompanha(cliente)](const QByteArray& m) {
                    janela.ssServerAutomatizacaoClientRead(m, origem);
                });
            QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
            QObject::connect(cliente, &QTcpSocket::errorOccurred, cliente,
                             [](QAbstractSocket::SocketError) {});
        }
    });
    return servidor;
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
    if (qBalanca.isEmpty()) {
        avisa(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw AbortoSilencioso();
    }

    ComPortBalanca = new QSerialPort(&janela);
    // The scale's packets reach the reader without their frame characters: a printable start
    // character would shift every position of the string.
    DataPacketBalanca = new PacketSplitter(&janela);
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
    SetarConfiguracaoLeitor(janela.conexoesMantidas());
    if (parametroPeriferico.TipoRotinaBalanca == u"G") SetarConfiguracaoBalancaGenerica();
    balancaConfigurada_ = objBalanca;
    thread.pesagemAtiva = false;
    SetarConfiguracaoBalanca(thread);
}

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

void TCanalPerifericos::SetarConfiguracaoBalanca(TThreadLeitura& thread) {
    const Query& qBalanca = thread.consultas.Q_Balanca;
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

void TCanalPerifericos::FechaDispositivos(TThreadLeitura&) {
    for (QObject* d :
         std::initializer_list<QObject*>{leitorProprio(), ComPortBalanca, ssClientBalanca,
                                         ssClientAutomatizacao, ssServerAutomatizacao})
        FechaDispositivo(d);
}

void TCanalPerifericos::EnviaRespostaEsteira(TThreadLeitura& thread, const QString& resposta) {
    // A repetition of this message gets the same replies.
    thread.janela().troca().altera(
        [&resposta](TTrocaDados::Estado& e) { e.respostasControle << resposta; });
    if (origemAtual_ && origemAtual_->envia(resposta)) return;
    thread.monitor().registraErro(
        QStringLiteral("Conexão da esteira encerrada, resposta não enviada: ") + resposta);
}

// ---------------------------------------------------------------- reading step

QString TCanalPerifericos::LeituraEsteira(TThreadLeitura& thread) {
    thread.vERRO.clear();
    origemAtual_.reset();
    if (thread.vEsteira == kAplipack) return leituraAplipack(thread);
    if (thread.vEsteira == kTorfresma) return leituraTorfresma(thread);
    return leituraSerial(thread);
}

std::optional<TMensagemRecebida> TCanalPerifericos::proximaMensagem(TThreadLeitura& thread,
                                                                    TTrocaDados::Fila fila) {
    const bool mensagemDeEsteira = fila != TTrocaDados::FilaLeitor;
    for (;;) {
        std::optional<TMensagemRecebida> mensagem;
        std::deque<TMensagemRecusada> recusas;
        std::size_t naoGuardadas = 0;
        bool repetida = false;
        QStringList respostasAnteriores;
        const bool chegou = thread.aguardaTroca([&](TTrocaDados::Estado& e) {
            if (!e.recusadas.empty() || e.recusasNaoGuardadas > 0) {
                recusas.swap(e.recusadas);
                naoGuardadas = std::exchange(e.recusasNaoGuardadas, 0);
                return true;
            }
            auto& filaMensagens = e.filas[fila];
            if (filaMensagens.empty()) return false;
            mensagem = std::move(filaMensagens.front());
            filaMensagens.pop_front();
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
        if (!chegou) return std::nullopt;
        if (!mensagem) {
            // No box in this pass: the run writes the refusals' rows before the next one.
            registraRecusas(thread, recusas, naoGuardadas);
            return std::nullopt;
        }
        if (!repetida) return mensagem;
        respondeRepetida(thread, *mensagem, respostasAnteriores);
    }
}

// Every refused box leaves a log row (red in the grid, its text in string_plc) and a line in the
// monitor; a conveyor that connects to the station was also told at once. The rows are written
// with the other rows that wait for the database, before the next box is taken.
void TCanalPerifericos::registraRecusas(TThreadLeitura& thread,
                                        const std::deque<TMensagemRecusada>& recusas,
                                        std::size_t naoGuardadas) {
    for (const TMensagemRecusada& recusa : recusas) {
        thread.monitor().registraCaixa(recusa.mensagem.texto, recusa.motivo);
        TRegistroFalha linha;
        linha.string_plc = mensagens::textoRecebido(recusa.mensagem.texto);
        linha.mensagem_erro = recusa.motivo;
        linha.id_linha_producao = linhaSelecionada_;
        thread.janela().pendentes().adiciona(std::move(linha));
    }
    if (naoGuardadas > 0)
        thread.monitor().registraErro(
            QStringLiteral("%1 caixas recusadas além destas, sem registro no log")
                .arg(naoGuardadas));
}

void TCanalPerifericos::respondeRepetida(TThreadLeitura& thread, const TMensagemRecebida& mensagem,
                                         const QStringList& respostas) {
    const bool respondida = mensagem.origem && !respostas.isEmpty() &&
                            std::all_of(respostas.begin(), respostas.end(), [&](const QString& r) {
                                return mensagem.origem->envia(r);
                            });
    thread.monitor().registraCaixa(
        mensagem.texto, respondida ? QStringLiteral("mensagem repetida, respondida como a anterior")
                                   : QStringLiteral("mensagem repetida, ignorada"));
}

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
        thread.vERRO = mensagens::ERROR_0004;
        return;
    }
    thread.vLinhaProducao = q.field(QStringLiteral("id_linha_producao")).toInt();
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
    if (defineLimite) thread.vLimite = q.field(QStringLiteral("timeout_pesagem")).toInt();
    thread.vImprimiEtiquetaErro = q.field(QStringLiteral("imprime_etiqueta_erro")).toInt();
}

QString TCanalPerifericos::leituraSerial(TThreadLeitura& thread) {
    std::optional<TMensagemRecebida> scan = proximaMensagem(thread, TTrocaDados::FilaLeitor);
    if (!scan) return {};
    if (thread.Terminated()) {
        // The station stops as the scan is taken: its box cannot be weighed any more.
        thread.janela().troca().devolve(TTrocaDados::FilaLeitor, std::move(*scan));
        return {};
    }

    const QString& leitura = scan->texto;
    QString caixa = leitura;
    if (leitura.size() != 25) {
        thread.vERRO = mensagens::ERROR_0019ComTexto(leitura);
        caixa = kCaixaInvalida;
    } else {
        const QString numero = leitura.mid(9, 10);
        if (numero.trimmed().isEmpty() || numero == u"0000000000") {
            thread.vERRO = mensagens::ERROR_0001;
        } else {
            bool ok = false;
            const double id = numero.toDouble(&ok);
            buscaPreEtiqueta(thread, QStringLiteral("where pe.id_pre_etiqueta = :id_pre_etiqueta"),
                             QStringLiteral("id_pre_etiqueta"), ok ? id : 0.0, nullptr);
            if (thread.vERRO.isEmpty()) buscaLinha(thread, true);
        }
        if (thread.vERRO.isEmpty()) {
            bool interrompida = false;
            const std::optional<double> quilos = pesa(thread, interrompida);
            if (interrompida) {
                // A stop cut the weighing short: the box was not weighed, not found without
                // weight. Its scan goes back to its queue: the run that replaces this one weighs
                // it, a stopped station refuses it.
                thread.janela().troca().devolve(TTrocaDados::FilaLeitor, std::move(*scan));
                return {};
            }
            if (quilos)
                caixa += textoDoPeso(*quilos);
            else
                thread.vERRO = mensagens::ERROR_0002;
        }
    }
    limpaBuffersPortas();
    return caixa;
}

// Only what the scale says while this box's window is open counts: the reader starts afresh and
// the strings that came before are dropped. A string that gives no weight of its own counts for
// nothing, and when the scale tells stable weights from moving ones only a stable one counts.
std::optional<double> TCanalPerifericos::pesa(TThreadLeitura& thread, bool& interrompida) {
    thread.pesagemAtiva = true;
    thread.Sincronizar();
    objBalanca = balancaConfigurada_;
    thread.janela().troca().altera([](TTrocaDados::Estado& e) {
        e.vRetornoComPortBalanca.clear();
        e.vRetornossClientBalanca.clear();
    });
    const auto fim = TTrocaDados::Relogio::now() + std::chrono::milliseconds(thread.vLimite);
    const bool rede = parametroPeriferico.balancaComunicacao == u"I";
    std::optional<double> quilos;
    // A stop clears pesagemAtiva: what the scale says after it is not read.
    while (thread.pesagemAtiva && !thread.Terminated() && TTrocaDados::Relogio::now() < fim) {
        // Each string the scale delivers is taken once; the wait ends on the next one, on a stop
        // request, or when the weighing window closes.
        QString recebido;
        if (!thread.aguardaTroca(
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
    interrompida = !quilos && (!thread.pesagemAtiva || thread.Terminated());
    thread.pesagemAtiva = false;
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
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), texto, QMessageBox::Ok);
            execModal(box, texto, QMessageBox::Ok);
        });
        return {};
    }
}

bool TCanalPerifericos::leituraConta() const {
    return objBalanca.PesoLido() && (!julgaEstabilidade(objBalanca) || objBalanca.PesoEstavel());
}

// Both ports start the next box clean. A scan the reader has already sent is the next box, not
// noise: what the reader's port holds is handed to its packet splitter before the clearing.
void TCanalPerifericos::limpaBuffersPortas() {
    for (QSerialPort* porta : {ComPortLeitor.data(), ComPortBalanca.data()}) {
        if (!porta) continue;
        const bool leitor = porta == ComPortLeitor;
        QMetaObject::invokeMethod(porta, [porta, leitor] {
            if (!porta->isOpen()) return;
            if (leitor) porta->waitForReadyRead(0);
            porta->clear(QSerialPort::AllDirections);
        });
    }
}

QString TCanalPerifericos::leituraAplipack(TThreadLeitura& thread) {
    const std::optional<TMensagemRecebida> recebida =
        proximaMensagem(thread, TTrocaDados::FilaAplipack);
    if (!recebida) return {};
    const QString& mensagem = recebida->texto;
    if (mensagem.size() > mensagens::TamanhoTextoRecebido) {
        thread.vERRO = mensagens::ERROR_0019ComTexto(mensagem);
        return mensagens::textoRecebido(mensagem);
    }
    if (mensagem.contains(QLatin1String("NO LEIDO"))) {
        thread.vERRO = mensagens::ERROR_0023;
        return mensagem;
    }
    // A message taken is a box in hand: it is finished even when the station is stopping.

    const TCamposAplipack campos = LeCamposAplipack(mensagem);
    const QString& codigo = campos.codigo;

    QString numero;
    if (codigo.trimmed().isEmpty() || codigo == u"000000") {
        thread.vERRO = mensagens::ERROR_0001;
    } else if (!campos.quilos) {
        // A weight field that is not a number: the message cannot be taken apart.
        thread.vERRO = mensagens::ERROR_0019ComTexto(mensagem);
    } else {
        buscaPreEtiqueta(thread, QStringLiteral("where pe.id_alfa = :vIdAlfanumerico"),
                         QStringLiteral("vIdAlfanumerico"),
                         codigo.isEmpty() ? QStringLiteral("0") : codigo, &numero);
        if (thread.vERRO.isEmpty()) buscaLinha(thread, false);
    }
    if (!thread.vERRO.isEmpty()) return mensagem;
    bool produtoOk = false;
    const qlonglong codigoProduto = campos.produto.toLongLong(&produtoOk);
    return CompletaZerosEsquerda(produtoOk ? QString::number(codigoProduto) : campos.produto, 9) +
           CompletaZerosEsquerda(numero, 10) + QStringLiteral("R1") + campos.copiados + u'%' +
           textoDoPeso(*campos.quilos);
}

QString TCanalPerifericos::leituraTorfresma(TThreadLeitura& thread) {
    const std::optional<TMensagemRecebida> recebida =
        proximaMensagem(thread, TTrocaDados::FilaTorfresma);
    if (!recebida) return {};
    origemAtual_ = recebida->origem;
    const QString& mensagem = recebida->texto;
    if (mensagem.size() > mensagens::TamanhoTextoRecebido) {
        thread.vERRO = mensagens::ERROR_0019ComTexto(mensagem);
        return mensagens::textoRecebido(mensagem);
    }
    return mensagem;
}

}  // namespace orvex
