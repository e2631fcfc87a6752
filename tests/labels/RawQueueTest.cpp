// Raw printing through a spooler queue: a private CUPS scheduler with raw queues whose device is
// a networked label printer on this machine.

#include "tests/labels/LabelTesting.h"
#include "tests/labels/PrivateCupsServer.h"

#include "labels/U_EtiquetaZPL.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

class RawQueue : public ::testing::Test {
protected:
    test::PrivateCupsServer cups;
    test::LabelPrinterSink zebra;
    test::LabelPrinterSink office;

    void SetUp() override {
        ASSERT_EQ(cups.problem(), QString());
        cups.useFromThisProcess();
    }
};

}  // namespace

TEST_F(RawQueue, GenericPortPrintsRawOnTheQueueNamedGeneric) {
    ASSERT_EQ(cups.addRawQueue("OFFICE", office.tcpPort()), QString());
    ASSERT_EQ(cups.setDefaultQueue("OFFICE"), QString());
    ASSERT_EQ(cups.addRawQueue("GENERIC_ZPL", zebra.tcpPort()), QString());
    EnviaZPLPorta("^XA^FDPré-etiqueta 1,5 kg^XZ", "generic");
    ASSERT_TRUE(zebra.waitForLabels(1, 30000));
    EXPECT_EQ(zebra.labels().front(), QString("^XA^FDPré-etiqueta 1,5 kg^XZ").toUtf8());
    EXPECT_TRUE(office.labels().isEmpty());
}

TEST_F(RawQueue, WithoutAGenericQueueTheDefaultQueuePrints) {
    ASSERT_EQ(cups.addRawQueue("OFFICE", office.tcpPort()), QString());
    ASSERT_EQ(cups.setDefaultQueue("OFFICE"), QString());
    EnviaZPLPorta("^XA^FDCaixa^XZ", "GENERIC");
    ASSERT_TRUE(office.waitForLabels(1, 30000));
    EXPECT_EQ(office.labels().front(), "^XA^FDCaixa^XZ");
}

TEST_F(RawQueue, NoQueueAtAllIsAFailure) {
    try {
        EnviaZPLPorta("^XA^XZ", "Generic");
        FAIL() << "expected an error";
    } catch (const LabelPrintError& e) {
        EXPECT_EQ(e.message(), "Problemas ao abrir conexão com a porta Generic da impressora !");
    }
}

// A stopped queue keeps its jobs without printing them: the label is not printed.
TEST_F(RawQueue, AStoppedQueueIsAFailure) {
    test::LabelPrinterSink generic;
    ASSERT_EQ(cups.addRawQueue("GENERIC", generic.tcpPort()), QString());
    ASSERT_EQ(cups.stopQueue("GENERIC"), QString());
    EXPECT_THROW(EnviaZPLPorta("^XA^FDCaixa^XZ", "GENERIC"), LabelPrintError);
    EXPECT_TRUE(generic.labels().isEmpty());
}

// The scheduler takes the job and then aborts it (its printer never answers): the label did not
// print, and no job is left to print it late.
TEST_F(RawQueue, AJobTheSchedulerAbortsIsAFailure) {
    ASSERT_EQ(cups.addQueueThatAbortsItsJobs("GENERIC"), QString());
    EXPECT_THROW(EnviaZPLPorta("^XA^FDCaixa^XZ", "GENERIC"), LabelPrintError);
    EXPECT_EQ(cups.jobsNotDone(), 0);
}
