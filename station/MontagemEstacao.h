#pragma once
// Puts a station window together with its real parts: the devices' channel and the per-box
// processing. Without this, a window runs with no device and registers nothing (as tests use it).

namespace orvex {

class TF_ProducaoAutomatizada;

void MontaEstacao(TF_ProducaoAutomatizada& janela);

}  // namespace orvex
