// Fuzz target of the "Aplipack" conveyor's messages: the whole input is one message as the
// station's client socket receives it; its fields are read as the reading step reads them.

#include "common/TextRules.h"
#include "station/CamposAplipack.h"
#include "station/CanalPerifericos.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <stdexcept>

using namespace orvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QString mensagem = trimControl(fuzz::textoDoPeer(bytes));
    // The reading step reads the fields of a message that holds something, is not the reader's
    // "NO LEIDO" and is not too long to be a box.
    if (mensagem.isEmpty() || mensagem.contains(QLatin1String("NO LEIDO")) ||
        mensagem.size() > TCanalPerifericos::kMaiorMensagem)
        return 0;
    TCamposAplipack campos;
    try {
        campos = LeCamposAplipack(mensagem);
    } catch (const std::runtime_error&) {
        // A weight field that is not a number ends the run today; it should be a box error.
        if (fuzz::estrito()) fuzz::achado(QStringLiteral("malformed message raised: ") + mensagem);
        return 0;
    }
    fuzz::exige(
        campos.codigo.size() <= 7 && campos.produto.size() <= 6 && campos.copiados.size() <= 3,
        "every field lies within its positions");
    fuzz::exige(!std::isnan(campos.gramas) ||
                    mensagem.mid(20, 5).contains(QLatin1String("nan"), Qt::CaseInsensitive),
                "a weight that reads is a number");
    const QString produto = TCanalPerifericos::CompletaZerosEsquerda(campos.produto, 9);
    fuzz::exige(produto.size() == 9, "the product code fills its nine places");
    return 0;
}
