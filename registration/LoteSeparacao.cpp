#include "registration/LoteSeparacao.h"

#include "common/TextLiteral.h"
#include "database/Connection.h"
#include "database/WriteLocks.h"
#include "registration/ConsultasProcessamento.h"
#include "registration/MensagensCaixa.h"
#include "registration/PassosCaixa.h"

#include <cmath>
#include <limits>

namespace orvex {

namespace m = mensagens_caixa;

namespace {

// Nearest integer, halves to even (the default rounding mode).
double arredonda(double valor) {
    return std::nearbyint(valor);
}

}  // namespace

TLoteSeparacao::TLoteSeparacao(TCaixa& caixa, const TAcessoBanco& banco, QDate diaProducao,
                               QDateTime agora)
    : caixa_(caixa), banco_(banco), dia_(diaProducao), agora_(std::move(agora)) {}

double TLoteSeparacao::ordem() const {
    return caixa_.ordemProducao[s("ID_TABELA_PCP")].toDouble();
}

qint64 TLoteSeparacao::totalComCaixa() const {
    return caixa::gramas(totais_[s("TOTAL_PESO_LIQUIDO")].toDouble()) + caixa::gramas(pesoCaixa());
}

double TLoteSeparacao::mediaLote() const {
    return totais_[s("MEDIA_PESO_LIQUIDO")].toDouble();
}

bool TLoteSeparacao::jaNoLote() const {
    return preEtiqueta_[s("id_lote_separacao")].toDouble() > 0;
}

qint64 TLoteSeparacao::acrescimoOrdem() const {
    const bool contada = jaNoLote() && preEtiqueta_[s("id_tabela_pcp")].toDouble() == ordem();
    return caixa::gramas(pesoCaixa()) -
           (contada ? caixa::gramas(preEtiqueta_[s("peso_liquido")].toDouble()) : 0);
}

Params TLoteSeparacao::ParametrosDestino(const TCaixa& caixa) {
    Params p;
    p[s("id_tabela_pcp")] = caixa.ordemProducao[s("ID_TABELA_PCP")].toDouble();
    p[s("sequencial_produto")] = caixa.FSequencialProduto.toDouble();
    return p;
}

Params TLoteSeparacao::ParametrosPreEtiqueta(const TCaixa& caixa) {
    Params id;
    id[s("id_pre_etiqueta")] = caixa::numeroPreEtiqueta(caixa.FNumeroCaixa);
    return id;
}

Params TLoteSeparacao::ParametrosLote(const TCaixa& caixa, QDate dia, double id) {
    Params l;
    l[s("data_producao")] = dia;
    l[s("sequencial_produto")] = caixa.FSequencialProduto.toDouble();
    // A whole number, so that the server compares it with the lot's key through its index.
    l[s("id_lote_separacao")] = Value(static_cast<long long>(id));
    return l;
}

Backend::Read TLoteSeparacao::LeituraPreEtiqueta(const TCaixa& caixa) {
    return TAcessoBanco::leituraPrimeiraLinha(consultas::PreEtiquetaLote,
                                              ParametrosPreEtiqueta(caixa));
}

std::vector<Backend::Read> TLoteSeparacao::LeiturasIniciais(const TCaixa& caixa,
                                                            QDate diaProducao) {
    return {TAcessoBanco::leituraPrimeiraLinha(consultas::Q_DestinoOP, ParametrosDestino(caixa)),
            LeituraPreEtiqueta(caixa),
            TAcessoBanco::leituraPrimeiraLinha(consultas::Q_LoteSeparacao,
                                               ParametrosLote(caixa, diaProducao, 0))};
}

void TLoteSeparacao::Executa() {
    destino_ = banco_.primeiraLinha(consultas::Q_DestinoOP, ParametrosDestino(caixa_));
    if (!destino_.existe() || destino_[s("UTILIZA_SEPARACAO_LOTE")].toInt() != 1) return;
    LePreEtiqueta();
    LeLoteAtual();
    if (destino_[s("CONTROLE_LOTE_POR_OP")].toInt() == 1) ControlaOrdem();
    if (!caixa_.vERRO.isEmpty()) return;
    if (jaNoLote())
        MantemLote();
    else
        DecideLote();
    if (destino_[s("UTILIZA_COLETA_LOTE")].toInt() == 1) Amostragem();
    AtualizaPreEtiqueta();
}

void TLoteSeparacao::LePreEtiqueta() {
    preEtiqueta_ = banco_.primeiraLinha(consultas::PreEtiquetaLote, ParametrosPreEtiqueta(caixa_));
}

TRegistro TLoteSeparacao::LeLote(double id) const {
    return banco_.primeiraLinha(consultas::Q_LoteSeparacao, ParametrosLote(caixa_, dia_, id));
}

// The day's newest lot of the product, its samples and its totals (these two read together).
void TLoteSeparacao::LeLoteAtual() {
    lote_ = LeLote(0);
    idLote_ = lote_[s("ID_LOTE_SEPARACAO")].toDouble();
    Params a;
    a[s("id_lote_separacao")] = idLote_;
    Params t;
    t[s("ID_LOTE_SEPARACAO")] = idLote_;
    if (idLote_ > 0)
        banco_.antecipa({TAcessoBanco::leituraPrimeiraLinha(consultas::Q_PreEtiquetaQtdAmostra, a),
                         TAcessoBanco::leituraPrimeiraLinha(consultas::TotaisLoteSeparacao, t)});
    qtdAmostras_ = banco_.valor(consultas::Q_PreEtiquetaQtdAmostra, a).toDouble();
    totais_ = idLote_ > 0 ? banco_.primeiraLinha(consultas::TotaisLoteSeparacao, t) : TRegistro();
    totalAmostraAutomatica_ = totais_[s("TOTAL_AMOSTRA_AUTOMATICA")].toDouble();
}

// An order of a destination that ties lots to orders is weighed to its end before another
// order of the same product starts. The order's own weight is that of its newest labelled boxes
// of the day.
void TLoteSeparacao::ControlaOrdem() {
    Params e;
    e[s("SEQUENCIAL_PRODUTO")] = caixa_.FSequencialProduto.toDouble();
    e[s("ID_TABELA_PCP")] = ordem();
    e[s("DATA_PRODUCAO")] = dia_;
    e[s("DIA_SEGUINTE")] = dia_.addDays(1);
    const TRegistro daOrdem = banco_.primeiraLinha(consultas::Q_PreEtiqueta, e);
    const qint64 peso = acrescimoOrdem();
    const qint64 produzir = caixa::gramas(destino_[s("QUANTIDADE_PRODUZIR")].toDouble());
    if (idLote_ > 0 && caixa::gramas(daOrdem[s("TOTAL_PESO_LIQUIDO")].toDouble()) + peso > produzir)
        caixa_.vERRO = m::ERROR_0021;
    Params p;
    p[s("sequencial_produto")] = caixa_.FSequencialProduto.toDouble();
    p[s("id_linha_producao")] = static_cast<double>(caixa_.vLinhaProducao);
    p[s("id_destino_abate")] = destino_[s("ID_DESTINO_ABATE")].toDouble();
    p[s("data_producao")] = dia_;
    const Query ativas = banco_.abre(consultas::Q_BuscaOPAtiva, p);
    const qint64 media = caixa::gramas(daOrdem[s("MEDIA_PESO_LIQUIDO")].toDouble());
    TErroCaixa outraOrdem;
    for (int i = 0; i < ativas.recordCount() && caixa_.vERRO.isEmpty(); ++i) {
        const double restante = ativas.fieldAt(i, s("RESTANTE")).toDouble();
        if (ativas.fieldAt(i, s("ID_TABELA_PCP")).toDouble() == ordem()) {
            if (caixa::gramas(restante) < peso) caixa_.vERRO = m::ERROR_0021;
        } else if (caixa::gramas(restante) > media &&
                   caixa::gramas(ativas.fieldAt(i, s("peso_liquido")).toDouble()) > 0) {
            outraOrdem = m::ERROR_0022(ativas.fieldAt(i, s("ID_TABELA_PCP")).toString(), restante);
        }
    }
    if (caixa_.vERRO.isEmpty() && !outraOrdem.isEmpty()) caixa_.vERRO = outraOrdem;
}

// Weights of the lot are compared in whole grams.
void TLoteSeparacao::DecideLote() {
    const qint64 totalLote = totalComCaixa();
    const QDateTime criacao = totais_[s("DATA_CRIACAO")].toDateTime();
    const double parado = criacao.isValid() ? criacao.msecsTo(agora_) / 86400000.0
                                            : std::numeric_limits<double>::infinity();
    const bool cabe = totalLote <= caixa::gramas(lote_[s("PESO_LIMITE_LOTE")].toDouble()) ||
                      qtdAmostras_ != lote_[s("TOTAL_AMOSTRAS")].toDouble();
    if (idLote_ > 0 && cabe && parado <= destino_[s("TEMPO_PARADA_LOTE")].toDouble())
        ContinuaLote();
    else
        AbreNovoLote();
}

void TLoteSeparacao::ContinuaLote() {
    const qint64 totalLote = totalComCaixa();
    sequencia_ = totais_[s("ULTIMA_SEQUENCIA")].toDouble() + 1;
    pesoLoteComCaixa_ =
        caixa::gramas(lote_[s("PESO_PRODUZIDO")].toDouble()) + caixa::gramas(pesoCaixa());
    const bool cheio = caixa::gramas(lote_[s("PESO_LIMITE_LOTE")].toDouble()) <
                       totalLote + caixa::gramas(mediaLote());
    Params p;
    p[s("PESO_CAIXA")] = pesoCaixa();
    p[s("SITUACAO")] = cheio ? s("F") : s("A");
    p[s("ID_LOTE_SEPARACAO")] = idLote_;
    banco_.executa(consultas::SomaPesoLoteSeparacao, p);
}

void TLoteSeparacao::AbreNovoLote() {
    Params fecha;
    fecha[s("ID_LOTE_SEPARACAO")] = idLote_;
    banco_.executa(consultas::FechaLoteSeparacao, fecha);
    // The day's lots are numbered across products.
    banco_.conexao().takeLocks({lockKey(LockKind::SequenciaLoteDia, dia_.toJulianDay())});
    Params dia;
    dia[s("data_lote")] = dia_;
    const double sequenciaLote = banco_.valor(consultas::MaiorSequenciaLote, dia).toDouble() + 1;
    const bool porOrdem = destino_[s("CONTROLE_LOTE_POR_OP")].toInt() == 1;
    idLote_ = banco_.proximoValor(consultas::ProximoLoteSeparacao);
    Params p;
    p[s("id_lote_separacao")] = idLote_;
    p[s("codigo_empresa")] = caixa_.codigoEmpresaLinha;
    p[s("data_lote")] = dia_;
    p[s("sequencial_produto")] = caixa_.FSequencialProduto.toDouble();
    p[s("sequencia_lote")] = sequenciaLote;
    p[s("peso_limite_lote")] = destino_[porOrdem ? "QUANTIDADE_PRODUZIR" : "QTDE_MAXIMA_KG_LOTE"];
    p[s("peso_produzido")] = pesoCaixa();
    p[s("total_amostras")] = destino_[s("COLETA_PRIMEIRA_CAIXA_LOTE")].toDouble() +
                             destino_[s("COLETA_ULTIMA_CAIXA_LOTE")].toDouble() +
                             destino_[s("QTDE_CAIXA_COLETA_LOTE")].toDouble();
    p[s("situacao")] = s("A");
    banco_.executa(consultas::Q_InsereLoteSeparacao, p);
    sequencia_ = 1;
    totalAmostraAutomatica_ = 0;
    // The samples counted so far were the closed lot's.
    qtdAmostras_ = 0;
    pesoLoteComCaixa_ = caixa::gramas(pesoCaixa());
    lote_ = LeLote(idLote_);
}

// A box sent again keeps its lot and its place in it: the lot gains no box, and its weight takes
// only the change of the box's weight. The lot's state stays as it is (the lot may be closed, or
// no longer the day's newest).
void TLoteSeparacao::MantemLote() {
    idLote_ = preEtiqueta_[s("id_lote_separacao")].toDouble();
    sequencia_ = preEtiqueta_[s("sequencia_etiqueta")].toDouble();
    const qint64 diferenca =
        caixa::gramas(pesoCaixa()) - caixa::gramas(preEtiqueta_[s("peso_liquido")].toDouble());
    if (diferenca == 0) return;
    Params p;
    p[s("PESO_CAIXA")] = static_cast<double>(diferenca) / 1000.0;
    p[s("SITUACAO")] = LeLote(idLote_)[s("SITUACAO")];
    p[s("ID_LOTE_SEPARACAO")] = idLote_;
    banco_.executa(consultas::SomaPesoLoteSeparacao, p);
}

void TLoteSeparacao::Amostragem() {
    const bool aleatoria = destino_[s("COLETA_ALEATORIA_CAIXA_LOTE")].toInt() == 1;
    if (jaNoLote()) {
        // Its sampling was decided when it joined its lot: it is not selected again. A sample
        // comes back only once its collection is recorded and is then registered; any other box
        // is refused as every box that no rule selects.
        if (preEtiqueta_[s("amostra")].toString() != u"S" && !aleatoria)
            caixa_.vERRO = m::ERROR_0018;
        return;
    }
    const qint64 comProxima =
        caixa::gramas(lote_[s("PESO_PRODUZIDO")].toDouble()) + caixa::gramas(mediaLote());
    const bool primeira = destino_[s("COLETA_PRIMEIRA_CAIXA_LOTE")].toInt() == 1 && sequencia_ == 1;
    const bool ultima =
        destino_[s("COLETA_ULTIMA_CAIXA_LOTE")].toInt() == 1 &&
        (comProxima == caixa::gramas(lote_[s("PESO_LIMITE_LOTE")].toDouble()) ||
         comProxima >= caixa::gramas(destino_[s("QUANTIDADE_PRODUZIR")].toDouble()));
    if (primeira || ultima)
        amostra_ = true;
    else if (!aleatoria)
        caixa_.vERRO = m::ERROR_0018;
    else
        amostra_ = AmostraDistribuida();
    if (amostra_) caixa_.vERRO = m::ERROR_0020;
}

// Samples spread over the lot's weight: the k-th automatic sample is taken once the lot has
// produced k steps of its limit divided by the sample slots.
bool TLoteSeparacao::AmostraDistribuida() const {
    const double primeira = destino_[s("COLETA_PRIMEIRA_CAIXA_LOTE")].toDouble();
    const double vagas = primeira + destino_[s("COLETA_ULTIMA_CAIXA_LOTE")].toDouble() +
                         destino_[s("QTDE_CAIXA_COLETA_LOTE")].toDouble() - 1;
    // Without a slot to spread over there is no spread sample (and no division by zero).
    if (vagas <= 0) return false;
    const double passo = arredonda(lote_[s("PESO_LIMITE_LOTE")].toDouble() / vagas);
    const double posicao = totalAmostraAutomatica_ - primeira + 1;
    const double limiar = posicao > 1 ? posicao * passo : passo;
    return arredonda(lote_[s("PESO_PRODUZIDO")].toDouble()) >= limiar;
}

// The lot's last box is the one that completes it: its own sample is the last one the lot takes,
// or with its weight the lot reaches the order item's quantity. Samples counted before the box
// are its own lot's: a new lot's first box is not the last for the lot before it. A box after
// the last sample is not the last again, and a lot without samples to take is not complete by
// its samples: each order such boxes feed would look finished to the order control.
bool TLoteSeparacao::UltimaEtiquetaLote() const {
    const double totalAmostras = lote_[s("TOTAL_AMOSTRAS")].toDouble();
    return (amostra_ && qtdAmostras_ + 1 == totalAmostras) ||
           pesoLoteComCaixa_ >= caixa::gramas(destino_[s("QUANTIDADE_PRODUZIR")].toDouble());
}

// A box sent again keeps its time in the lot, its sample marks and whether it was the lot's last;
// its weight, tare, pieces and order are those it has now.
void TLoteSeparacao::AtualizaPreEtiqueta() {
    const bool mantida = jaNoLote();
    Params p;
    p[s("peso_liquido")] = pesoCaixa();
    p[s("tara")] = caixa_.p_tara;
    p[s("pecas")] = caixa_.FPecas.trimmed().toInt();
    p[s("id_lote_separacao")] = idLote_;
    p[s("data_criacao")] = mantida ? preEtiqueta_[s("data_criacao")] : Value(agora_);
    p[s("sequencia_etiqueta")] = sequencia_;
    if (amostra_) {
        p[s("amostra")] = s("S");
        p[s("amostra_automatica")] = 1;
        p[s("data_separacao_amostra")] = agora_;
        p[s("user_separacao_amostra")] = banco_.usuario();
    } else {
        p[s("amostra")] = mantida ? preEtiqueta_[s("amostra")] : Value(s("N"));
        p[s("amostra_automatica")] = preEtiqueta_[s("amostra_automatica")];
        p[s("data_separacao_amostra")] = preEtiqueta_[s("data_separacao_amostra")];
        p[s("user_separacao_amostra")] = preEtiqueta_[s("user_separacao_amostra")];
    }
    p[s("ultima_etiqueta_lote")] =
        mantida ? preEtiqueta_[s("ultima_etiqueta_lote")] : Value(UltimaEtiquetaLote() ? 1 : 0);
    p[s("id_tabela_pcp")] = ordem();
    p[s("id_pre_etiqueta")] = caixa::numeroPreEtiqueta(caixa_.FNumeroCaixa);
    banco_.executa(consultas::Q_AlteraPreEtiqueta, p);
}

}  // namespace orvex
