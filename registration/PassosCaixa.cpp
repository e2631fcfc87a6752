#include "registration/PassosCaixa.h"

#include "common/Formats.h"
#include "database/Value.h"
#include "peripherals/TextRoutines.h"
#include "registration/ConsultasProcessamento.h"
#include "registration/MensagensCaixa.h"
#include "registration/NumeracaoCaixa.h"
#include "registration/TipoEsteira.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace m = mensagens_caixa;

namespace caixa {

Value numeroPreEtiqueta(const QString& FNumeroCaixa) {
    bool ok = false;
    const qlonglong numero = FNumeroCaixa.trimmed().toLongLong(&ok);
    return ok ? Value(static_cast<std::int64_t>(numero)) : Value::null();
}

double idOrdem(const Value& texto) {
    if (texto.isVoid()) return 0;
    bool ok = false;
    const double id = texto.toString().trimmed().toDouble(&ok);
    if (!ok)
        throw ConversionError(("'" + texto.toString() + "' is not a valid number").toStdString());
    return id;
}

Value nuloSeZero(double valor) {
    return valor == 0 ? Value::null() : Value(valor);
}

qint64 gramas(double kg) {
    return std::llround(kg * 1000.0);
}

double quilos(double kg) {
    return static_cast<double>(gramas(kg)) / 1000.0;
}

QDate diaDaCaixa(const TCaixa& caixa, QDate diaServidor) {
    if (caixa.data_producao.isVoid()) return diaServidor;
    const QDate dia = caixa.data_producao.toDateTime().date();
    return dia.isValid() ? dia : diaServidor;
}

namespace {

bool digitosOuBranco(const QString& campo) {
    const QString t = campo.trimmed();
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool StringCaixaBemFormada(const QString& s) {
    if (s.size() > mensagens_caixa::TamanhoTextoRecebido) return false;
    QString peso = text::copyText(s, 26, static_cast<int>(s.size()));
    text::removeFirst(peso, u'g');
    static const QRegularExpression pesoEmGramas(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    return digitosOuBranco(text::copyText(s, 1, 9)) && digitosOuBranco(text::copyText(s, 10, 10)) &&
           digitosOuBranco(text::copyText(s, 23, 2)) &&
           pesoEmGramas.match(peso.trimmed()).hasMatch();
}

}  // namespace caixa

namespace {

// "HH:MM" of a setting given as a time text or as a date-time.
QString horaMinuto(const Value& valor) {
    if (valor.isVoid()) return {};
    const QString texto = valor.toString().trimmed();
    if (texto.size() <= 5) return texto;
    bool ok = false;
    const QDateTime dt = Value::dateTimeFromSql(texto, &ok);
    return ok ? dt.toString(QStringLiteral("HH:mm")) : texto;
}

// A product code as the data string gives it (a number without leading zeros); empty when the
// pre-label has no product.
QString codigoProdutoNormalizado(const Value& codigo) {
    if (codigo.isVoid()) return {};
    const QString texto = codigo.toString().trimmed();
    bool numerico = false;
    const qlonglong numero = texto.toLongLong(&numerico);
    return numerico ? QString::number(numero) : texto;
}

// A number of the data string, which StringCaixaBemFormada has checked.
qlonglong numeroDaString(const QString& texto) {
    bool ok = false;
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    if (!ok) throw ConversionError(("'" + texto + "' is not a valid integer").toStdString());
    return n;
}

}  // namespace

TPassosCaixa::TPassosCaixa(TCaixa& caixa, const TAcessoBanco& banco,
                           const TContextoProcessamento& contexto, const TRegistro& parametros,
                           TPrevisaoLeituras* previsao)
    : caixa_(caixa),
      banco_(banco),
      contexto_(contexto),
      parametros_(parametros),
      previsao_(previsao) {}

void TPassosCaixa::LeRelogio() {
    agora_ = banco_.dataHoraServidor();
    const QString inicioDia = horaMinuto(parametros_[QStringLiteral("hora_inicio_dia")]);
    const QString horaTransacao = agora_.toString(QStringLiteral("HH:mm"));
    diaProducao_ = agora_.date();
    if (!inicioDia.isEmpty() && horaTransacao < inicioDia) diaProducao_ = diaProducao_.addDays(-1);
    if (previsao_) previsao_->dia = diaProducao_;
}

void TPassosCaixa::falha(const TErroCaixa& erro) {
    if (semErro()) caixa_.vERRO = erro;
}

// Product code (1-9), pre-label number (10-19), temperature (20), line type (21), pieces
// (23-24), weight in grams from 26. A string already refused by the reading step is only cut.
void TPassosCaixa::LeStringCaixa() {
    const QString& s = caixa_.FRetorno;
    const QString codigo = text::copyText(s, 1, 9).trimmed();
    caixa_.FNumeroCaixa = text::copyText(s, 10, 10);
    caixa_.FTemperatura = text::copyText(s, 20, 1);
    caixa_.FTipoLinha = text::copyText(s, 21, 1);
    caixa_.FPecas = text::copyText(s, 23, 2);
    caixa_.FPeso = text::copyText(s, 26, s.size());
    text::removeFirst(caixa_.FPeso, u'g');
    if (!semErro()) {
        caixa_.FCodigoProduto = codigo;
        return;
    }
    // A string that cannot be taken apart is the box's error, whatever channel it came from.
    if (!caixa::StringCaixaBemFormada(s)) {
        caixa_.FCodigoProduto = codigo;
        falha(m::ERROR_0019ComTexto(s));
        return;
    }
    caixa_.FCodigoProduto = codigo.isEmpty() ? QString() : QString::number(numeroDaString(codigo));
    if (caixa_.FCodigoProduto.isEmpty() || caixa_.FCodigoProduto == u"0") falha(m::ERROR_0001);
    if (caixa_.FNumeroCaixa.isEmpty() || caixa_.FNumeroCaixa == u"0000000000") falha(m::ERROR_0001);
}

Params TPassosCaixa::ParametrosPreEtiqueta() const {
    Params p;
    p[QStringLiteral("id_pre_etiqueta")] =
        caixa_.FNumeroCaixa.isEmpty() ? 0.0 : TextoParaReal(caixa_.FNumeroCaixa, 0);
    return p;
}

Params TPassosCaixa::ParametrosLinha(int linha) {
    Params l;
    l[QStringLiteral("id_linha_producao")] = linha;
    return l;
}

int TPassosCaixa::LinhaEstacao() const {
    return contexto_.linhaSelecionada[QStringLiteral("id_linha_producao")].toInt();
}

// The reads of a box whose string was read, sent together once its locks are asked for: the
// server's clock, whether its pre-label was used, the pre-label, and the line the pre-label most
// likely names, the last box's or else the station's (another line is read when the pre-label
// names it). With them go what that line and the last box's day foretell: the line's orders of
// the product and the company's box numbering.
void TPassosCaixa::AntecipaLeiturasDaCaixa() {
    if (!semErro()) return;
    const int linhaPrevista = previsao_ && previsao_->linha > 0 ? previsao_->linha : LinhaEstacao();
    std::vector<Backend::Read> leituras{
        TAcessoBanco::leituraDataHora(),
        TAcessoBanco::leituraPrimeiraLinha(consultas::CaixaJaUtilizada, ParametrosPreEtiqueta()),
        TAcessoBanco::leituraPrimeiraLinha(consultas::PreEtiquetaComEmpresa,
                                           ParametrosPreEtiqueta()),
        TAcessoBanco::leituraPrimeiraLinha(consultas::Q_LinhaProducao,
                                           ParametrosLinha(linhaPrevista))};
    if (previsao_ && previsao_->dia.isValid()) {
        leituras.push_back(
            {consultas::Q_OrdemProducaoDefault,
             ParametrosOrdensDefault(caixa_.FCodigoProduto, previsao_->dia, linhaPrevista),
             Backend::kAllRows});
        // The company's settings: no write of the box changes them.
        leituras.push_back(TAcessoBanco::leituraMantida(
            consultas::ParametroNumeroEtiqueta,
            ParametrosNumeracaoCaixa(
                contexto_.linhaSelecionada[QStringLiteral("codigo_empresa")])));
    }
    banco_.antecipa(leituras);
}

void TPassosCaixa::VerificaCaixaUtilizada(bool aceitaRespostaPerdida) {
    if (!semErro()) return;
    if (!banco_.primeiraLinha(consultas::CaixaJaUtilizada, ParametrosPreEtiqueta()).existe())
        return;
    if (aceitaRespostaPerdida) caixa_.respostaPerdida = RespostaPerdida();
    if (!caixa_.respostaPerdida) falha(m::ERROR_0005);
}

// The used pre-label's registration still waits for its reply, and this is exactly the string
// that registered it.
std::optional<TRespostaPerdida> TPassosCaixa::RespostaPerdida() const {
    Params p;
    p[QStringLiteral("id_pre_etiqueta")] = TextoParaReal(caixa_.FNumeroCaixa, 0);
    p[QStringLiteral("string_plc")] = caixa_.FRetorno;
    const TRegistro marca = banco_.primeiraLinha(consultas::RespostaPendente, p);
    if (!marca.existe()) return std::nullopt;
    return TRespostaPerdida{marca[QStringLiteral("id_lote_entrada")].toDouble(),
                            marca[QStringLiteral("impressa")].toInt() == 1};
}

void TPassosCaixa::VerificaPreEtiqueta() {
    if (!semErro()) return;
    const TRegistro pre =
        banco_.primeiraLinha(consultas::PreEtiquetaComEmpresa, ParametrosPreEtiqueta());
    if (!pre.existe()) {
        falha(m::ERROR_0004);
        return;
    }
    caixa_.vLinhaProducao = pre[QStringLiteral("id_linha_producao")].toInt();
    if (previsao_) previsao_->linha = caixa_.vLinhaProducao;
    caixa_.codigoEmpresaLinha = pre[QStringLiteral("codigo_empresa")];
    caixa_.preEtiquetaExiste = true;
    // A code whose product is not the one its pre-label was printed for was never generated in
    // packing: registering it would put the wrong product in stock and on the label. The box
    // exists, so its row keeps its pre-label and says what differs.
    const QString produtoPreEtiqueta =
        codigoProdutoNormalizado(pre[QStringLiteral("codigo_produto_pre_etiqueta")]);
    if (!produtoPreEtiqueta.isEmpty() && produtoPreEtiqueta != caixa_.FCodigoProduto) {
        falha(m::ProdutoDifereDaPreEtiqueta(caixa_.FCodigoProduto, produtoPreEtiqueta));
        return;
    }
    linhaCaixa_ =
        banco_.primeiraLinha(consultas::Q_LinhaProducao, ParametrosLinha(caixa_.vLinhaProducao));
    if (linhaCaixa_.existe())
        caixa_.vImprimiEtiquetaErro = linhaCaixa_[QStringLiteral("imprime_etiqueta_erro")].toInt();
    else
        falha(m::ERROR_0014);
    // A box set aside as a sample comes back only after its collection is recorded.
    if (pre[QStringLiteral("amostra")].toString() == u"S" &&
        pre[QStringLiteral("data_coleta_amostra")].isVoid())
        caixa_.vERRO = m::ERROR_0018;
}

void TPassosCaixa::LePeso() {
    if (!semErro()) return;
    bool ok = false;
    const double gramas = formats::parseFloat(caixa_.FPeso, &ok);
    if (!ok) {
        falha(m::ERROR_0019ComTexto(caixa_.FRetorno));
        return;
    }
    caixa_.Peso_Gravar = caixa::quilos(gramas / 1000.0);
    if (!(caixa_.Peso_Gravar > 0)) falha(m::ERROR_0002);
}

void TPassosCaixa::LePecas() {
    if (!semErro() || tipoEsteira(contexto_.vEsteira) != TipoEsteira::Asuan) return;
    if (caixa_.FPecas.trimmed().isEmpty() || caixa_.FPecas == u"00") falha(m::ERROR_0010);
}

double TPassosCaixa::pecas() const {
    return caixa_.FPecas.trimmed().isEmpty() ? 0.0
                                             : static_cast<double>(numeroDaString(caixa_.FPecas));
}

void TPassosCaixa::DefineOrigem(QString& origemPersistente) {
    caixa_.Operacao = linhaCaixa_[QStringLiteral("tipo_processo")].toString();
    caixa_.v_origem = caixa_.Operacao;
    if (caixa_.Operacao == u"D")
        origemPersistente = QStringLiteral("P");
    else if (QStringList{"E", "M", "I", "T"}.contains(caixa_.Operacao))
        origemPersistente = caixa_.Operacao;
    caixa_.Origem = origemPersistente;
    caixa_.producao = caixa_.reprocessa = caixa_.reimpressao = false;
}

void TPassosCaixa::DefineAlmoxarifado() {
    const double doProcesso = contexto_.processo[QStringLiteral("CODIGO_ALMOXARIFADO")].toDouble();
    const Value daLinha = linhaCaixa_[QStringLiteral("codigo_almoxarifado_producao")];
    if (doProcesso > 0)
        caixa_.codigo_almoxarifado = doProcesso;
    else if (!daLinha.isVoid())
        caixa_.codigo_almoxarifado = daLinha.toDouble();
    else
        caixa_.codigo_almoxarifado =
            caixa_.ordemProducao[QStringLiteral("codigo_almoxarifado")].toDouble();
}

void TPassosCaixa::VerificaPecas() {
    if (!semErro()) return;
    const double n = pecas();
    if (n < caixa_.peca_minima)
        falha(m::ERROR_0011);
    else if (n > caixa_.peca_maxima)
        falha(m::ERROR_0012);
}

void TPassosCaixa::CalculaPesoLiquido() {
    if (!semErro()) return;
    caixa_.Peso_Gravar = caixa::quilos(caixa_.Peso_Gravar - caixa_.p_tara);
    const TRegistro& produto = caixa_.detalhesProduto;
    const bool pesoPadrao = produto[QStringLiteral("permite_peso_padrao")].toInt() == 1 &&
                            produto[QStringLiteral("tipo_peso_padrao")].toString() == u"V";
    const qint64 liquido = caixa::gramas(caixa_.Peso_Gravar);
    if (!pesoPadrao) {
        if (liquido < caixa::gramas(caixa_.peso_minimo))
            falha(m::ERROR_0008);
        else if (liquido > caixa::gramas(caixa_.peso_maximo))
            falha(m::ERROR_0009);
        return;
    }
    const double pesoLiquido = produto[QStringLiteral("peso_liquido")].toDouble();
    caixa_.vPesoPadraoReal = caixa_.Peso_Gravar;
    caixa_.pesopadraoMinimo =
        pesoLiquido - produto[QStringLiteral("variacao_peso_padrao_minimo")].toDouble();
    caixa_.pesopadraoMaximo =
        pesoLiquido + produto[QStringLiteral("variacao_peso_padrao_maximo")].toDouble();
    if (liquido >= caixa::gramas(caixa_.pesopadraoMinimo) &&
        liquido <= caixa::gramas(caixa_.pesopadraoMaximo))
        caixa_.Peso_Gravar = caixa::quilos(pesoLiquido);
    else
        falha(m::ERROR_0015);
}

void TPassosCaixa::VerificaMateriaPrima() {
    if (!semErro() || caixa_.FCodigoProduto.isEmpty() || !caixa_.utilizaControlePC) return;
    Params p;
    p[QStringLiteral("CODIGO_PRODUTO")] = caixa_.FCodigoProduto.trimmed();
    p[QStringLiteral("ID_ITEM_TABELA_PCP")] =
        caixa_.detalhesProduto[QStringLiteral("ID_ITEM_TABELA_PCP")].toDouble();
    const TRegistro saldo = banco_.primeiraLinha(consultas::Q_ValidarEtiqueta, p);
    if (pecas() > saldo[QStringLiteral("QUANTIDADE_PC_RESTANTE")].toDouble()) falha(m::ERROR_0017);
}

}  // namespace orvex
