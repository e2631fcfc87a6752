#pragma once
// The grid of the day's production log: the rows of MainTable, shown with the station's captions
// and number formats, each row coloured by the error code of its message.

#include "database/Value.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSet>

#include <functional>

#include <optional>
#include <vector>

namespace orvex {

class Query;

struct ColunaGrade {
    const char* legenda;
    const char* campo;
    int largura;
    bool peso;           // shown with ",0.000;-,0.000"
    bool tituloDireita;  // right-aligned header
};

class TModeloProducao : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModeloProducao(QObject* parent = nullptr);

    static const std::vector<ColunaGrade>& colunas();
    static int colunaMensagem();

    // Colours of general errors and of code 0005 (the legend's swatches).
    void setCores(const QColor& erroGeral, const QColor& caixaUtilizada);
    // The row colour of a log message, none when the row is drawn normally.
    std::optional<QColor> corDaMensagem(const Value& mensagem) const;

    // Takes every row of an open query, in place of the rows shown.
    void carrega(const Query& consulta);
    // Adds the rows of an open query (the next page) after those shown, but for rows already
    // shown.
    void acrescenta(const Query& consulta);
    // How the grid gets its next page when the view scrolls to the end of the rows shown: set by
    // the window; `haMais` says whether the last page read was full.
    void defineProximaPagina(std::function<void()> busca) { buscaMais_ = std::move(busca); }
    void defineHaMais(bool haMais) { haMais_ = haMais; }
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    Value valor(int linha, const char* campo) const;
    // The lot entry of a row's box (id_lote_entrada), Null when the box got none.
    Value loteEntrada(int linha) const { return lotes_.at(static_cast<std::size_t>(linha)); }
    // id_producao_automatica of the last row shown (0 when none): where the next page starts.
    qint64 idDaUltimaLinha() const { return ultimoId_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Value> linhaDe(const Query& consulta, int linha) const;
    QString texto(const Value& valor, const ColunaGrade& coluna) const;

    std::vector<std::vector<Value>> linhas_;
    std::vector<Value> lotes_;  // id_lote_entrada of each row
    QSet<qint64> ids_;          // id_producao_automatica of the rows shown
    qint64 ultimoId_ = 0;
    std::function<void()> buscaMais_;
    bool haMais_ = false;
    QColor corErroGeral_;
    QColor corCaixaUtilizada_;
};

}  // namespace orvex
