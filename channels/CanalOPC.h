#pragma once
// The channel of an "Asuan" line: the conveyor's PLC, reached through the station's OPC client
// library (loaded at run time from the executable's folder). The PLC raises an identifier item
// when a box's data waits in 32 data items, one character code each; the station takes the data,
// resets the identifier and says when it is ready for the next box through its write item.
//
// Set-up runs on the device thread inside the reading thread's construction; the reading step
// polls the identifier on the reading thread; the handshake writes come from the device
// thread. The library serialises the calls; this channel guards its handles.

#include "channels/CanalLeitura.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvex {

// The eleven operations of the loaded library. Stays loaded for the life of the process.
struct TBibliotecaOPC {
    int32_t (*ConnectOPC)(const char*, const char*, int32_t);
    int32_t (*AddOPCGroup)(int32_t, const char*, int32_t*, float*);
    int32_t (*NumberOfOPCItems)(int32_t);
    int32_t (*GetOPCItemName)(int32_t, int32_t, char*, int32_t);
    int32_t (*AddOPCItem)(int32_t, int32_t, const char*);
    int32_t (*ReadOPCItem)(int32_t, int32_t, int32_t, char*, int32_t, int64_t*, int32_t*);
    int32_t (*ConvertFileTimeToVBDate)(const int64_t*, double*);
    int32_t (*WriteOPCItem)(int32_t, int32_t, int32_t, const char*, int32_t);
    int32_t (*RemoveOPCItem)(int32_t, int32_t, int32_t);
    int32_t (*RemoveOPCGroup)(int32_t, int32_t);
    int32_t (*DisconnectOPC)(int32_t);

    // The library in `pasta` (loaded once per path); raises with the operator's message when
    // the file is missing, or with the system's when it does not load.
    static const TBibliotecaOPC& carrega(const QString& pasta);
};

class TCanalOPC : public TCanalLeitura {
public:
    // Slots of the items: the data characters 0..31 and the handshake items.
    static constexpr int QtdeTagLeitura = 31;
    static constexpr int kSlotImpressaoL1 = 96, kSlotImpressaoL2 = 97, kSlotPronto = 98,
                         kSlotIdentificador = 99;

    // `pastaBiblioteca`: where the library is looked for; the executable's folder when empty.
    explicit TCanalOPC(QString pastaBiblioteca = {});
    ~TCanalOPC() override;

    // Connects to the PLC and adds its items (ConectaOPC); a PLC that cannot be reached stops
    // the station.
    void abre(TContextoCanal& ctx) override;
    QString LeituraEsteira(TContextoCanal& ctx) override;
    // Removes the items and the group and disconnects; no reconnection follows.
    void fecha() override;
    // The run's state as the PLC's handshake items say it.
    void sinaliza(SinalEstacao sinal) override;

    void ConectaOPC(TContextoCanal& ctx);
    // Writes a value to a PLC slot; device thread.
    void EscreveItemOPC(int slot, const QString& valor);
    // Tells the PLC that a label was printed (the station computers' slots).
    void Impressao();

    // Item names from the PLC parameters, and the set-up's result, for tests.
    QString TagServer, TagIdent, TagRead, TagWrite;
    const QString TagImpL1 = QStringLiteral("HeartBit_Linha01");
    const QString TagImpL2 = QStringLiteral("HeartBit_Linha02");
    QStringList myitemlist;
    int conexao() const;
    int mynumselecteditems() const;

private:
    enum class Resultado { Lido, Falhou, LinkPerdido };
    void carregaParametros(TContextoCanal& ctx);
    bool ConectaServidorOPC(const QString& servidor);
    void adicionaItens(TContextoCanal& ctx, bool registra);
    bool AdicionaItemOPC(const QString& nome, int slot);
    void registraErroSetup(TContextoCanal& ctx, const TMensagemErro& mensagem);
    void desconecta();
    // Reads a slot's text; a lost link closes the connection.
    Resultado leSlot(int slot, QString& texto);
    bool identificadorErguido(TErroCaixa& erro, bool& linkPerdido);
    // One pass of the handshake: the box string, empty when there is none; an error in `erro`.
    QString passo(TContextoCanal& ctx, TErroCaixa& erro, bool& linkPerdido);
    bool reconecta(TContextoCanal& ctx);
    bool pausa(TContextoCanal& ctx, std::chrono::milliseconds espera);

    QString pasta_;
    const TBibliotecaOPC* lib_ = nullptr;
    // Handles, guarded: the reading thread reads and reconnects while the device thread writes
    // the handshake and disconnects.
    mutable std::mutex mutex_;
    int32_t myconnectionhandle = -1;
    int32_t mygrouphandle = 0;
    int16_t mynumselecteditems_ = 0;
    std::array<int32_t, 100> itens_{};  // item handle per slot, 0 when not added
    int32_t myquality = 0;              // of the last read
    double mytimestamp = 0;             // of the last read, in days since 1899-12-30
    bool desligado_ = false;            // disconnected by the window: no reconnection
    // Station computers of conveyor lines 1 and 2 (settings "estacao_esteira_linha_1" and "_2").
    QString estacaoLinha1_, estacaoLinha2_;
    // The error of the failure in progress: the same error again adds no row.
    QString falhaAtual_;
    std::chrono::milliseconds espera_{0};
};

}  // namespace orvex
