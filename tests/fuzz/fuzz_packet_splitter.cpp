// Fuzz target of the serial packet splitter (bar-code reader and scale ports). Field 0 is the
// start string, field 1 the stop string (at most 8 bytes each, as the settings hold them),
// field 2 the options "include-strings max-packet-size" (default "0 4096"); every further field
// is one chunk of bytes as the port delivered it.

#include "peripherals/PacketSplitter.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringList>

#include <algorithm>

using namespace orvex;

namespace {

struct Opcoes {
    bool incluiStrings = false;
    qsizetype maximo = PacketSplitter::defaultMaxPacketSize;
};

Opcoes leOpcoes(const QByteArray& campo) {
    const QStringList t = QString::fromLatin1(campo).split(u' ', Qt::SkipEmptyParts);
    Opcoes o;
    if (!t.isEmpty()) o.incluiStrings = t[0] == u"1";
    bool ok = false;
    const int maximo = t.size() > 1 ? t[1].toInt(&ok) : 0;
    if (ok) o.maximo = std::clamp(maximo, 1, 8192);
    return o;
}

QByteArray campo(const std::vector<QByteArray>& campos, std::size_t i) {
    return i < campos.size() ? campos[i].left(8) : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::vector<QByteArray> campos = fuzz::campos(dados, tamanho);
    const QString inicio = fuzz::textoDoPeer(campo(campos, 0));
    const QString fim = fuzz::textoDoPeer(campo(campos, 1));
    const Opcoes opcoes = leOpcoes(campo(campos, 2));

    PacketSplitter divisor;
    divisor.setStartString(inicio);
    divisor.setStopString(fim);
    divisor.setIncludeStrings(opcoes.incluiStrings);
    divisor.setMaxPacketSize(opcoes.maximo);
    const bool emQuadro = !inicio.isEmpty() || !fim.isEmpty();
    QByteArray pedaco;
    QObject::connect(&divisor, &PacketSplitter::packet, [&](const QString& pacote) {
        fuzz::exige(pacote.size() <= opcoes.maximo, "no packet is longer than the limit");
        if (!emQuadro) fuzz::exige(pacote == fuzz::textoDoPeer(pedaco), "a chunk is a packet");
        if (opcoes.incluiStrings && !inicio.isEmpty())
            fuzz::exige(pacote.startsWith(inicio), "a framed packet begins with the start string");
        if (opcoes.incluiStrings && !fim.isEmpty())
            fuzz::exige(pacote.endsWith(fim), "a framed packet ends with the stop string");
    });
    for (std::size_t i = 3; i < campos.size(); ++i) {
        pedaco = campos[i];
        divisor.feed(pedaco);
        fuzz::exige(divisor.bufferedSize() <= opcoes.maximo, "the buffer stays bounded");
    }
    return 0;
}
