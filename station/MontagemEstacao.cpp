#include "station/MontagemEstacao.h"

#include "channels/CanalOPC.h"
#include "channels/CanalPerifericos.h"
#include "station/ProcessoRegistro.h"
#include "station/U_ProducaoAutomatizada.h"

namespace orvex {

void MontaEstacao(TF_ProducaoAutomatizada& janela) {
    // An "Asuan" line's boxes come from its PLC; every other line's from its devices.
    janela.setFabricaCanal([&janela]() -> std::unique_ptr<TCanalLeitura> {
        if (janela.linhaAtual(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString() == u"Asuan")
            return std::make_unique<TCanalOPC>();
        return std::make_unique<TCanalPerifericos>();
    });
    janela.setFabricaProcesso([&janela] { return std::make_unique<TProcessoRegistro>(janela); });
}

}  // namespace orvex
