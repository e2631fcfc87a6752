#pragma once
// Lot separation and sampling of a box whose order item goes to a destination that separates
// lots: the box joins the day's current lot of its product or opens a new one, may be set aside
// as a sample, and its pre-label row records all of it. Runs inside the box's transaction, which
// holds the database's write lock from its start, so the lot read and the lot writes are atomic
// with respect to other stations and processes.
//
// A lot is shared by every order and line of its product and day: its totals (weight, last
// sequence, samples, last box's time) are taken over all of its boxes. Only the order control of
// destinations that tie lots to the order looks at the order's own boxes.
//
// A box comes back after sampling refused it or set it aside (once its collection is recorded):
// its pre-label is then already in a lot, and its weight already counted there. Such a box keeps
// its lot, its place and its sample marks; the lot's weight follows only the change of the box's
// weight.

#include "registration/ProcessamentoCaixa.h"

#include <QDate>

namespace orvex {

class TLoteSeparacao {
public:
    // `diaProducao` is the box's production day: the lots of that day are the box's.
    TLoteSeparacao(TCaixa& caixa, const TAcessoBanco& banco, QDate diaProducao, QDateTime agora);

    // May set the box's error: ERROR_0018, ERROR_0020, ERROR_0021 or the built ERROR_0022.
    void Executa();
    // The first reads of a box's lot separation, for sending them ahead once the box's order
    // item and product are known: its order's destination, its pre-label and the day's newest
    // lot of its product.
    static std::vector<Backend::Read> LeiturasIniciais(const TCaixa& caixa, QDate diaProducao);
    static Backend::Read LeituraPreEtiqueta(const TCaixa& caixa);

private:
    double pesoCaixa() const { return caixa_.Peso_Gravar; }
    double ordem() const;
    double mediaLote() const;
    // The box's pre-label already belongs to a lot.
    bool jaNoLote() const;
    // The weight, in grams, that the box adds to what its order already counts for it.
    qint64 acrescimoOrdem() const;
    TRegistro LeLote(double id) const;
    static Params ParametrosDestino(const TCaixa& caixa);
    static Params ParametrosPreEtiqueta(const TCaixa& caixa);
    // One lot by its id, or the day's newest lot of the product with id 0.
    static Params ParametrosLote(const TCaixa& caixa, QDate dia, double id);
    void LePreEtiqueta();
    // The current lot's net weight with the box's, in grams.
    qint64 totalComCaixa() const;
    void LeLoteAtual();
    void ControlaOrdem();
    void DecideLote();
    void ContinuaLote();
    void AbreNovoLote();
    void MantemLote();
    void Amostragem();
    bool AmostraDistribuida() const;
    bool UltimaEtiquetaLote() const;
    void AtualizaPreEtiqueta();

    TCaixa& caixa_;
    const TAcessoBanco& banco_;
    QDate dia_;
    QDateTime agora_;
    TRegistro destino_;            // Q_DestinoOP
    TRegistro preEtiqueta_;        // PreEtiquetaLote of the box
    TRegistro lote_;               // Q_LoteSeparacao
    TRegistro totais_;             // TotaisLoteSeparacao of the current lot
    double qtdAmostras_ = 0;       // samples of the box's lot before the box
    qint64 pesoLoteComCaixa_ = 0;  // the box's lot's weight with the box, in grams
    double idLote_ = 0;
    double sequencia_ = 0;
    double totalAmostraAutomatica_ = 0;
    bool amostra_ = false;
};

}  // namespace orvex
