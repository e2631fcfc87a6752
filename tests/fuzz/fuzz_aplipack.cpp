// Fuzz target of the "Aplipack" conveyor's messages: the whole input is one message as the
// station's client socket receives it; its fields are read as the reading step reads them.

#include "channels/CamposAplipack.h"
#include "channels/CanalPerifericos.h"
#include "common/TextRules.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

using namespace orvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QString mensagem = trimControl(fuzz::textoDoPeer(bytes));
    const TCamposAplipack campos = LeCamposAplipack(mensagem);
    fuzz::exige(
        campos.codigo.size() <= 7 && campos.produto.size() <= 6 && campos.copiados.size() <= 3,
        "every field lies within its positions");
    const QString campoPeso = mensagem.mid(20, 5);
    if (campos.quilos)
        fuzz::exige(!std::isnan(*campos.quilos) ||
                        campoPeso.contains(QLatin1String("nan"), Qt::CaseInsensitive),
                    "a weight that reads is a number");
    const QString produto = TCanalPerifericos::CompletaZerosEsquerda(campos.produto, 9);
    fuzz::exige(produto.size() == 9, "the product code fills its nine places");
    return 0;
}
