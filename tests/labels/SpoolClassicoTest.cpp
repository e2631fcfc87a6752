// Classic labels through the print spooler: a private CUPS scheduler whose raw queue sends each
// job to a networked label printer on this machine.

#include "tests/labels/ClassicTesting.h"
#include "tests/labels/PrivateCupsServer.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

class ClassicSpool : public test::ClassicJobTest {
protected:
    test::PrivateCupsServer cups;

    void SetUp() override {
        test::ClassicJobTest::SetUp();
        ASSERT_EQ(cups.problem(), QString());
        cups.useFromThisProcess();
        test::insertClassicLayout(db, {95,
                                       "select 'Caixa' || ' ' || :NUMERO_CAIXA N from dual",
                                       {{1, 0}, {2, 0}},
                                       {{1, "C", {}, 0, "^XA^FDPeso líquido"},
                                        {2, "V", {}, 0, "N"},
                                        {2, "C", {}, 0, "^XZ"}}});
    }

    TEtiqueta spooledLabel() const {
        TEtiqueta e = classicLabel("C9");
        e.usaSpoolImpressora = true;
        e.geraLoteEntrada = true;
        return e;
    }
};

}  // namespace

TEST_F(ClassicSpool, TheSpoolerGetsTheFileBytesUnchanged) {
    ASSERT_EQ(cups.addRawQueue("ZEBRA", printer.tcpPort()), QString());
    ASSERT_EQ(cups.setDefaultQueue("ZEBRA"), QString());
    const auto state = runJob(spooledLabel());
    ASSERT_TRUE(printer.waitForLabels(1, 30000));
    EXPECT_EQ(printer.labels().front(), "^XA^FDPeso l\xEDquido\r\nCaixa C9^XZ\r\n");
    EXPECT_TRUE(state->todasConcluidas());
    EXPECT_EQ(messages, QList<test::ShownMessage>{});
    EXPECT_FALSE(portWritten());  // the port setting is not used
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 1);
}

TEST_F(ClassicSpool, WithoutAPrinterTheLabelIsTakenBack) {
    const auto state = runJob(spooledLabel());
    EXPECT_EQ(messages,
              (QList<test::ShownMessage>{
                  {"Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale "
                   "uma ou use impressão diretamente para porta da Impressora selecionando por "
                   "exemplo a porta \"LPT1\"!",
                   9}}));
    EXPECT_FALSE(state->todasConcluidas());
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 0);
    EXPECT_EQ(db.scalar("select motivo from orvex_pcp.lote_entrada_nao_impressa").toString(),
              "04-Falha na impressão");
}

// A stopped queue would keep the job unprinted while the box counts as labelled: the label is
// not printed, the operator is told, and the lot entry is taken back as for a missing printer.
TEST_F(ClassicSpool, AStoppedQueueIsNotPrinted) {
    ASSERT_EQ(cups.addRawQueue("ZEBRA", printer.tcpPort()), QString());
    ASSERT_EQ(cups.setDefaultQueue("ZEBRA"), QString());
    ASSERT_EQ(cups.stopQueue("ZEBRA"), QString());
    const auto state = runJob(spooledLabel());
    EXPECT_EQ(messages,
              (QList<test::ShownMessage>{{"Etiqueta não impressa: fila de impressão parada!", 9}}));
    EXPECT_FALSE(state->todasConcluidas());
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 0);
    EXPECT_TRUE(printer.labels().isEmpty());
}

// A job the scheduler takes and then aborts (its printer never answers) is not printed either.
TEST_F(ClassicSpool, AJobTheSchedulerAbortsIsNotPrinted) {
    ASSERT_EQ(cups.addQueueThatAbortsItsJobs("ZEBRA"), QString());
    ASSERT_EQ(cups.setDefaultQueue("ZEBRA"), QString());
    const auto state = runJob(spooledLabel());
    EXPECT_EQ(messages,
              (QList<test::ShownMessage>{
                  {"Etiqueta não impressa: a fila de impressão não concluiu o trabalho!", 9}}));
    EXPECT_FALSE(state->todasConcluidas());
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 0);
    EXPECT_EQ(cups.jobsNotDone(), 0);
}

TEST_F(ClassicSpool, UnicodeLayoutsGoToThePortEvenWithTheSpooler) {
    db.exec("update orvex_ven.layout_exp_campo set tipo = 'U' where tipo = 'V'");
    db.exec("update orvex_ven.layout_exp set sql = 'select ''43004100'' N from dual'");
    const auto state = runJob(spooledLabel());
    EXPECT_EQ(portBytes(), "^XA^FDPeso líquidoCA^XZ\r\n");
    EXPECT_TRUE(state->todasConcluidas());
}
