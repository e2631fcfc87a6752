#pragma once
// One OPC UA session over opc.tcp: the secure channel (security policy None), an anonymous
// session, and the services the station needs. Not thread-safe: the library's lock serialises
// its callers. Every call ends within its time-out; a failure of the link, a time-out or a
// message the client refuses closes the connection and raises ErroComunicacao.

#include "channels/opcua/CodificacaoUA.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex::opcua {

class ErroComunicacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server answered a service with a bad status (the link stays up).
class ErroServico : public std::runtime_error {
public:
    explicit ErroServico(std::uint32_t status);
    std::uint32_t status;
};

struct Endereco {
    std::string host;
    std::string porta;
};
// The host and port of "opc.tcp://host[:port][/path]"; none for any other text.
std::optional<Endereco> enderecoDaUrl(const std::string& url);

// Attribute ids.
constexpr std::uint32_t kAtributoTipoDado = 14;
constexpr std::uint32_t kAtributoValor = 13;

class ClienteUA {
public:
    explicit ClienteUA(std::chrono::milliseconds limite) : limite_(limite) {}
    ~ClienteUA();
    ClienteUA(const ClienteUA&) = delete;
    ClienteUA& operator=(const ClienteUA&) = delete;

    // Opens the channel and an activated anonymous session; raises on failure.
    void conecta(const std::string& url);
    // The names of the variables in the Objects folder, at most `maximo`.
    std::vector<std::string> navegaObjetos(std::size_t maximo);
    ValorLido le(const NodeId& no, std::uint32_t atributo);
    // Writes the value attribute; the status the server gave.
    std::uint32_t escreve(const NodeId& no, std::uint8_t tipoValor, const std::string& texto);
    // Closes the session and the channel, without waiting long for a server that is gone.
    void fecha();
    bool conectado() const { return socket_ >= 0; }

private:
    struct Resposta {
        std::string corpo;
        std::size_t inicio = 0;  // where the service's fields begin, after the response header
    };
    void abreSocket(const Endereco& endereco);
    void hello(const std::string& url);
    void abreCanal(std::uint32_t tipoPedido);
    void criaSessao(const std::string& url);
    void ativaSessao();
    void renovaCanalSeDevido();
    // Sends a service request (its type id and its fields after the request header) and
    // returns the response of `tipoResposta`, past its header.
    Resposta chama(std::uint32_t tipoPedido, const std::string& campos, std::uint32_t tipoResposta);
    void cabecalhoPedido(Escritor& e, std::uint32_t pedido, const NodeId& token);
    Resposta confere(std::string corpo, std::uint32_t tipoResposta, std::uint32_t pedido);
    void enviaMensagem(const char* tipo, const std::string& corpo, std::uint32_t pedido);
    // Next whole message (its chunks joined): its type and its body after the sequence header.
    std::pair<std::string, std::string> recebeMensagem(std::uint32_t pedido);
    void enviaBytes(const std::string& bytes);
    void recebeBytes(char* destino, std::size_t n);
    void fechaSocket();
    [[noreturn]] void falha(const std::string& motivo);

    std::chrono::milliseconds limite_;
    std::chrono::steady_clock::time_point prazo_;
    int socket_ = -1;
    std::uint32_t canal_ = 0;
    std::uint32_t token_ = 0;
    std::uint32_t sequencia_ = 0;
    std::uint32_t pedido_ = 0;
    std::uint32_t tamanhoEnvio_ = 8192;  // the server's receive buffer
    std::uint32_t maiorMensagemServidor_ = 0;
    std::chrono::steady_clock::time_point renovacao_;
    NodeId autenticacao_;
    std::string politicaAnonima_;
};

}  // namespace orvex::opcua
