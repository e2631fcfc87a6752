/*
 * Converts between values and the OPC UA binary encoding, in which numbers travel low byte first.
 * Escritor appends encoded fields to its buffer, and Leitor walks a received message, moving one
 * position forward as it decodes. Fields carry no names or separators, so reads must follow the
 * exact order of the writes, and even unwanted fields have to be consumed. Reads go through
 * Leitor::bytes, whose bounds check turns a short message into ErroProtocolo. The text helpers and
 * the integer table at the top serve both directions, because variant values are exchanged with
 * callers as text.
 */
#include "channels/opcua/CodificacaoUA.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace orvex::opcua {

namespace {

// Succeeds only when the whole text is the number: "12 " and "12x" give none, and so do the empty
// text and a value outside T. from_chars ignores the locale and takes no leading space or plus
// sign.
template <typename T>
std::optional<T> numeroDoTexto(std::string_view texto) {
    T v{};
    const char* fim = texto.data() + texto.size();
    auto [p, erro] = std::from_chars(texto.data(), fim, v);
    if (erro != std::errc() || p != fim || texto.empty()) return std::nullopt;
    return v;
}

// to_chars gives the shortest text that reads back as the same T, so the type passed in decides
// the digits.
template <typename T>
std::string textoDoNumero(T v) {
    char buffer[64];
    auto [p, erro] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return erro == std::errc() ? std::string(buffer, p) : std::string();
}

std::string hexa(std::string_view bytes) {
    static const char digitos[] = "0123456789abcdef";
    std::string r;
    // The unsigned char matters: with a signed one, a byte such as 0xAF would give a negative
    // index into digitos. Here it gives "af".
    for (unsigned char c : bytes) {
        r.push_back(digitos[c >> 4]);
        r.push_back(digitos[c & 15]);
    }
    return r;
}

// Integer types: size in bytes, signedness and range of each.
struct Inteiro {
    // Also the type byte that goes before the value in a variant.
    std::uint8_t tipo;
    int bytes;
    bool comSinal;
    std::int64_t menor;
    // Unsigned so that it can hold the UInt64 maximum; comparisons with signed values need a cast.
    std::uint64_t maior;
};
constexpr Inteiro kInteiros[] = {
    {tipo::SByte, 1, true, -128, 127},
    {tipo::Byte, 1, false, 0, 255},
    {tipo::Int16, 2, true, -32768, 32767},
    {tipo::UInt16, 2, false, 0, 65535},
    {tipo::Int32, 4, true, std::numeric_limits<std::int32_t>::min(),
     static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())},
    {tipo::UInt32, 4, false, 0, std::numeric_limits<std::uint32_t>::max()},
    {tipo::Int64, 8, true, std::numeric_limits<std::int64_t>::min(),
     static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())},
    {tipo::UInt64, 8, false, 0, std::numeric_limits<std::uint64_t>::max()},
};

// Null means that the type is not an integer, and both variant functions use that to move on to
// their other cases. The pointer refers to the static table.
const Inteiro* inteiro(std::uint8_t t) {
    for (const Inteiro& i : kInteiros)
        if (i.tipo == t) return &i;
    return nullptr;
}

}  // namespace

// Accepts "i=" and "s=" ids, with an optional "ns=" prefix. For "ns=2;s=Bomba" the semicolon is at
// 4, substr(3, 1) gives "2", and the prefix is removed up to and including the semicolon.
// Everything after "s=" is kept, even further semicolons or nothing at all.
std::optional<NodeId> nodeIdDoTexto(std::string_view texto) {
    NodeId id;
    if (texto.starts_with("ns=")) {
        const auto fim = texto.find(';');
        if (fim == std::string_view::npos) return std::nullopt;
        const auto ns = numeroDoTexto<std::uint16_t>(texto.substr(3, fim - 3));
        if (!ns) return std::nullopt;
        id.ns = *ns;
        texto.remove_prefix(fim + 1);
    }
    if (texto.starts_with("s=")) {
        id.tipo = NodeId::Tipo::Texto;
        id.texto = std::string(texto.substr(2));
        return id;
    }
    if (texto.starts_with("i=")) {
        const auto n = numeroDoTexto<std::uint32_t>(texto.substr(2));
        if (!n) return std::nullopt;
        id.numero = *n;
        return id;
    }
    return std::nullopt;
}

// Text ids of namespace 1 are shown bare; other ids get their type letter, and a prefix unless the
// namespace is 0. The "g=" and "b=" forms are hexadecimal and are not read by nodeIdDoTexto.
std::string nomeDoNodeId(const NodeId& id) {
    if (id.ns == 1 && id.tipo == NodeId::Tipo::Texto) return id.texto;
    std::string r = id.ns != 0 ? "ns=" + std::to_string(id.ns) + ";" : std::string();
    switch (id.tipo) {
        case NodeId::Tipo::Numerico:
            return r + "i=" + std::to_string(id.numero);
        case NodeId::Tipo::Texto:
            return r + "s=" + id.texto;
        case NodeId::Tipo::Guid:
            return r + "g=" + hexa(id.texto);
        case NodeId::Tipo::Bytes:
            return r + "b=" + hexa(id.texto);
    }
    return r;
}

// ---- writing

void Escritor::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void Escritor::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Escritor::i64(std::int64_t v) {
    // Shifting the unsigned copy keeps the two's complement bits of a negative value.
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
}

void Escritor::f64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    i64(static_cast<std::int64_t>(u));
}

// Overwrites instead of appending: the four bytes from pos must already be written, since nothing
// here checks pos or grows the buffer.
void Escritor::poe32(std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dados_[pos + i] = static_cast<char>(v >> (8 * i));
}

void Escritor::texto(std::string_view v) {
    i32(static_cast<std::int32_t>(v.size()));
    dados_.append(v);
}

// Numeric ids take the shortest form that fits: i=85 in namespace 0 becomes 00 55, ns=2;i=1000
// becomes 01 02 E8 03, and i=70000 needs the seven-byte form. The first byte is what
// Leitor::corpoNodeId switches on.
void Escritor::nodeId(const NodeId& id) {
    switch (id.tipo) {
        case NodeId::Tipo::Numerico:
            if (id.ns == 0 && id.numero <= 255) {
                u8(0x00);
                u8(static_cast<std::uint8_t>(id.numero));
            } else if (id.ns <= 255 && id.numero <= 65535) {
                u8(0x01);
                u8(static_cast<std::uint8_t>(id.ns));
                u16(static_cast<std::uint16_t>(id.numero));
            } else {
                u8(0x02);
                u16(id.ns);
                u32(id.numero);
            }
            return;
        case NodeId::Tipo::Texto:
            u8(0x03);
            u16(id.ns);
            texto(id.texto);
            return;
        case NodeId::Tipo::Guid:
            u8(0x04);
            u16(id.ns);
            // A Guid has no length prefix, so id.texto must hold exactly the 16 bytes the reader
            // will take.
            anexa(id.texto);
            return;
        case NodeId::Tipo::Bytes:
            u8(0x05);
            u16(id.ns);
            texto(id.texto);
            return;
    }
}

// A type id followed by encoding byte 0, which says that no body follows; pulaExtensao stops at
// the same byte.
void Escritor::extensaoVazia() {
    nodeId({});
    u8(0);
}

// Writes the type byte and then the value parsed from text. Parsing and range checks come before
// the first byte is written, so std::invalid_argument leaves the buffer as it was.
void Escritor::variante(std::uint8_t tipoDestino, std::string_view valor) {
    const auto invalido = [] { throw std::invalid_argument("valor não convertido"); };
    if (tipoDestino == tipo::Boolean) {
        const bool verdadeiro = valor == "1" || valor == "true" || valor == "True";
        if (!verdadeiro && valor != "0" && valor != "false" && valor != "False") invalido();
        u8(tipo::Boolean);
        u8(verdadeiro ? 1 : 0);
        return;
    }
    if (const Inteiro* i = inteiro(tipoDestino)) {
        std::uint64_t bits = 0;
        if (i->comSinal) {
            const auto n = numeroDoTexto<std::int64_t>(valor);
            // The lower bound is tested signed and the upper one unsigned, and the cast is made
            // only for positive values, as a negative one would turn into a huge number.
            if (!n || *n < i->menor || (*n > 0 && static_cast<std::uint64_t>(*n) > i->maior))
                invalido();
            bits = static_cast<std::uint64_t>(*n);
        } else {
            const auto n = numeroDoTexto<std::uint64_t>(valor);
            if (!n || *n > i->maior) invalido();
            bits = *n;
        }
        u8(tipoDestino);
        // Sends just the low bytes of the 64-bit pattern: -2 as Int16 goes out as FE FF. The range
        // check guarantees that the dropped bytes hold no information beyond the sign.
        for (int b = 0; b < i->bytes; ++b) u8(static_cast<std::uint8_t>(bits >> (8 * b)));
        return;
    }
    if (tipoDestino == tipo::Float || tipoDestino == tipo::Double) {
        // A decimal comma is accepted, so "1,5" is read as 1.5. Thousands separators are not:
        // "1.234,5" ends up with two points and is refused.
        std::string texto(valor);
        for (char& c : texto)
            if (c == ',') c = '.';
        const auto n = numeroDoTexto<double>(texto);
        if (!n) invalido();
        if (tipoDestino == tipo::Double) {
            u8(tipo::Double);
            f64(*n);
        } else {
            const float f = static_cast<float>(*n);
            std::uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            u8(tipo::Float);
            u32(u);
        }
        return;
    }
    // Any remaining target type is sent as a String, with the String type byte in place of
    // tipoDestino.
    u8(tipo::String);
    texto(valor);
}

// ---- reading

std::string_view Leitor::bytes(std::size_t n) {
    // Comparing with what is left, rather than adding n to pos_, cannot overflow. A failed read
    // does not move the position. The result is a view into the message, so callers that keep it
    // make a copy.
    if (n > restante()) throw ErroProtocolo("mensagem truncada");
    const std::string_view r = dados_.substr(pos_, n);
    pos_ += n;
    return r;
}

void Leitor::pula(std::size_t n) {
    bytes(n);
}

std::uint8_t Leitor::u8() {
    return static_cast<std::uint8_t>(bytes(1)[0]);
}

std::uint16_t Leitor::u16() {
    const std::string_view b = bytes(2);
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[0]) |
                                      static_cast<std::uint8_t>(b[1]) << 8);
}

std::uint32_t Leitor::u32() {
    const std::string_view b = bytes(4);
    std::uint32_t v = 0;
    // Starts at the last byte because it is the most significant: 01 02 00 00 gives 0x201, or 513.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[i]);
    return v;
}

std::int64_t Leitor::i64() {
    const std::string_view b = bytes(8);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[i]);
    return static_cast<std::int64_t>(v);
}

double Leitor::f64() {
    const auto u = static_cast<std::uint64_t>(i64());
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

float Leitor::f32() {
    const std::uint32_t u = u32();
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

std::string Leitor::texto() {
    const std::int32_t n = i32();
    // A negative length marks a null text, which callers cannot tell from an empty one.
    if (n < 0) return {};
    if (n > kMaiorTexto) throw ErroProtocolo("texto longo demais");
    return std::string(bytes(static_cast<std::size_t>(n)));
}

// Checks an announced count against the bytes left before anyone loops on it: 12 elements of at
// least 4 bytes need 48 bytes remaining. A negative count is a null array and gives 0.
std::int32_t Leitor::quantidade(std::size_t menorElemento) {
    const std::int32_t n = i32();
    if (n < 0) return 0;
    if (n > kMaisElementos || static_cast<std::size_t>(n) * menorElemento > restante())
        throw ErroProtocolo("quantidade de elementos fora do limite");
    return n;
}

NodeId Leitor::nodeId() {
    const std::uint8_t forma = u8();
    // The high bits are flags that only an expanded node id may carry.
    if (forma & 0xF0) throw ErroProtocolo("node id inválido");
    return corpoNodeId(forma);
}

NodeId Leitor::expandedNodeId() {
    // The high bits tell which optional fields follow the node id.
    const std::uint8_t forma = u8();
    if (forma & 0x30) throw ErroProtocolo("node id inválido");
    NodeId id = corpoNodeId(forma & 0x0F);
    // The namespace URI and the server index are read just to get past them, in this order, so the
    // returned id does not show that they were present.
    if (forma & 0x80) texto();
    if (forma & 0x40) u32();
    return id;
}

NodeId Leitor::corpoNodeId(std::uint8_t forma) {
    NodeId id;
    switch (forma) {
        case 0x00:
            id.numero = u8();
            break;
        case 0x01:
            id.ns = u8();
            id.numero = u16();
            break;
        case 0x02:
            id.ns = u16();
            id.numero = u32();
            break;
        case 0x03:
            id.ns = u16();
            id.tipo = NodeId::Tipo::Texto;
            id.texto = texto();
            break;
        case 0x04:
            id.ns = u16();
            id.tipo = NodeId::Tipo::Guid;
            id.texto = std::string(bytes(16));
            break;
        case 0x05:
            id.ns = u16();
            id.tipo = NodeId::Tipo::Bytes;
            id.texto = texto();
            break;
        default:
            throw ErroProtocolo("node id inválido");
    }
    return id;
}

void Leitor::pulaDiagnostico(int profundidade) {
    // The nesting depth comes from the message, so this limit is what bounds the recursion.
    if (profundidade > kMaiorProfundidade) throw ErroProtocolo("diagnóstico aninhado demais");
    const std::uint8_t mascara = u8();
    if (mascara & 0x01) u32();
    if (mascara & 0x02) u32();
    if (mascara & 0x04) u32();
    if (mascara & 0x08) u32();
    if (mascara & 0x10) texto();
    if (mascara & 0x20) u32();
    if (mascara & 0x40) pulaDiagnostico(profundidade + 1);
}

std::string Leitor::localizedText() {
    const std::uint8_t mascara = u8();
    if (mascara & 0x01) texto();
    return (mascara & 0x02) ? texto() : std::string();
}

void Leitor::pulaQualifiedName() {
    u16();
    texto();
}

// Body kinds 1 and 2 both start with a length, so texto can skip either one, subject to its size
// limit.
void Leitor::pulaExtensao() {
    nodeId();
    const std::uint8_t corpo = u8();
    if (corpo == 0) return;
    if (corpo > 2) throw ErroProtocolo("extension object inválido");
    texto();
}

// The low six bits of the first byte are the type, 0x80 marks an array and 0x40 array dimensions.
// Types without a text form are consumed and leave the text empty; an unknown type must raise,
// because its size, and so the start of the next field, cannot be known.
Variante Leitor::variante() {
    const std::uint8_t forma = u8();
    const std::uint8_t t = forma & 0x3F;
    const bool lista = forma & 0x80;
    Variante v;
    v.tipo = t;
    const std::int32_t n = lista ? quantidade() : 1;
    for (std::int32_t i = 0; i < n; ++i) {
        std::string texto;
        if (t == tipo::Nulo) {
        } else if (t == tipo::Boolean) {
            texto = u8() != 0 ? "1" : "0";
        } else if (const Inteiro* in = inteiro(t)) {
            std::uint64_t bits = 0;
            for (int b = 0; b < in->bytes; ++b) bits |= static_cast<std::uint64_t>(u8()) << (8 * b);
            // Extends the sign to 64 bits: Int16 bytes FE FF give 0xFFFE, bit 15 is set, and
            // filling the upper 48 bits yields -2. Eight-byte values are left out because they are
            // already complete and a shift by 64 is undefined.
            if (in->comSinal && in->bytes < 8 && (bits >> (8 * in->bytes - 1)) & 1)
                bits |= ~std::uint64_t{0} << (8 * in->bytes);
            texto = in->comSinal ? std::to_string(static_cast<std::int64_t>(bits))
                                 : std::to_string(bits);
        } else if (t == tipo::Float) {
            // Formatted as a float, not widened to double, so that 0.1 stays "0.1" without extra
            // digits.
            texto = textoDoNumero(f32());
        } else if (t == tipo::Double) {
            texto = textoDoNumero(f64());
        } else if (t == tipo::String || t == 16 /* XmlElement */) {
            texto = this->texto();
        } else if (t == tipo::DateTime) {
            i64();
        } else if (t == 14 /* Guid */) {
            pula(16);
        } else if (t == tipo::ByteString) {
            this->texto();
        } else if (t == tipo::NodeId) {
            v.nodeId = nodeId();
        } else if (t == 18 /* ExpandedNodeId */) {
            v.nodeId = expandedNodeId();
        } else if (t == tipo::StatusCode) {
            texto = std::to_string(u32());
        } else if (t == 20 /* QualifiedName */) {
            u16();
            texto = this->texto();
        } else if (t == tipo::LocalizedText) {
            texto = localizedText();
        } else if (t == 22 /* ExtensionObject */) {
            pulaExtensao();
        } else if (t == 25 /* DiagnosticInfo */) {
            pulaDiagnostico();
        } else {
            throw ErroProtocolo("tipo de variante não suportado");
        }
        // Array elements are decoded only to reach the fields after them; the text of an array
        // stays empty.
        if (!lista) v.texto = std::move(texto);
    }
    if (forma & 0x40) {
        const std::int32_t dimensoes = quantidade(4);
        for (std::int32_t i = 0; i < dimensoes; ++i) u32();
    }
    return v;
}

// The mask says which fields are present. The source time and its picoseconds come before the
// server time, which is why bit 0x10 is tested ahead of 0x08.
ValorLido Leitor::dataValue() {
    ValorLido r;
    const std::uint8_t mascara = u8();
    if (mascara & 0x01) r.valor = variante();
    if (mascara & 0x02) r.status = u32();
    std::int64_t servidor = 0;
    if (mascara & 0x04) r.tempo = i64();
    if (mascara & 0x10) u16();
    if (mascara & 0x08) servidor = i64();
    if (mascara & 0x20) u16();
    // The server's time stands in when the source time is absent or zero.
    if (r.tempo == 0) r.tempo = servidor;
    // A value that came with a status that is not good is dropped, while the status and time
    // remain for the caller.
    if (!statusBom(r.status)) r.valor = {};
    return r;
}

}  // namespace orvex::opcua
