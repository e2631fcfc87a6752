#pragma once
// OPC UA binary encoding of the few types the station's client needs. The reader refuses, with
// ErroProtocolo, anything that runs past its message or exceeds the bounds below: a server's
// message never makes the client allocate or recurse more than these.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex::opcua {

// Longest string or byte string taken from a message.
constexpr std::int32_t kMaiorTexto = 65536;
// Most elements of an array taken from a message.
constexpr std::int32_t kMaisElementos = 10000;
// Deepest nesting of diagnostic infos.
constexpr int kMaiorProfundidade = 4;

// A message the client cannot accept: malformed, over a bound, or not the expected answer.
class ErroProtocolo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NodeId {
    enum class Tipo : std::uint8_t { Numerico, Texto, Guid, Bytes };
    std::uint16_t ns = 0;
    Tipo tipo = Tipo::Numerico;
    std::uint32_t numero = 0;
    std::string texto;  // the string identifier, or the raw bytes of a Guid or byte string id

    static NodeId numerico(std::uint16_t ns, std::uint32_t numero) {
        return {ns, Tipo::Numerico, numero, {}};
    }
    bool nulo() const { return ns == 0 && tipo == Tipo::Numerico && numero == 0; }
    bool operator==(const NodeId&) const = default;
};

// "ns=<n>;s=<text>", "ns=<n>;i=<number>", "s=..." or "i=..."; none for any other text.
std::optional<NodeId> nodeIdDoTexto(std::string_view texto);
// The item name of a node: the string identifier of a node of namespace 1, else its id text.
std::string nomeDoNodeId(const NodeId& id);

// Built-in type ids of the variants the client reads and writes.
namespace tipo {
constexpr std::uint8_t Nulo = 0, Boolean = 1, SByte = 2, Byte = 3, Int16 = 4, UInt16 = 5, Int32 = 6,
                       UInt32 = 7, Int64 = 8, UInt64 = 9, Float = 10, Double = 11, String = 12,
                       DateTime = 13, ByteString = 15, NodeId = 17, StatusCode = 19,
                       LocalizedText = 21;
}

// A scalar value as the station sees it: its type and its text.
struct Variante {
    std::uint8_t tipo = tipo::Nulo;
    std::string texto;
    NodeId nodeId;  // for a NodeId value (a node's data type)
};

struct ValorLido {
    Variante valor;
    std::uint32_t status = 0;
    std::int64_t tempo = 0;  // source time stamp, else server time stamp; 0 when none
};

inline bool statusBom(std::uint32_t status) {
    return (status & 0xC0000000u) == 0;
}

class Escritor {
public:
    void u8(std::uint8_t v) { dados_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v);
    void f64(double v);
    void texto(std::string_view v);
    void textoNulo() { i32(-1); }
    void nodeId(const NodeId& id);
    // An empty extension object, diagnostic-free fields and the like.
    void extensaoVazia();
    // The variant of `texto` converted to `tipoDestino`; raises std::invalid_argument when the
    // text does not convert.
    void variante(std::uint8_t tipoDestino, std::string_view texto);
    void anexa(std::string_view bytes) { dados_.append(bytes); }
    void poe32(std::size_t pos, std::uint32_t v);

    const std::string& dados() const { return dados_; }
    std::size_t tamanho() const { return dados_.size(); }

private:
    std::string dados_;
};

class Leitor {
public:
    explicit Leitor(std::string_view dados) : dados_(dados) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64();
    double f64();
    float f32();
    // A null string reads as empty.
    std::string texto();
    // Length of an array: -1 (null) reads as 0; bounded by kMaisElementos and by the bytes left
    // (each element takes at least `menorElemento` bytes).
    std::int32_t quantidade(std::size_t menorElemento = 1);
    NodeId nodeId();
    NodeId expandedNodeId();
    void pulaDiagnostico(int profundidade = 0);
    std::string localizedText();
    void pulaQualifiedName();
    void pulaExtensao();
    Variante variante();
    ValorLido dataValue();
    void pula(std::size_t n);
    std::size_t restante() const { return dados_.size() - pos_; }
    std::size_t posicao() const { return pos_; }

private:
    std::string_view bytes(std::size_t n);
    NodeId corpoNodeId(std::uint8_t forma);
    std::string_view dados_;
    std::size_t pos_ = 0;
};

}  // namespace orvex::opcua
