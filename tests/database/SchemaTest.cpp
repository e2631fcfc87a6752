#include "tests/support/TestDatabase.h"

#include "database/Connection.h"
#include "database/Schema.h"
#include "database/postgres/PostgresBackend.h"

#include <gtest/gtest.h>

using namespace orvex;

TEST(Schema, CreatesAStationDatabase) {
    test::TestDatabase db;
    EXPECT_TRUE(isStationDatabase(db.connection()));
    EXPECT_EQ(db.scalar("select dummy from dual").toString(), "X");
}

// A database made before the station kept its own tables gets them when the station opens it,
// and they work; opening it again changes nothing.
TEST(Schema, AnEarlierDatabaseGetsTheStationsOwnTables) {
    test::TestDatabase db;
    Connection& c = db.connection();
    if (c.postgres())
        c.postgres()->runNativeScript("DROP SCHEMA orvex_estacao CASCADE");
    else
        db.exec("drop table orvex_estacao.resposta_pendente");
    ASSERT_FALSE(c.hasTable("orvex_estacao.resposta_pendente"));

    addStationTables(c);
    addStationTables(c);

    EXPECT_TRUE(c.hasTable("orvex_estacao.resposta_pendente"));
    db.exec(
        "insert into orvex_estacao.resposta_pendente (id_pre_etiqueta, id_lote_entrada,"
        " string_plc) values (1, 2, 'x')");
    EXPECT_EQ(db.scalar("select impressa from orvex_estacao.resposta_pendente").toInt(), 0);
}

// A database that has the station's first table but not the state rows gets the missing table
// alone: the rows of the one it had stay.
TEST(Schema, AnEarlierDatabaseGetsTheStateTableAndKeepsItsRows) {
    test::TestDatabase db;
    Connection& c = db.connection();
    db.exec("drop table orvex_estacao.estado_estacao");
    db.exec(
        "insert into orvex_estacao.resposta_pendente (id_pre_etiqueta, id_lote_entrada,"
        " string_plc) values (1, 2, 'x')");

    addStationTables(c);

    ASSERT_TRUE(c.hasTable("orvex_estacao.estado_estacao"));
    EXPECT_EQ(db.scalar("select count(*) from orvex_estacao.resposta_pendente").toInt(), 1);
    db.exec("insert into orvex_estacao.estado_estacao (id_linha_producao, estado) values (2, 'x')");
    EXPECT_EQ(db.scalar("select caixas_medidas from orvex_estacao.estado_estacao").toInt(), 0);
}
