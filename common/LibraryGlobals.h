#pragma once
// The library's process-wide objects, each reached through one reference that is set when the
// object is created and cleared when it is freed.

#include <atomic>

namespace orvex {

class TDataModule_Library;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
class TF_Erro;
class TF_ProducaoAutomatizada;
class TThreadLeitura;

struct LibraryGlobals {
    TDataModule_Library* DataModule_Library = nullptr;
    TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
    TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
    TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
    TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;
    TF_Erro* F_Erro = nullptr;
    TF_ProducaoAutomatizada* F_ProducaoAutomatizada = nullptr;
    // The one running reading thread: set by the start button, cleared by the window's close
    // and by the thread's end.
    std::atomic<TThreadLeitura*> ThreadLeitura{nullptr};
};

LibraryGlobals& globals();

}  // namespace orvex
