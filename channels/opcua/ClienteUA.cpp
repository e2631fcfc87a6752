/*
 * Speaks the OPC UA binary protocol over a non-blocking TCP socket, one request at a time with its
 * reply awaited. conecta opens the socket, exchanges Hello and Acknowledge, opens a channel
 * without security, then creates and activates an anonymous session; after that browsing, reading
 * and writing go through chama. The channel, token and counter members set along the way feed the
 * headers of later messages, and prazo_ limits the waits on the socket. Once the socket is open,
 * transport and decoding failures end in falha, which closes it, while a refused service throws
 * ErroServico and, after conecta, leaves it open.
 */
#include "channels/opcua/ClienteUA.h"

#include "channels/opcua/OrvexOPC.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace orvex::opcua {

namespace {

using Relogio = std::chrono::steady_clock;

const std::string kPoliticaNone = "http://opcfoundation.org/UA/SecurityPolicy#None";
constexpr std::uint32_t kMaiorChunk = ORVEX_OPC_MAIOR_CHUNK;
constexpr std::uint32_t kMaiorMensagem = ORVEX_OPC_MAIOR_MENSAGEM;
constexpr std::uint32_t kMaisChunks = 1024;
// A chunk's header, secure channel id, token id and sequence header.
constexpr std::uint32_t kCabecalhoSimetrico = 24;
constexpr std::uint32_t kVidaCanalMs = 3600000;

// Binary encoding ids of the services (namespace 0).
namespace id {
constexpr std::uint32_t ServiceFault = 397, AnonymousIdentityToken = 321, OpenSecureChannel = 446,
                        OpenSecureChannelResposta = 449, CloseSecureChannel = 452,
                        CreateSession = 461, CreateSessionResposta = 464, ActivateSession = 467,
                        ActivateSessionResposta = 470, CloseSession = 473,
                        CloseSessionResposta = 476, Browse = 527, BrowseResposta = 530,
                        BrowseNext = 533, BrowseNextResposta = 536, Read = 631, ReadResposta = 634,
                        Write = 673, WriteResposta = 676;
constexpr std::uint32_t PastaObjetos = 85, ReferenciasHierarquicas = 33;
}  // namespace id

// OPC UA time stamps count 100 ns steps from 1601, so one second past the Unix epoch gives
// 116444736010000000.
std::int64_t agoraFileTime() {
    using namespace std::chrono;
    // 100 ns intervals between 1601-01-01 and 1970-01-01.
    constexpr std::int64_t kDe1601Ate1970 = 116444736000000000LL;
    return kDe1601Ate1970 +
           duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

}  // namespace

ErroServico::ErroServico(std::uint32_t s)
    : std::runtime_error("o servidor recusou o pedido (status " + std::to_string(s) + ")"),
      status(s) {}

// Splits the address into host and port, with 4840 when no port is given: after the prefix,
// "plc:4841/x" gives plc and 4841, and "plc" alone gives plc and 4840.
std::optional<Endereco> enderecoDaUrl(const std::string& url) {
    const std::string prefixo = "opc.tcp://";
    if (url.size() > 4096 || url.compare(0, prefixo.size(), prefixo) != 0) return std::nullopt;
    std::string resto = url.substr(prefixo.size());
    resto = resto.substr(0, resto.find('/'));
    Endereco e;
    std::string porta;
    // An IPv6 address has colons of its own, so it comes in brackets and the port is looked for
    // only after the closing one.
    if (!resto.empty() && resto[0] == '[') {
        const auto fim = resto.find(']');
        if (fim == std::string::npos) return std::nullopt;
        e.host = resto.substr(1, fim - 1);
        resto = resto.substr(fim + 1);
        if (!resto.empty() && resto[0] != ':') return std::nullopt;
        porta = resto.empty() ? std::string() : resto.substr(1);
    } else {
        const auto doisPontos = resto.find(':');
        e.host = resto.substr(0, doisPontos);
        porta = doisPontos == std::string::npos ? std::string() : resto.substr(doisPontos + 1);
    }
    if (porta.empty()) porta = "4840";
    // Length and digits are tested before std::stoi, which therefore neither throws nor overflows;
    // 0 and values above 65535 are refused.
    if (e.host.empty() || porta.size() > 5 ||
        porta.find_first_not_of("0123456789") != std::string::npos || std::stoi(porta) == 0 ||
        std::stoi(porta) > 65535)
        return std::nullopt;
    e.porta = porta;
    return e;
}

ClienteUA::~ClienteUA() {
    fechaSocket();
}

void ClienteUA::conecta(const std::string& url) {
    const auto endereco = enderecoDaUrl(url);
    if (!endereco) throw ErroComunicacao("endereço do servidor inválido: " + url);
    // One deadline covers the connection, the Hello and the channel; each session call then starts
    // its own in chama.
    prazo_ = Relogio::now() + limite_;
    abreSocket(*endereco);
    try {
        hello(url);
        abreCanal(0);
        criaSessao(url);
        ativaSessao();
    } catch (const ErroServico&) {
        // A refused service does not pass through falha, so the half-made connection is closed
        // here.
        fechaSocket();
        throw;
    }
}

// Tries each address the name resolves to, IPv4 or IPv6, until one connects, all against the same
// deadline; if none does, the exception carries the last error seen. The loop runs only while
// socket_ is negative, so no socket may be open on entry.
void ClienteUA::abreSocket(const Endereco& endereco) {
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (getaddrinfo(endereco.host.c_str(), endereco.porta.c_str(), &dica, &lista) != 0)
        throw ErroComunicacao("servidor não encontrado: " + endereco.host);
    std::string erro = "conexão recusada";
    for (addrinfo* a = lista; a && socket_ < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0) continue;
        const int um = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            socket_ = s;
            break;
        }
        // The connection is still being made: the socket turns writable when the attempt ends, and
        // SO_ERROR then tells success from failure.
        if (errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            const auto resta =
                std::chrono::duration_cast<std::chrono::milliseconds>(prazo_ - Relogio::now());
            int codigo = 0;
            socklen_t tamanho = sizeof codigo;
            // A negative time-out would make poll wait for ever, hence the test on what is left.
            if (resta.count() > 0 && ::poll(&p, 1, static_cast<int>(resta.count())) == 1 &&
                getsockopt(s, SOL_SOCKET, SO_ERROR, &codigo, &tamanho) == 0 && codigo == 0) {
                socket_ = s;
                break;
            }
            erro = codigo != 0 ? std::strerror(codigo) : "tempo esgotado na conexão";
        } else {
            erro = std::strerror(errno);
        }
        ::close(s);
    }
    freeaddrinfo(lista);
    if (socket_ < 0) throw ErroComunicacao(erro);
}

void ClienteUA::fechaSocket() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

// Closes before throwing, because after a half-read or half-sent message the stream no longer
// stands at a message boundary. It never returns, which callers rely on to end a function without
// a return value.
void ClienteUA::falha(const std::string& motivo) {
    fechaSocket();
    throw ErroComunicacao(motivo);
}

void ClienteUA::enviaBytes(const std::string& bytes) {
    std::size_t enviado = 0;
    while (enviado < bytes.size()) {
        if (socket_ < 0) falha("conexão fechada");
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n =
            ::send(socket_, bytes.data() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
        if (n > 0) {
            enviado += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            falha(std::strerror(errno));
        pollfd p{socket_, POLLOUT, 0};
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo_ - Relogio::now());
        if (resta.count() <= 0 || ::poll(&p, 1, static_cast<int>(resta.count())) <= 0)
            falha("tempo esgotado no envio");
    }
}

// Returns only once all `n` bytes are in, however many pieces TCP delivers them in, or throws.
void ClienteUA::recebeBytes(char* destino, std::size_t n) {
    std::size_t recebido = 0;
    while (recebido < n) {
        if (socket_ < 0) falha("conexão fechada");
        const ssize_t r = ::recv(socket_, destino + recebido, n - recebido, 0);
        if (r > 0) {
            recebido += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0) falha("conexão encerrada pelo servidor");
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) falha(std::strerror(errno));
        pollfd p{socket_, POLLIN, 0};
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(prazo_ - Relogio::now());
        if (resta.count() <= 0 || ::poll(&p, 1, static_cast<int>(resta.count())) <= 0)
            falha("tempo esgotado aguardando o servidor");
    }
}

void ClienteUA::hello(const std::string& url) {
    Escritor e;
    e.anexa("HELF");
    // Holds the place of the message size, which is written over these four bytes once the length
    // is known.
    e.u32(0);
    e.u32(0);  // protocol version
    e.u32(kMaiorChunk);
    e.u32(kMaiorChunk);
    e.u32(kMaiorMensagem);
    e.u32(0);  // chunk count: bounded by the message size
    e.texto(url);
    std::string dados = e.dados();
    Escritor tamanho;
    tamanho.u32(static_cast<std::uint32_t>(dados.size()));
    dados.replace(4, 4, tamanho.dados());
    enviaBytes(dados);

    char cabecalho[8];
    recebeBytes(cabecalho, 8);
    const std::string tipo(cabecalho, 4);
    const std::uint32_t total = Leitor(std::string_view(cabecalho + 4, 4)).u32();
    // The size counts the eight header bytes already read; below 8 the subtraction that follows
    // would wrap around.
    if (total < 8 || total > 4096) falha("resposta inválida ao Hello");
    std::string corpo(total - 8, '\0');
    recebeBytes(corpo.data(), corpo.size());
    Leitor l(corpo);
    try {
        if (tipo == "ERRF") {
            const std::uint32_t codigo = l.u32();
            falha("o servidor recusou a conexão (" + std::to_string(codigo) + "): " + l.texto());
        }
        if (tipo != "ACKF") falha("resposta inválida ao Hello");
        l.u32();  // protocol version
        const std::uint32_t recebe = l.u32();
        l.u32();  // its send buffer: our chunks are refused above kMaiorChunk anyway
        maiorMensagemServidor_ = l.u32();
        if (recebe < 8192) falha("buffer do servidor pequeno demais");
        tamanhoEnvio_ = std::min(recebe, kMaiorChunk);
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
}

// The request number doubles as the handle that confere compares with the reply. `token` is the
// session's authentication token, or a null id for the channel's own messages, which belong to no
// session.
void ClienteUA::cabecalhoPedido(Escritor& e, std::uint32_t pedido, const NodeId& token) {
    e.nodeId(token);
    e.i64(agoraFileTime());
    e.u32(pedido);
    e.u32(0);  // no diagnostics
    e.textoNulo();
    e.u32(static_cast<std::uint32_t>(limite_.count()));
    e.extensaoVazia();
}

// Wraps a body in chunks. Opening a channel uses a different header, with the policy and two null
// certificate fields in place of the token, and goes out as one final chunk; other types are split
// to fit the server's buffer.
void ClienteUA::enviaMensagem(const char* tipo, const std::string& corpo, std::uint32_t pedido) {
    if (maiorMensagemServidor_ != 0 && corpo.size() > maiorMensagemServidor_)
        falha("pedido maior do que o servidor aceita");
    if (std::strcmp(tipo, "OPN") == 0) {
        Escritor e;
        e.anexa("OPNF");
        e.u32(0);
        e.u32(canal_);
        e.texto(kPoliticaNone);
        e.textoNulo();
        e.textoNulo();
        e.u32(++sequencia_);
        e.u32(pedido);
        e.anexa(corpo);
        Escritor final = e;
        final.poe32(4, static_cast<std::uint32_t>(e.tamanho()));
        enviaBytes(final.dados());
        return;
    }
    // Bodies larger than the server's buffer go in several chunks, the last one final.
    const std::size_t porChunk = tamanhoEnvio_ - kCabecalhoSimetrico;
    std::size_t inicio = 0;
    do {
        // With a buffer of 8192 there is room for 8168 bytes: a body of 10000 goes as a 'C' chunk
        // of 8168 and an 'F' chunk of 1832, whose size field says 1856. An empty body still sends
        // one final chunk.
        const std::size_t parte = std::min(porChunk, corpo.size() - inicio);
        const bool ultimo = inicio + parte >= corpo.size();
        Escritor e;
        e.anexa(tipo);
        e.u8(ultimo ? 'F' : 'C');
        e.u32(static_cast<std::uint32_t>(kCabecalhoSimetrico + parte));
        e.u32(canal_);
        e.u32(token_);
        // The sequence number grows with each chunk, while the request number stays the same
        // throughout a message.
        e.u32(++sequencia_);
        e.u32(pedido);
        e.anexa(std::string_view(corpo).substr(inicio, parte));
        enviaBytes(e.dados());
        inicio += parte;
    } while (inicio < corpo.size());
}

// Joins a reply's chunks into one body, stripping each chunk's headers, and returns it with its
// type. Chunk count, chunk size and total size are bounded before memory is taken, and an error
// message or an abort from the server ends in falha.
std::pair<std::string, std::string> ClienteUA::recebeMensagem(std::uint32_t pedido) {
    std::string corpo;
    for (std::uint32_t chunks = 0;; ++chunks) {
        if (chunks >= kMaisChunks) falha("mensagem com chunks demais");
        char cabecalho[8];
        recebeBytes(cabecalho, 8);
        const std::string tipo(cabecalho, 3);
        const char parte = cabecalho[3];
        const std::uint32_t total = Leitor(std::string_view(cabecalho + 4, 4)).u32();
        if (total < 16 || total > kMaiorChunk) falha("chunk de tamanho inválido");
        std::string resto(total - 8, '\0');
        recebeBytes(resto.data(), resto.size());
        Leitor l(resto);
        try {
            if (tipo == "ERR") {
                const std::uint32_t codigo = l.u32();
                falha("erro do servidor (" + std::to_string(codigo) + "): " + l.texto());
            }
            if (tipo != "MSG" && tipo != "OPN" && tipo != "CLO") falha("mensagem desconhecida");
            const std::uint32_t canal = l.u32();
            // The opening reply is what brings a channel id, so it is not compared with canal_;
            // its policy and certificate fields are skipped.
            if (tipo == "OPN") {
                l.texto();
                l.texto();
                l.texto();
            } else {
                if (canal != canal_) falha("mensagem de outro canal");
                l.u32();  // token
            }
            l.u32();  // sequence number
            const std::uint32_t requisicao = l.u32();
            // An abort chunk carries an error code in place of a body, so it is handled before the
            // body checks.
            if (parte == 'A') {
                const std::uint32_t codigo = l.u32();
                falha("o servidor abortou a mensagem (" + std::to_string(codigo) + ")");
            }
            if (requisicao != pedido) falha("resposta de outro pedido");
            if (parte != 'C' && parte != 'F') falha("chunk inválido");
            if (tipo == "OPN" && (parte != 'F' || !corpo.empty())) falha("chunk inválido");
            if (corpo.size() + l.restante() > kMaiorMensagem) falha("mensagem grande demais");
            corpo.append(resto, l.posicao(), std::string::npos);
            if (parte == 'F') return {tipo, std::move(corpo)};
        } catch (const ErroProtocolo& ex) {
            falha(ex.what());
        }
    }
}

// Reads the response header and returns the body with the offset where the service's own fields
// begin. The string is moved on the way out, so callers build a new Leitor from that offset.
ClienteUA::Resposta ClienteUA::confere(std::string corpo, std::uint32_t tipoResposta,
                                       std::uint32_t pedido) {
    Leitor l(corpo);
    const NodeId tipo = l.nodeId();
    l.i64();
    const std::uint32_t handle = l.u32();
    const std::uint32_t status = l.u32();
    l.pulaDiagnostico();
    const std::int32_t textos = l.quantidade(4);
    for (std::int32_t i = 0; i < textos; ++i) l.texto();
    l.pulaExtensao();
    if (handle != pedido) throw ErroProtocolo("resposta de outro pedido");
    // Tested before the expected type, because a refusal can come back as a ServiceFault in place
    // of the awaited response.
    if (tipo == NodeId::numerico(0, id::ServiceFault) || !statusBom(status))
        throw ErroServico(status);
    if (!(tipo == NodeId::numerico(0, tipoResposta))) throw ErroProtocolo("resposta inesperada");
    return {std::move(corpo), l.posicao()};
}

ClienteUA::Resposta ClienteUA::chama(std::uint32_t tipoPedido, const std::string& campos,
                                     std::uint32_t tipoResposta) {
    if (socket_ < 0) throw ErroComunicacao("não conectado");
    prazo_ = Relogio::now() + limite_;
    // Runs before this request is built: a renewal has its own request and reply on the same
    // socket and changes token_, which enviaMensagem writes.
    renovaCanalSeDevido();
    const std::uint32_t pedido = ++pedido_;
    Escritor e;
    e.nodeId(NodeId::numerico(0, tipoPedido));
    cabecalhoPedido(e, pedido, autenticacao_);
    e.anexa(campos);
    enviaMensagem("MSG", e.dados(), pedido);
    auto [tipo, corpo] = recebeMensagem(pedido);
    if (tipo != "MSG") falha("resposta inesperada");
    try {
        return confere(std::move(corpo), tipoResposta, pedido);
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
}

// `tipoPedido` 0 issues a new channel and 1 renews the current one.
void ClienteUA::abreCanal(std::uint32_t tipoPedido) {
    const std::uint32_t pedido = ++pedido_;
    Escritor e;
    e.nodeId(NodeId::numerico(0, id::OpenSecureChannel));
    cabecalhoPedido(e, pedido, {});
    e.u32(0);  // protocol version
    e.u32(tipoPedido);
    e.u32(1);  // security mode None
    e.texto("");
    e.u32(kVidaCanalMs);
    enviaMensagem("OPN", e.dados(), pedido);
    auto [tipo, corpo] = recebeMensagem(pedido);
    if (tipo != "OPN") falha("resposta inesperada ao canal seguro");
    try {
        Resposta r = confere(std::move(corpo), id::OpenSecureChannelResposta, pedido);
        Leitor l(std::string_view(r.corpo).substr(r.inicio));
        l.u32();  // protocol version
        canal_ = l.u32();
        token_ = l.u32();
        l.i64();
        // Renewal falls due at three quarters of the lifetime the server grants: 3600000 ms gives
        // 2700000 ms, or 45 minutes. The floor of 4000 keeps a zero from causing a renewal on
        // every call, and dividing before multiplying keeps a large value within 32 bits.
        const std::uint32_t vida = std::max<std::uint32_t>(l.u32(), 4000);
        renovacao_ = Relogio::now() + std::chrono::milliseconds(vida / 4 * 3);
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
}

void ClienteUA::renovaCanalSeDevido() {
    if (Relogio::now() >= renovacao_) abreCanal(1);
}

// Writes the fields in the order the service defines, since the encoding has no names or tags, and
// walks the reply the same way, keeping only the authentication token and a policy for anonymous
// login.
void ClienteUA::criaSessao(const std::string& url) {
    Escritor e;
    e.texto("urn:orvex:estacao");
    e.texto("urn:orvex");
    e.u8(0x02);
    e.texto("Orvex Estação");
    e.u32(1);  // client
    e.textoNulo();
    e.textoNulo();
    e.i32(-1);
    e.textoNulo();  // server uri
    e.texto(url);
    e.texto("Orvex Estação");
    std::string nonce(32, '\0');
    std::random_device aleatorio;
    for (char& c : nonce) c = static_cast<char>(aleatorio());
    e.texto(nonce);
    e.textoNulo();  // certificate
    e.f64(600000);  // session time-out, ms
    e.u32(kMaiorMensagem);
    Resposta r = chama(id::CreateSession, e.dados(), id::CreateSessionResposta);
    try {
        Leitor l(std::string_view(r.corpo).substr(r.inicio));
        l.nodeId();
        // chama puts this token in the header of each later request, which is how the server knows
        // the session.
        autenticacao_ = l.nodeId();
        l.f64();
        l.texto();
        l.texto();
        const std::int32_t pontos = l.quantidade(8);
        for (std::int32_t i = 0; i < pontos; ++i) {
            l.texto();
            l.texto();
            l.texto();
            l.localizedText();
            l.u32();
            l.texto();
            l.texto();
            const std::int32_t urls = l.quantidade(4);
            for (std::int32_t u = 0; u < urls; ++u) l.texto();
            l.texto();
            const std::uint32_t modo = l.u32();
            l.texto();
            const std::int32_t politicas = l.quantidade(8);
            for (std::int32_t p = 0; p < politicas; ++p) {
                std::string politica = l.texto();
                const std::uint32_t tipoToken = l.u32();
                l.texto();
                l.texto();
                l.texto();
                // Mode 1 is no security and token type 0 is anonymous; the first policy id that
                // fits is kept, because ativaSessao has to quote it.
                if (modo == 1 && tipoToken == 0 && politicaAnonima_.empty())
                    politicaAnonima_ = std::move(politica);
            }
            l.texto();
            l.u8();
        }
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
    if (politicaAnonima_.empty()) politicaAnonima_ = "anonymous";
}

void ClienteUA::ativaSessao() {
    Escritor e;
    e.textoNulo();
    e.textoNulo();
    e.i32(-1);  // software certificates
    e.i32(0);   // locales
    e.nodeId(NodeId::numerico(0, id::AnonymousIdentityToken));
    e.u8(1);
    // The identity token travels as an extension object, whose body needs a length in front;
    // building it apart lets texto write that length.
    Escritor token;
    token.texto(politicaAnonima_);
    e.texto(token.dados());
    e.textoNulo();
    e.textoNulo();
    chama(id::ActivateSession, e.dados(), id::ActivateSessionResposta);
}

// Lists variables directly under the Objects folder, up to `maximo`; deeper levels are not
// browsed. A bad status for the folder gives an empty list rather than an exception.
std::vector<std::string> ClienteUA::navegaObjetos(std::size_t maximo) {
    Escritor e;
    e.nodeId({});
    e.i64(0);
    e.u32(0);
    e.u32(static_cast<std::uint32_t>(maximo));
    e.i32(1);
    e.nodeId(NodeId::numerico(0, id::PastaObjetos));
    e.u32(0);  // forward
    e.nodeId(NodeId::numerico(0, id::ReferenciasHierarquicas));
    e.u8(1);
    e.u32(2);     // variables
    e.u32(0x3F);  // every field of the references
    Resposta r = chama(id::Browse, e.dados(), id::BrowseResposta);
    std::vector<std::string> nomes;
    std::string continuacao;
    try {
        Leitor l(std::string_view(r.corpo).substr(r.inicio));
        if (l.quantidade(8) != 1) throw ErroProtocolo("resposta de navegação inválida");
        const std::uint32_t status = l.u32();
        continuacao = l.texto();
        const std::int32_t referencias = l.quantidade(16);
        for (std::int32_t i = 0; i < referencias; ++i) {
            l.nodeId();
            l.u8();
            const NodeId no = l.expandedNodeId();
            l.pulaQualifiedName();
            l.localizedText();
            l.u32();
            l.expandedNodeId();
            if (nomes.size() < maximo && statusBom(status)) nomes.push_back(nomeDoNodeId(no));
        }
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
    if (!continuacao.empty()) {
        // The server keeps the rest of the list for us: let it go.
        Escritor liberta;
        liberta.u8(1);
        liberta.i32(1);
        liberta.texto(continuacao);
        try {
            // A refusal is ignored because the names are already read; a lost connection still
            // throws.
            chama(id::BrowseNext, liberta.dados(), id::BrowseNextResposta);
        } catch (const ErroServico&) {
        }
    }
    return nomes;
}

ValorLido ClienteUA::le(const NodeId& no, std::uint32_t atributo) {
    Escritor e;
    // A maximum age of 0 asks for a current value instead of a cached one.
    e.f64(0);
    e.u32(2);  // both time stamps
    e.i32(1);
    e.nodeId(no);
    e.u32(atributo);
    e.textoNulo();
    e.u16(0);
    e.textoNulo();
    Resposta r = chama(id::Read, e.dados(), id::ReadResposta);
    try {
        Leitor l(std::string_view(r.corpo).substr(r.inicio));
        if (l.quantidade() != 1) throw ErroProtocolo("resposta de leitura inválida");
        return l.dataValue();
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
}

// Returns the status for the node itself, which the caller must check: chama throws ErroServico
// only when the service as a whole is refused.
std::uint32_t ClienteUA::escreve(const NodeId& no, std::uint8_t tipoValor,
                                 const std::string& texto) {
    Escritor valor;
    valor.variante(tipoValor, texto);
    Escritor e;
    e.i32(1);
    e.nodeId(no);
    e.u32(kAtributoValor);
    e.textoNulo();
    e.u8(0x01);
    e.anexa(valor.dados());
    Resposta r = chama(id::Write, e.dados(), id::WriteResposta);
    try {
        Leitor l(std::string_view(r.corpo).substr(r.inicio));
        if (l.quantidade(4) != 1) throw ErroProtocolo("resposta de escrita inválida");
        return l.u32();
    } catch (const ErroProtocolo& ex) {
        falha(ex.what());
    }
}

// Does nothing without a socket and swallows failures, so it can follow an earlier error. The
// session is closed first, since that call still needs the channel; closing the channel gets no
// reply, so none is awaited.
void ClienteUA::fecha() {
    if (socket_ < 0) return;
    // A server that no longer answers should hold up the closing for about a second at most, not
    // for the usual limit.
    limite_ = std::min(limite_, std::chrono::milliseconds(1000));
    try {
        Escritor e;
        e.u8(1);  // delete subscriptions
        chama(id::CloseSession, e.dados(), id::CloseSessionResposta);
        const std::uint32_t pedido = ++pedido_;
        Escritor fim;
        fim.nodeId(NodeId::numerico(0, id::CloseSecureChannel));
        cabecalhoPedido(fim, pedido, {});
        enviaMensagem("CLO", fim.dados(), pedido);
    } catch (const std::exception&) {
        // A server that is gone cannot be told; the socket is closed either way.
    }
    fechaSocket();
}

}  // namespace orvex::opcua
