#pragma once
// What stations registering side by side must never break, counted on the database: a lot holds
// its boxes' weight (to the gram) and takes no box once full (only the box that filled it may pass the
// limit), no place in a lot, lot number of a day or box number is used twice.

#include "database/Connection.h"

#include <QStringList>

namespace orvex::test {

// The broken rules (empty when none), each with the number of rows that break it.
inline QStringList violacoesDaPlanta(Connection& c) {
    const char* const regras[][2] = {
        {"lot weight differs from its boxes",
         "select count(*) from orvex_pcp.lote_separacao s where abs(s.peso_produzido - (select "
         "sum(p.peso_liquido) from orvex_pcp.pre_etiqueta p where p.id_lote_separacao = "
         "s.id_lote_separacao)) >= 0.001"},
        {"box joined a full lot",
         "select count(*) from orvex_pcp.lote_separacao s where (select sum(p.peso_liquido) "
         "from orvex_pcp.pre_etiqueta p where p.id_lote_separacao = s.id_lote_separacao and "
         "p.sequencia_etiqueta < (select max(q.sequencia_etiqueta) from orvex_pcp.pre_etiqueta q "
         "where q.id_lote_separacao = s.id_lote_separacao)) > s.peso_limite_lote"},
        {"place in a lot used twice",
         "select count(*) from (select id_lote_separacao, sequencia_etiqueta from "
         "orvex_pcp.pre_etiqueta where id_lote_separacao is not null group by id_lote_separacao, "
         "sequencia_etiqueta having count(*) > 1) t"},
        {"lot number of a day used twice",
         "select count(*) from (select data_lote, sequencia_lote from orvex_pcp.lote_separacao "
         "group by data_lote, sequencia_lote having count(*) > 1) t"},
        {"box number used twice",
         "select count(*) - count(distinct numero_caixa) from orvex_pcp.lote_entrada"},
    };
    QStringList violadas;
    for (const auto& [regra, sql] : regras) {
        const int n = c.execute(QString::fromLatin1(sql)).rows.at(0).at(0).toInt();
        if (n != 0) violadas << QStringLiteral("%1: %2").arg(QString::fromLatin1(regra)).arg(n);
    }
    return violadas;
}

}  // namespace orvex::test
