// The library's C entry points over the OPC UA client: a table of connections, each with its
// groups and items, behind the one lock that serialises every call.

#include "channels/opcua/ClienteUA.h"
#include "channels/opcua/OrvexOPC.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

using namespace orvex::opcua;

// AddOPCItem fills both fields once. Reads use only the node, while writes also use the stored
// type, so a write needs no extra request to learn what to convert to.
struct Item {
    NodeId no;
    std::uint8_t tipo = tipo::String;  // data type the writes convert to
};

struct Grupo {
    std::map<std::int32_t, Item> itens;
};

// An entry enters the table only with a client that has connected, so the other calls use
// `cliente` without a null test. `navegado` is kept apart from `nomes` because a browse that found
// no names also counts as done.
struct Conexao {
    std::unique_ptr<ClienteUA> cliente;
    std::map<std::int32_t, Grupo> grupos;
    std::vector<std::string> nomes;
    bool navegado = false;
};

// The mutex is not recursive: an entry point takes it once and the helpers of this namespace rely
// on it being held. An entry point that called another locking one would deadlock.
std::mutex& trava() {
    static std::mutex m;
    return m;
}

// A std::map keeps its elements in place when others are added, so the pointers that conexao() and
// item() return stay valid until that very entry is erased.
std::map<std::int32_t, Conexao>& conexoes() {
    static std::map<std::int32_t, Conexao> c;
    return c;
}

std::int32_t proximoHandle = 0;

// Connections, groups and items draw from one counter. Handles run from 1 to 0x3FFFFFFF and then
// start again at 1, so a handle is never 0 and never looks like a negative result code.
std::int32_t novoHandle() {
    proximoHandle = proximoHandle >= 0x3FFFFFFF ? 1 : proximoHandle + 1;
    return proximoHandle;
}

Conexao* conexao(std::int32_t handle) {
    auto it = conexoes().find(handle);
    return it == conexoes().end() ? nullptr : &it->second;
}

// Each level is searched with find, not operator[], so an unknown handle yields null and leaves no
// empty connection or group behind.
Item* item(std::int32_t c, std::int32_t g, std::int32_t i) {
    Conexao* con = conexao(c);
    if (!con) return nullptr;
    auto grupo = con->grupos.find(g);
    if (grupo == con->grupos.end()) return nullptr;
    auto it = grupo->second.itens.find(i);
    return it == grupo->second.itens.end() ? nullptr : &it->second;
}

// The name must not be null. "ns=2;s=Peso" is parsed as it stands, while plain "Peso" does not
// parse and becomes the string identifier "Peso" in namespace 1.
NodeId noDoItem(const char* nome) {
    if (auto id = nodeIdDoTexto(nome)) return *id;
    NodeId id;
    id.ns = 1;
    id.tipo = NodeId::Tipo::Texto;
    id.texto = nome;
    return id;
}

// The type a write converts to: the node's data type when it is a built-in scalar type, else the
// type of its present value, else a string.
std::uint8_t tipoDeEscrita(ClienteUA& cliente, const NodeId& no) {
    const ValorLido tipoDado = cliente.le(no, kAtributoTipoDado);
    // The exception leaves through comCliente as ORVEX_OPC_ERRO_STATUS, so an item whose data type
    // cannot be read is not added.
    if (!statusBom(tipoDado.status)) throw ErroServico(tipoDado.status);
    const NodeId& t = tipoDado.valor.nodeId;
    // In namespace 0 the numeric ids of the built-in types equal the variant type ids, so the
    // number is used directly: i=10 gives Float. A DateTime (13) lies outside the range and goes
    // on to the present value.
    if (t.ns == 0 && t.tipo == NodeId::Tipo::Numerico && t.numero >= tipo::Boolean &&
        t.numero <= tipo::String)
        return static_cast<std::uint8_t>(t.numero);
    // A null value has type 0, below Boolean, and so ends as String.
    const ValorLido valor = cliente.le(no, kAtributoValor);
    if (valor.valor.tipo >= tipo::Boolean && valor.valor.tipo <= tipo::String)
        return valor.valor.tipo;
    return tipo::String;
}

// Runs a call on a connection's client; a lost link answers ORVEX_OPC_ERRO_COMUNICACAO.
template <typename F>
std::int32_t comCliente(std::int32_t c, F&& f) {
    Conexao* con = conexao(c);
    if (!con) return ORVEX_OPC_ERRO_HANDLE;
    if (!con->cliente->conectado()) return ORVEX_OPC_ERRO_COMUNICACAO;
    // The two specific handlers must stand before std::exception, which would otherwise take the
    // conversion error and report it as a lost link. Catching here also keeps these exceptions
    // from unwinding into the C caller.
    try {
        return f(*con);
    } catch (const ErroServico&) {
        return ORVEX_OPC_ERRO_STATUS;
    } catch (const std::invalid_argument&) {
        return ORVEX_OPC_ERRO_VALOR;
    } catch (const std::exception&) {
        return ORVEX_OPC_ERRO_COMUNICACAO;
    }
}

void copiaTexto(const std::string& texto, char* buffer, std::int32_t tamanho) {
    if (!buffer || tamanho <= 0) return;
    // One byte is reserved for the terminator: a buffer of 5 bytes receives "1234" from
    // "12345678". The size counts bytes, not characters.
    const std::size_t n = std::min(texto.size(), static_cast<std::size_t>(tamanho - 1));
    std::memcpy(buffer, texto.data(), n);
    buffer[n] = '\0';
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ConnectOPC(const char* maquina, const char* servidor,
                                                          int32_t) {
    std::lock_guard l(trava());
    if (!servidor || (maquina && *maquina)) return -1;
    // The client stays local until it has connected, so a failed attempt destroys it and leaves
    // neither a handle nor a table entry.
    auto cliente = std::make_unique<ClienteUA>(std::chrono::milliseconds(ORVEX_OPC_LIMITE_MS));
    try {
        cliente->conecta(servidor);
    } catch (const std::exception&) {
        return -1;
    }
    const std::int32_t h = novoHandle();
    conexoes()[h].cliente = std::move(cliente);
    return h;
}

__attribute__((visibility("default"))) int32_t AddOPCGroup(int32_t c, const char*, int32_t*,
                                                           float*) {
    std::lock_guard l(trava());
    Conexao* con = conexao(c);
    if (!con) return -1;
    const std::int32_t h = novoHandle();
    // operator[] is used for its effect: it creates the empty group under the new handle.
    con->grupos[h];
    return h;
}

__attribute__((visibility("default"))) int32_t NumberOfOPCItems(int32_t c) {
    std::lock_guard l(trava());
    const std::int32_t r = comCliente(c, [](Conexao& con) {
        // The server is browsed once per connection and later calls answer from the stored names.
        // If the browse throws, the flag stays false and a later call may try again.
        if (!con.navegado) {
            con.nomes = con.cliente->navegaObjetos(ORVEX_OPC_MAXIMO_NOMES);
            con.navegado = true;
        }
        return static_cast<std::int32_t>(con.nomes.size());
    });
    // The distinct error codes are folded into -1, the one failure value this call reports.
    return r < 0 ? -1 : r;
}

__attribute__((visibility("default"))) int32_t GetOPCItemName(int32_t c, int32_t numero,
                                                              char* buffer, int32_t tamanho) {
    std::lock_guard l(trava());
    Conexao* con = conexao(c);
    // The names come from NumberOfOPCItems, so until that call has succeeded every number is out
    // of range. The server is not contacted here.
    if (!con || numero < 0 || static_cast<std::size_t>(numero) >= con->nomes.size()) {
        copiaTexto({}, buffer, tamanho);
        return ORVEX_OPC_ERRO_HANDLE;
    }
    copiaTexto(con->nomes[static_cast<std::size_t>(numero)], buffer, tamanho);
    return ORVEX_OPC_OK;
}

__attribute__((visibility("default"))) int32_t AddOPCItem(int32_t c, int32_t g, const char* nome) {
    std::lock_guard l(trava());
    if (!nome || !*nome) return ORVEX_OPC_ERRO_HANDLE;
    return comCliente(c, [&](Conexao& con) -> std::int32_t {
        auto grupo = con.grupos.find(g);
        if (grupo == con.grupos.end()) return ORVEX_OPC_ERRO_HANDLE;
        Item novo;
        novo.no = noDoItem(nome);
        // This asks the server and may throw. It runs before the handle is drawn and the item
        // stored, so a failure leaves the group as it was.
        novo.tipo = tipoDeEscrita(*con.cliente, novo.no);
        const std::int32_t h = novoHandle();
        grupo->second.itens[h] = std::move(novo);
        return h;
    });
}

__attribute__((visibility("default"))) int32_t ReadOPCItem(int32_t c, int32_t g, int32_t i,
                                                           char* valor, int32_t tamanho,
                                                           int64_t* tempo, int32_t* qualidade) {
    std::lock_guard l(trava());
    // The pointer stays valid through the read because the lock is held and nothing in between
    // erases items. If the read throws, the caller's buffer, time and quality are left untouched.
    const Item* it = item(c, g, i);
    if (!it) return ORVEX_OPC_ERRO_HANDLE;
    return comCliente(c, [&](Conexao& con) {
        const ValorLido lido = con.cliente->le(it->no, kAtributoValor);
        copiaTexto(lido.valor.texto, valor, tamanho);
        if (tempo) *tempo = lido.tempo;
        // The top two bits of the status decide: 00 is good (192), 01 uncertain (64), the rest bad
        // (0). For example 0x40000000 >> 30 is 1 and gives 64, while 0x80000000 >> 30 is 2 and
        // gives 0.
        if (qualidade)
            *qualidade = statusBom(lido.status) ? 192 : (lido.status >> 30) == 1 ? 64 : 0;
        return ORVEX_OPC_OK;
    });
}

__attribute__((visibility("default"))) int32_t ConvertFileTimeToVBDate(const int64_t* tempo,
                                                                       double* data) {
    if (!tempo || !data) return ORVEX_OPC_ERRO_HANDLE;
    // Days from 1601-01-01 to 1899-12-30, the station clock's day 0.
    constexpr double kDias1601Ate1899 = 109205.0;
    // One day is 86400 s of 10,000,000 ticks. A file time of 109206.5 days gives 1.5, noon of
    // 1899-12-31. No lock is taken since no shared state is touched.
    constexpr double kTicksPorDia = 864000000000.0;
    *data = static_cast<double>(*tempo) / kTicksPorDia - kDias1601Ate1899;
    return ORVEX_OPC_OK;
}

__attribute__((visibility("default"))) int32_t WriteOPCItem(int32_t c, int32_t g, int32_t i,
                                                            const char* valor, int32_t) {
    std::lock_guard l(trava());
    const Item* it = item(c, g, i);
    if (!it || !valor) return ORVEX_OPC_ERRO_HANDLE;
    return comCliente(c, [&](Conexao& con) {
        // The text is converted to the type stored with the item, so a data type changed on the
        // server is noticed only once the item is added again.
        const std::uint32_t status = con.cliente->escreve(it->no, it->tipo, valor);
        return statusBom(status) ? ORVEX_OPC_OK : ORVEX_OPC_ERRO_STATUS;
    });
}

__attribute__((visibility("default"))) int32_t RemoveOPCItem(int32_t c, int32_t g, int32_t i) {
    std::lock_guard l(trava());
    Conexao* con = conexao(c);
    // The group is checked first because grupos[g] below would create a missing one. Removal
    // concerns only the local table and works on a lost link too.
    if (!con || !con->grupos.count(g)) return ORVEX_OPC_ERRO_HANDLE;
    return con->grupos[g].itens.erase(i) ? ORVEX_OPC_OK : ORVEX_OPC_ERRO_HANDLE;
}

__attribute__((visibility("default"))) int32_t RemoveOPCGroup(int32_t c, int32_t g) {
    std::lock_guard l(trava());
    Conexao* con = conexao(c);
    // Erasing the group drops its items with it, and their handles then answer
    // ORVEX_OPC_ERRO_HANDLE.
    return con && con->grupos.erase(g) ? ORVEX_OPC_OK : ORVEX_OPC_ERRO_HANDLE;
}

__attribute__((visibility("default"))) int32_t DisconnectOPC(int32_t c) {
    std::lock_guard l(trava());
    Conexao* con = conexao(c);
    if (!con) return ORVEX_OPC_ERRO_HANDLE;
    // No conectado() test here: this call is also how a connection with a lost link is released.
    // The erase destroys the client with all its groups and items, so `con` must not be used after
    // it.
    con->cliente->fecha();
    conexoes().erase(c);
    return ORVEX_OPC_OK;
}

}  // extern "C"
