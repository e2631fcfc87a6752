/*
 * Keeps the grid's rows as copied values, so painting never goes back to the query. carrega
 * replaces the rows and acrescenta appends a further page, both reading cells through linhaDe in
 * the order of kColunas. The rows, their lot entries and the set of ids grow together, one entry
 * per row, and the last id marks where the next page begins. When the view reaches the end,
 * fetchMore runs the window's callback; data then turns the stored values into text, alignment and
 * row colour.
 */
#include "station/ModeloProducao.h"

#include "common/Formats.h"
#include "common/TextRules.h"
#include "database/Query.h"
#include "registration/MensagensEstacao.h"

namespace orvex {

namespace {

// The order here is both the screen order and the order of values inside a stored row. The message
// column must stay last, since colunaMensagem takes the last index. Field names are compared
// case-sensitively in valor and texto.
const std::vector<ColunaGrade> kColunas = {
    {"Registro", "data_criacao", 142, false, false},
    {"Serial", "id_pre_etiqueta", 61, false, false},
    {"Produto", "codigo_produto", 70, false, false},
    {"Descrição", "descproduto", 203, false, false},
    {"Peso Bruto", "peso", 96, true, true},
    {"Tara", "tara", 65, true, true},
    {"Peso Liquido", "peso_liquido", 105, true, true},
    {"Qtd", "qtd_pecas", 54, false, true},
    {"OP", "op", 83, false, true},
    {"Número", "numero_caixa", 89, false, false},
    {"Mensagem", "mensagem", 117, false, false},
};

const QString kMascaraPeso = QStringLiteral(",0.000;-,0.000");

}  // namespace

TModeloProducao::TModeloProducao(QObject* parent) : QAbstractTableModel(parent) {}

const std::vector<ColunaGrade>& TModeloProducao::colunas() {
    return kColunas;
}

int TModeloProducao::colunaMensagem() {
    return static_cast<int>(kColunas.size()) - 1;
}

void TModeloProducao::setCores(const QColor& erroGeral, const QColor& caixaUtilizada) {
    corErroGeral_ = erroGeral;
    corCaixaUtilizada_ = caixaUtilizada;
    // The rows are unchanged, so a repaint is enough. An empty grid is skipped because its last
    // row would be -1, which gives no valid index.
    if (!linhas_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

std::optional<QColor> TModeloProducao::corDaMensagem(const Value& mensagem) const {
    if (mensagem.isVoid()) return std::nullopt;
    const int codigo = mensagens::numeroDoErro(mensagem.toString());
    if (codigo == 0) return std::nullopt;
    // Number 5 takes the used-box colour and another nonzero number, such as 12, the general one;
    // 0 has already left the row uncoloured.
    return codigo == 5 ? corCaixaUtilizada_ : corErroGeral_;
}

std::vector<Value> TModeloProducao::linhaDe(const Query& consulta, int linha) const {
    std::vector<Value> valores;
    for (const ColunaGrade& coluna : kColunas)
        valores.push_back(consulta.fieldAt(linha, QLatin1String(coluna.campo)));
    return valores;
}

void TModeloProducao::carrega(const Query& consulta) {
    beginResetModel();
    linhas_.clear();
    lotes_.clear();
    ids_.clear();
    ultimoId_ = 0;
    for (int linha = 0; linha < consulta.recordCount(); ++linha) {
        linhas_.push_back(linhaDe(consulta, linha));
        lotes_.push_back(consulta.fieldAt(linha, QStringLiteral("id_lote_entrada")));
        // Overwritten on each pass, so it ends as the id of the last row in query order, not the
        // largest: ids 9, 8, 7 leave 7.
        ultimoId_ = consulta.fieldAt(linha, QStringLiteral("id_producao_automatica")).toInt64();
        ids_.insert(ultimoId_);
    }
    endResetModel();
}

void TModeloProducao::acrescenta(const Query& consulta) {
    std::vector<std::vector<Value>> novas;
    std::vector<Value> lotes;
    for (int linha = 0; linha < consulta.recordCount(); ++linha) {
        const qint64 id =
            consulta.fieldAt(linha, QStringLiteral("id_producao_automatica")).toInt64();
        // Pages may overlap: with 9, 8, 7 shown, a page of 7, 6, 5 adds only 6 and 5 and moves the
        // last id to 5. An id repeated within the page is dropped as well.
        if (ids_.contains(id)) continue;
        ids_.insert(id);
        ultimoId_ = id;
        novas.push_back(linhaDe(consulta, linha));
        lotes.push_back(consulta.fieldAt(linha, QStringLiteral("id_lote_entrada")));
    }
    // Leaves before any signal, since an insertion of no rows would be an invalid range.
    if (novas.empty()) return;
    const int primeira = rowCount();
    // Qt wants the exact range before the rows go in, which is why they were gathered first. Both
    // ends count: 20 new rows after 100 are 100 to 119.
    beginInsertRows({}, primeira, primeira + static_cast<int>(novas.size()) - 1);
    for (auto& linha : novas) linhas_.push_back(std::move(linha));
    for (auto& lote : lotes) lotes_.push_back(std::move(lote));
    endInsertRows();
}

bool TModeloProducao::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && haMais_ && buscaMais_;
}

void TModeloProducao::fetchMore(const QModelIndex& parent) {
    // haMais_ is not touched here: it stays set until defineHaMais clears it, and the view may ask
    // again meanwhile.
    if (canFetchMore(parent)) buscaMais_();
}

Value TModeloProducao::valor(int linha, const char* campo) const {
    for (size_t c = 0; c < kColunas.size(); ++c)
        if (qstrcmp(kColunas[c].campo, campo) == 0) return linhas_.at(linha).at(c);
    // An unknown field gives Null, while a known field with a row out of range throws from at().
    return Value::null();
}

int TModeloProducao::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int TModeloProducao::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColunas.size());
}

QString TModeloProducao::texto(const Value& valor, const ColunaGrade& coluna) const {
    // Tested first so that a missing weight shows as blank and not as zero.
    if (valor.isVoid()) return {};
    if (coluna.peso) return formats::formatFloat(kMascaraPeso, valor.toDouble());
    if (qstrcmp(coluna.campo, "data_criacao") == 0)
        return formats::formatDateTime(valor.toDateTime());
    if (qstrcmp(coluna.campo, "mensagem") == 0) return trimControl(valor.toString());
    return valor.toString();
}

QVariant TModeloProducao::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ColunaGrade& coluna = kColunas.at(index.column());
    const std::vector<Value>& linha = linhas_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return texto(linha.at(index.column()), coluna);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(coluna.peso ? (Qt::AlignRight | Qt::AlignVCenter)
                                                   : (Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            // Looks at the row's message whichever column is being painted, so the whole row takes
            // the colour.
            if (auto cor = corDaMensagem(linha.at(colunaMensagem()))) return *cor;
            return {};
        default:
            return {};
    }
}

QVariant TModeloProducao::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const ColunaGrade& coluna = kColunas.at(section);
    if (role == Qt::DisplayRole) return QString::fromUtf8(coluna.legenda);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(coluna.tituloDireita ? (Qt::AlignRight | Qt::AlignVCenter)
                                                        : (Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

}  // namespace orvex
