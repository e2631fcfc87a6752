#pragma once
// The per-box processing on the test plant: a database with the plant loaded, the server clock
// fixed at 10/03/2026 10:00, and box data strings built from their fields.

#include "common/Formats.h"
#include "registration/ProcessamentoCaixa.h"
#include "tests/support/PlantaRegistro.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace orvex::test {

inline const QDateTime kAgora(QDate(2026, 3, 10), QTime(10, 0));

// "<product:9><pre-label:10>R1 <pieces:2>%<grams>g".
inline QString stringCaixa(int codigo, qlonglong preEtiqueta, int pecas, int gramas) {
    return QStringLiteral("%1%2R1 %3%%4g")
        .arg(codigo, 9, 10, QChar(u'0'))
        .arg(preEtiqueta, 10, 10, QChar(u'0'))
        .arg(pecas, 2, 10, QChar(u'0'))
        .arg(gramas);
}

inline void fixaRelogio(Connection& conexao, const QDateTime& agora) {
    conexao.session().clock = [agora] { return agora; };
}

inline TContextoProcessamento contextoPlanta(Connection& conexao,
                                             const QString& esteira = QStringLiteral("Serial")) {
    TContextoProcessamento c;
    c.conexao = &conexao;
    c.linhaSelecionada.define(QStringLiteral("id_linha_producao"), 1);
    c.linhaSelecionada.define(QStringLiteral("codigo_empresa"), 1);
    c.linhaSelecionada.define(QStringLiteral("imprime_etiqueta_erro"), 1);
    c.parametros.define(QStringLiteral("producao"), 1);
    c.parametros.define(QStringLiteral("sif"), QStringLiteral("1234"));
    c.parametros.define(QStringLiteral("hora_inicio_dia"), QStringLiteral("06:00"));
    c.parametros.define(QStringLiteral("tara_carretilha"), 0);
    c.parametros.define(QStringLiteral("tara_gancheira"), 0);
    c.nomeEstacao = QStringLiteral("ESTACAO-TESTE");
    c.vEsteira = esteira;
    return c;
}

class PlantaRegistro : public ::testing::Test {
protected:
    void SetUp() override {
        fixaRelogio(db.connection(), kAgora);
        Params p;
        p[QStringLiteral("USUARIO")] = QStringLiteral("OPERADOR");
        db.exec(QString::fromUtf8(kPlantaRegistro), p);
        formats::setSeparators(u',', u'.');
    }

    Value valor(const QString& sql) { return db.scalar(sql); }
    // The first column of every row of a query, in the data layer's text form and row order.
    QStringList coluna(const QString& sql) {
        QStringList textos;
        for (const auto& linha : db.connection().execute(sql).rows) textos << linha.at(0).asText();
        return textos;
    }
    qlonglong conta(const QString& tabela) {
        return db.scalar(QStringLiteral("select count(*) from ") + tabela).toInt64();
    }

    TestDatabase db;
};

}  // namespace orvex::test
