#include "station/MontagemEstacao.h"

#include "channels/CanalPerifericos.h"
#include "station/ProcessoRegistro.h"
#include "station/U_ProducaoAutomatizada.h"

namespace orvex {

void MontaEstacao(TF_ProducaoAutomatizada& janela) {
    janela.setFabricaCanal([] { return std::make_unique<TCanalPerifericos>(); });
    janela.setFabricaProcesso([&janela] { return std::make_unique<TProcessoRegistro>(janela); });
}

}  // namespace orvex
