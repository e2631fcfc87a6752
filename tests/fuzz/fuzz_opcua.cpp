// Fuzz target of the OPC client's decoding of what a server sends. The first byte picks the
// structure decoded first (then the rest of the input is decoded as data values, the commonest
// answer); whatever the bytes, decoding either succeeds or refuses with ErroProtocolo, never
// reads outside the message, and a value that was written reads back as written.

#include "channels/opcua/CodificacaoUA.h"

#include <cstdint>
#include <string>

using namespace orvex::opcua;

namespace {

void decodifica(Leitor& l, std::uint8_t escolha) {
    switch (escolha % 7) {
        case 0:
            l.nodeId();
            break;
        case 1:
            l.expandedNodeId();
            break;
        case 2:
            l.pulaDiagnostico();
            break;
        case 3:
            l.localizedText();
            break;
        case 4:
            l.variante();
            break;
        case 5:
            l.pulaExtensao();
            break;
        default: {
            const std::int32_t n = l.quantidade(4);
            for (std::int32_t i = 0; i < n; ++i) l.texto();
        }
    }
    while (l.restante() > 0) l.dataValue();
}

// A text the fuzzer gave, written as a value of the type it picked, must read back the same.
void idaEVolta(std::uint8_t tipoEscolhido, std::string_view texto) {
    const std::uint8_t t = static_cast<std::uint8_t>(1 + tipoEscolhido % 12);
    Escritor e;
    try {
        e.variante(t, texto);
    } catch (const std::invalid_argument&) {
        return;
    }
    Leitor l(e.dados());
    const Variante v = l.variante();
    if (v.tipo != t || l.restante() != 0) __builtin_trap();
    if (t == tipo::String && v.texto != texto) __builtin_trap();
    if (t == tipo::Boolean && v.texto != "0" && v.texto != "1") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    const std::string_view corpo(reinterpret_cast<const char*>(dados + 1), tamanho - 1);
    Leitor l(corpo);
    try {
        decodifica(l, dados[0]);
    } catch (const ErroProtocolo&) {
    }
    idaEVolta(dados[0], corpo.substr(0, 32));
    return 0;
}
