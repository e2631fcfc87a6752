// Fuzz target of the conveyors' message framer, which cuts a TCP byte stream into box messages.
// Field 0 names the conveyor ("A..." an "Aplipack" stream, anything else "Torfresma"); every
// further field is one read of the socket, and an empty field is the peer falling silent.
// Whatever the stream, no byte is lost but the line breaks that end messages, no message is empty
// and what waits for the end of its message stays bounded.

#include "channels/EnquadradorMensagens.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace orvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::vector<QByteArray> campos = fuzz::campos(dados, tamanho);
    const auto formato = campos.front().startsWith('A') ? TEnquadradorMensagens::Formato::Aplipack
                                                        : TEnquadradorMensagens::Formato::Torfresma;
    TEnquadradorMensagens enquadrador(formato);
    QByteArray recebido, entregue;
    const auto confere = [&](const std::vector<QByteArray>& mensagens) {
        for (const QByteArray& m : mensagens) {
            fuzz::exige(!m.isEmpty(), "no message is empty");
            entregue += m;
        }
    };
    for (std::size_t i = 1; i < campos.size(); ++i) {
        if (campos[i].isEmpty()) {
            confere(enquadrador.encerra());
            fuzz::exige(!enquadrador.temPendente(), "silence takes what was pending");
            continue;
        }
        recebido += campos[i];
        confere(enquadrador.recebe(campos[i]));
        fuzz::exige(recebido.size() - entregue.size() <= TEnquadradorMensagens::kMaiorMensagem +
                                                             recebido.count('\r') +
                                                             recebido.count('\n'),
                    "what waits for the end of its message stays bounded");
    }
    confere(enquadrador.encerra());
    QByteArray semQuebras = recebido;
    semQuebras.replace('\r', QByteArray()).replace('\n', QByteArray());
    fuzz::exige(entregue == semQuebras, "every byte but the line breaks reaches a message");
    return 0;
}
