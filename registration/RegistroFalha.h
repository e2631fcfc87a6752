#pragma once
// The log row of a box whose processing failed unexpectedly, and the rows waiting for the
// database: when the database cannot be written, a box's row is kept in memory and written once,
// as soon as the database answers again, by whichever run of the window gets there first.

#include "database/Value.h"

#include <QString>

#include <deque>
#include <mutex>
#include <vector>

namespace orvex {

class TAcessoBanco;

// The values of one row of the production log (the columns the reading thread fills).
struct TRegistroFalha {
    QString string_plc;
    QString mensagem_erro;
    Value id_pre_etiqueta = Value::null();  // a number, or Null when the box has none
    int id_linha_producao = 0;              // 0 when not known yet
    double id_lote_entrada = 0;             // 0 when the box has no lot entry
    Value data_producao = Value::null();
    QString id_tabela_pcp;  // empty when no order was chosen
};

// The line a log row is written on: `linha` when known; else the line of the pre-label
// `preEtiqueta` when it exists; else `linhaEstacao`, the line the station serves (0 for 'TODAS':
// no line). The station's grid shows a line's rows only.
int LinhaDoRegistro(const TAcessoBanco& banco, int linha, const Value& preEtiqueta,
                    int linhaEstacao);

class TRegistrosPendentes {
public:
    void adiciona(TRegistroFalha registro);
    bool vazio() const;
    // Takes every row, oldest first; whoever takes them writes them or gives them back, so that
    // two runs never write the same row.
    std::vector<TRegistroFalha> retira();
    // Gives back rows that could not be written, ahead of any added meanwhile.
    void devolve(std::vector<TRegistroFalha> registros);
    std::vector<TRegistroFalha> copia() const;

private:
    mutable std::mutex mutex_;
    std::deque<TRegistroFalha> registros_;
};

}  // namespace orvex
