// Fuzz target of the scale string reader. Field 0 holds the scale's layout as space-separated
// numbers (missing ones take the demo scale's settings); every further field is one text the
// scale sent: a serial packet handed to processarString, and the same text as a chunk of a
// network scale's stream, whose frames are processed as the reading step does.

#include "peripherals/U_RotinaBalanca.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace orvex;

namespace {

// The layout settings, in the order of field 0; the demo's scale: "E" at 1, 6 digits from 2
// with 3 decimals, stability by character, frames after STX.
struct Layout {
    int posicaoEstabilizacao = 1;
    QString caracterEstavel = QStringLiteral("E");
    int posicaoPeso = 2, tamanhoPeso = 6, casasDecimais = 3;
    int utilizaEstabilizacao = 1, verificacoes = 3, prt1 = 0, protocolo = 0, formaEnvio = 0;
    int posicaoSequencia = 0, tamanhoBuffer = 0, caracterInicio = 2;
};

// A setting within the range a scale model can have; out-of-range settings are not scale input.
int numero(const QStringList& t, int i, int padrao, int minimo, int maximo) {
    bool ok = false;
    const int v = i < t.size() ? t[i].toInt(&ok) : padrao;
    return ok ? std::clamp(v, minimo, maximo) : padrao;
}

Layout leLayout(const QByteArray& campo) {
    const QStringList t = QString::fromLatin1(campo).split(u' ', Qt::SkipEmptyParts);
    Layout l;
    l.posicaoEstabilizacao = numero(t, 0, l.posicaoEstabilizacao, 0, 64);
    if (t.size() > 1) l.caracterEstavel = t[1].left(1);
    l.posicaoPeso = numero(t, 2, l.posicaoPeso, 0, 64);
    l.tamanhoPeso = numero(t, 3, l.tamanhoPeso, 0, 64);
    l.casasDecimais = numero(t, 4, l.casasDecimais, 0, 10);
    l.utilizaEstabilizacao = numero(t, 5, l.utilizaEstabilizacao, 0, 2);
    l.verificacoes = numero(t, 6, l.verificacoes, 0, 10);
    l.prt1 = numero(t, 7, l.prt1, 0, 1);
    l.protocolo = numero(t, 8, l.protocolo, 0, 2);
    l.formaEnvio = numero(t, 9, l.formaEnvio, 0, 1);
    l.posicaoSequencia = numero(t, 10, l.posicaoSequencia, 0, 64);
    l.tamanhoBuffer = numero(t, 11, l.tamanhoBuffer, 0, 64);
    l.caracterInicio = numero(t, 12, l.caracterInicio, 0, 255);
    return l;
}

void configura(TBalanca& b, const Layout& l) {
    b.setPosicaoCaracterEstabilizacao(static_cast<std::int16_t>(l.posicaoEstabilizacao));
    b.setCaracterPesoEstavel(l.caracterEstavel);
    b.setPosicaoInicioPeso(static_cast<std::int16_t>(l.posicaoPeso));
    b.setTamanhoPeso(static_cast<std::int16_t>(l.tamanhoPeso));
    b.setCasasDecimaisPeso(static_cast<std::int16_t>(l.casasDecimais));
    b.setUtilizaEstabilizacaoBalanca(static_cast<std::int16_t>(l.utilizaEstabilizacao));
    b.setQuantidadeVerificacoesPeso(static_cast<std::int16_t>(l.verificacoes));
    b.setUtilizaProtocoloPrt1(l.prt1 == 1);
    b.setProtocoloCapturaPeso(static_cast<std::int16_t>(l.protocolo));
    b.setFormaEnvioPeso(static_cast<std::int16_t>(l.formaEnvio));
    b.setPosicaoInicioIndicadorPesagem(static_cast<std::int16_t>(l.posicaoSequencia));
    b.setTamanhoBuffer(static_cast<std::int16_t>(l.tamanhoBuffer));
    b.setCaracterInicioString(l.caracterInicio);
}

void verificaLeitura(const TBalanca& b) {
    fuzz::exige(std::isfinite(b.Peso()), "a weight read from a sane layout is a finite number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::vector<QByteArray> campos = fuzz::campos(dados, tamanho);
    const Layout layout = leLayout(campos.front());
    TBalanca serial, rede;
    configura(serial, layout);
    configura(rede, layout);
    const int quadro = layout.tamanhoBuffer != 0 ? layout.tamanhoBuffer : 25;
    for (std::size_t i = 1; i < campos.size(); ++i) {
        const QString texto = fuzz::textoDoPeer(campos[i]);
        serial.processarString(texto.trimmed());
        verificaLeitura(serial);

        rede.setUltimaLeituraBalanca(QDateTime::currentDateTime());
        const QString frame = rede.geraStringLeitura(texto);
        fuzz::exige(frame.isEmpty() || frame.size() == quadro,
                    "a network frame has exactly the frame length");
        fuzz::exige(rede.pendingTextSize() <= std::max(TBalanca::maxBufferedText, quadro),
                    "the network buffer stays bounded");
        if (!frame.isEmpty()) {
            rede.processarString(frame);
            verificaLeitura(rede);
        }
    }
    return 0;
}
