/*
 * Redraws the label of a recorded box as bytes. One query joins the lot entry with its product and
 * production line and fills a label record; the record then leads to a layout id, and that
 * layout's header decides how the bytes are made. A classic layout gives one byte array from
 * generated lines, while the other kind fills a template and collects labels through a callback.
 */
#include "labels/EtiquetaLoteEntrada.h"

#include "database/Query.h"
#include "labels/LabelParameters.h"
#include "labels/LabelText.h"
#include "labels/LayoutClassico.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/U_GeraEtiquetaProducao.h"

namespace orvex {

namespace {

QString s(const char* text) {
    return QString::fromLatin1(text);
}

// A void column gives an invalid QDateTime, the record's form of "no date", which the parameter
// catalogue later turns back into null.
QDateTime dateOf(const Value& value) {
    return value.isVoid() ? QDateTime() : value.toDateTime();
}

void fillFromRow(TEtiqueta& e, const Query& q) {
    const auto f = [&q](const char* name) { return q.field(s(name)); };
    e.idLoteEntrada = f("id_lote_entrada");
    e.numeroCaixa = f("numero_caixa").toString();
    e.dataProducao = dateOf(f("data_producao"));
    e.dataValidade = dateOf(f("data_validade"));
    e.dataImpressa = dateOf(f("data_impressa"));
    e.sequencialProduto = f("sequencial_produto").toDouble();
    e.codigoProduto = f("codigo_produto").toString();
    e.pesoLiquido = f("peso").toDouble();
    e.tara = f("tara_total").toDouble();
    // Not read from the row but summed: a net weight of 20.0 with a total tare of 1.5 gives 21.5.
    e.pesoBruto = e.pesoLiquido + e.tara;
    e.taraEmbalagem = f("tara_embalagem").toDouble();
    e.taraCaixa = f("tara_caixa").toDouble();
    e.qtdPC = f("quantidade").toInt();
    e.tipoMovimento = f("tipo_movimento").toDouble();
    e.especieMovimento = f("especie_movimento").toString();
    e.idParametroLote = f("id_parametro_lote").toDouble();
    // Kept as the column delivers it, without conversion, so that a null id is still null when it
    // is bound to a layout's query.
    e.idTabelaPcp = f("id_tabela_pcp");
    e.idItemTabelaPcp = f("id_item_tabela_pcp");
    e.idIdioma = f("id_idioma");
    e.dataAbate = f("data_abate");
    e.dataCongelamento = f("data_congelamento");
    e.sexo = f("sexo");
    e.codigoSif = f("codigo_sif").toString();
    e.idLocalProducao = f("id_local_producao");
    e.idLinhaProducao = f("id_linha_producao").toDouble();
    e.idOrdemVenda = f("id_ordem_venda");
    e.idPallet = f("id_pallet");
    e.nomeTerminal = f("nome_terminal").toString();
    e.codigoEmpresa = f("codigo_empresa");
}

}  // namespace

TEtiqueta etiquetaDoLoteEntrada(const QString& databaseName, double idLoteEntrada) {
    Query q(databaseName);
    // The left joins keep the entry when its product or line is missing; the columns taken from
    // them are then null.
    q.setSql(
        s("select le.*, p.codigo_produto, lp.codigo_empresa from orvex_pcp.lote_entrada le "
          "left join orvex_ven.produto p on p.sequencial_produto = le.sequencial_produto "
          "left join orvex_pcp.linha_producao lp on lp.id_linha_producao = le.id_linha_producao "
          "where le.id_lote_entrada = :id_lote_entrada"));
    q.param(s("id_lote_entrada")) = idLoteEntrada;
    q.open();
    if (q.eof())
        throw LabelPrintError(QStringLiteral("Lote de entrada %1 não localizado.")
                                  .arg(labeltext::shortestDecimal(idLoteEntrada)));
    TEtiqueta e;
    e.dataBaseName = databaseName;
    fillFromRow(e, q);
    return e;
}

double layoutDoLoteEntrada(const QString& databaseName, const TEtiqueta& e) {
    Query item(databaseName);
    item.setSql(
        s("select i.id_layout_exp from orvex_pcp.item_tabela_pcp i "
          "where i.id_item_tabela_pcp = :id_item_tabela_pcp"));
    // A void item id is bound as null, the equality then matches no row, and the product's layout
    // is used.
    item.param(s("id_item_tabela_pcp")) = valueOfType(e.idItemTabelaPcp, TFieldType::ftFloat);
    item.open();
    if (!item.eof()) return item.field(s("id_layout_exp")).toDouble();
    Query produto(databaseName);
    produto.setSql(
        s("select m.id_layout_exp from orvex_ven.produto p, orvex_mat.material m "
          "where m.codigo_material = p.codigo_material and p.codigo_produto = :codigo_produto"));
    produto.param(s("codigo_produto")) = e.codigoProduto;
    produto.open();
    return produto.field(s("id_layout_exp")).toDouble();
}

QList<QByteArray> etiquetasDoLoteEntrada(double idLoteEntrada, const QString& databaseName) {
    const TEtiqueta e = etiquetaDoLoteEntrada(databaseName, idLoteEntrada);
    const double idLayout = layoutDoLoteEntrada(databaseName, e);
    const std::optional<LayoutHeader> header = cabecalhoLayout(databaseName, idLayout);
    if (!header)
        throw LabelPrintError(QStringLiteral("Verifique a existência do Layout Informado(%1)!")
                                  .arg(labeltext::shortestDecimal(idLayout)));
    // Shares its line generation with the printing path and gives one array however many rows the
    // query returns.
    if (!header->novoLayout) return {etiquetaLayoutClassico(databaseName, *header, e)};
    QList<QByteArray> etiquetas;
    // The callback holds the list by reference, so it must not be called after this function
    // returns.
    preencheLayoutZPL(labelParameters(header->sql, e, 0), {},
                      resolucaoImpressoraEstacao(e.codigoEmpresa, e.nomeTerminal), idLayout,
                      [&](const QString& etiqueta) { etiquetas << etiqueta.toUtf8(); });
    return etiquetas;
}

}  // namespace orvex
