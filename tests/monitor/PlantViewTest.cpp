// The plant view as the plant meets it: a headless station on the demo's "Torfresma" line takes
// boxes from a conveyor, orvex-host monitor serves the database, and a real browser, a real
// Prometheus and promtool look at what it serves.

#include "tests/monitor/MonitorPeers.h"
#include "tests/support/EstacaoProcesso.h"
#include "tests/support/TestDatabase.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Product 1001 on pre-label 1000000031, 20.15 kg: registered. Pre-label 1000000034 with 40 kg,
// above its item's 25 kg: ERROR_0009.
const QByteArray kRegistered = "0000010011000000031R1 05%20150g";
// Both boxes share one layout: nine digits of product, ten of pre-label, and after the percent
// sign the weight in grams, so 20150g is 20.15 kg and 40000g is 40 kg.
const QByteArray kTooHeavy = "0000010011000000034R1 05%40000g";

// The members are built from top to bottom before SetUp runs and destroyed in the reverse order.
// The database must stay first, because the station and the monitor take its file name and have to
// be gone before it goes.
class PlantView : public ::testing::Test {
protected:
    void SetUp() override {
        const quint16 port = test::portaLivre();
        Params p;
        p["porta"] = port;
        db.exec(
            "update orvex_pcp.linha_producao set port_automatizacao = :porta"
            " where id_linha_producao = 3",
            p);
        ASSERT_TRUE(station.inicia(3, {"--user", db.connection().session().user}))
            << station.saida().toStdString();
        conveyor.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(conveyor.waitForConnected(10000));
        ASSERT_EQ(monitor.error(), "");
    }

    // Plays the conveyor for one box and gives the station's answer, or an empty text when writing
    // or answering takes too long. The read takes everything received so far, so send one box and
    // collect its answer before the next.
    QString send(const QByteArray& box) {
        conveyor.write(box);
        if (!conveyor.waitForBytesWritten(5000)) return {};
        // The answer may already have come in while the write was being waited for. Waiting for
        // readyRead then would wait for further bytes that never come, so the bytes at hand are
        // checked first.
        if (conveyor.bytesAvailable() == 0 && !conveyor.waitForReadyRead(30000)) return {};
        return QString::fromLatin1(conveyor.readAll());
    }

    Value rowValue(const char* column) {
        auto c = db.openAnother();
        return c
            ->execute(QStringLiteral("select %1 from orvex_estacao.estado_estacao"
                                     " where id_linha_producao = 3")
                          .arg(QLatin1String(column)))
            .rows.at(0)
            .at(0);
    }

    test::TestDatabase db{test::TestDatabase::Content::Demo};
    test::EstacaoProcesso station{db.fileName()};
    QTcpSocket conveyor;
    test::MonitorProcess monitor{db.fileName()};
};

// Waits in the page until line 3's card shows `failed` failures; the card's texts then.
QString lineCard(const QString& failed) {
    // The script looks every 100 ms and gives up after 20 s. It resolves in both cases, with the
    // last texts seen or with null when there is no card, so a timeout shows up as a failed
    // comparison and not as a hanging page. The count is compared as text, exactly as the card
    // displays it.
    return QStringLiteral(
               "new Promise(resolve => { const t0 = Date.now(); (function look() {"
               " const c = document.querySelector('[data-line=\"3\"]');"
               " const v = c && { description: c.querySelector('.descricao').textContent,"
               "   markup: c.querySelector('.descricao').children.length,"
               "   state: c.querySelector('.estado').textContent,"
               "   registered: c.querySelector('.registradas .valor').textContent,"
               "   failed: c.querySelector('.falhas .valor').textContent,"
               "   sameDocument: window.marca === 1 };"
               " if ((v && v.failed === '%1') || Date.now() - t0 > 20000) resolve(v);"
               " else setTimeout(look, 100); })(); })")
        .arg(failed);
}

// The page shows the line's description (as text, whatever markup it holds) and its counts, and
// follows the next box by itself.
TEST_F(PlantView, TheBrowserShowsTheLineAndFollowsTheNextBox) {
    if (!test::hasProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
    // The markup and the ampersand test escaping. Inserted as HTML, the description would read
    // "Linha 03 Torfresma & cia" with one child element; shown as text it keeps its tags and has
    // none.
    db.exec(
        "update orvex_pcp.linha_producao set descricao = 'Linha 03 <b>Torfresma</b> & cia'"
        " where id_linha_producao = 3");
    ASSERT_EQ(send(kRegistered), "200: Transação OK");

    test::HeadlessBrowser browser;
    ASSERT_TRUE(browser.started());
    const QString tab = browser.open(monitor.url());
    ASSERT_FALSE(tab.isEmpty());
    // One box is registered and none has failed, so waiting for "0" ends as soon as the card is
    // filled. The mark is not set yet, hence sameDocument is false.
    const QJsonObject before = browser.evaluate(tab, lineCard("0")).toObject();
    EXPECT_EQ(before, (QJsonObject{{"description", "Linha 03 <b>Torfresma</b> & cia"},
                                   {"markup", 0},
                                   {"state", "Em execução"},
                                   {"registered", "1"},
                                   {"failed", "0"},
                                   {"sameDocument", false}}));
    // A variable on window lives as long as the document. If the page reloaded itself to show the
    // next box, the mark would be lost and sameDocument would be false again.
    browser.evaluate(tab, "window.marca = 1");

    ASSERT_TRUE(send(kTooHeavy).startsWith("400: ERROR_0009"));
    const QJsonObject after = browser.evaluate(tab, lineCard("1")).toObject();
    EXPECT_EQ(after["registered"].toString(), "1");
    EXPECT_EQ(after["failed"].toString(), "1");
    EXPECT_TRUE(after["sameDocument"].toBool()) << "the page was loaded again";
}

// Prometheus scraping the monitor holds what the log and the station's row hold.
TEST_F(PlantView, PrometheusAgreesWithTheRows) {
    if (!test::hasProgram("prometheus")) GTEST_SKIP() << "prometheus is not installed";
    ASSERT_EQ(send(kRegistered), "200: Transação OK");
    ASSERT_TRUE(send(kTooHeavy).startsWith("400: ERROR_0009"));

    test::PrometheusServer prometheus(monitor.port());
    ASSERT_TRUE(prometheus.started()) << prometheus.log().toStdString();
    // Scraping takes time, so each value is awaited and then compared; the comparison reports the
    // value actually held when the wait runs out.
    EXPECT_EQ(prometheus.awaitValue("orvex_boxes_total{line=\"3\",outcome=\"registered\"}", "1"),
              "1");
    EXPECT_EQ(prometheus.awaitValue(
                  "orvex_boxes_total{line=\"3\",outcome=\"failed\",code=\"ERROR_0009\"}", "1"),
              "1");
    EXPECT_EQ(prometheus.awaitValue("orvex_station_up{line=\"3\"}", "1"), "1");
    EXPECT_EQ(prometheus.awaitValue("orvex_station_up{line=\"1\"}", "0"), "0");
    EXPECT_EQ(prometheus.awaitValue("orvex_database_available{line=\"3\"}", "1"), "1");
    // The row is written at most every few seconds: Prometheus follows it.
    EXPECT_EQ(prometheus.awaitValue("orvex_box_seconds_count{line=\"3\"}", "2"), "2");
    // The row is read after the scraped count has reached 2, because an earlier look could find it
    // not yet written for the second box.
    EXPECT_EQ(rowValue("caixas_medidas").toInt(), 2);
    // Histogram buckets are cumulative, so the +Inf bucket must equal the count of 2.
    EXPECT_EQ(prometheus.awaitValue("orvex_box_seconds_bucket{line=\"3\",le=\"+Inf\"}", "2"), "2");
    // The metric is in whole seconds since the epoch, so the row's time is brought to the same
    // unit before the texts are compared.
    const QString lastBox =
        QString::number(rowValue("ultima_caixa").toDateTime().toSecsSinceEpoch());
    EXPECT_EQ(prometheus.awaitValue("orvex_last_box_timestamp_seconds{line=\"3\"}", lastBox),
              lastBox);
    EXPECT_EQ(prometheus.awaitValue("orvex_queue_depth{line=\"3\",channel=\"torfresma\"}", "0"),
              "0");
}

TEST_F(PlantView, PromtoolFindsNothingToSayOfTheMetrics) {
    if (!test::hasProgram("promtool")) GTEST_SKIP() << "promtool is not installed";
    ASSERT_EQ(send(kRegistered), "200: Transação OK");
    ASSERT_TRUE(send(kTooHeavy).startsWith("400: ERROR_0009"));
    const test::HttpReply metrics = test::httpRequest(monitor.port(), "GET", "/metrics");
    ASSERT_EQ(metrics.status, 200);
    // Makes sure the series with the error code is in the text under check; without it promtool
    // would pass a smaller set of metrics.
    ASSERT_TRUE(metrics.body.contains("code=\"ERROR_0009\"")) << metrics.body.constData();

    QProcess promtool;
    // Both output channels are joined so that the single read below catches a remark on either of
    // them.
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start("promtool", {"check", "metrics"});
    promtool.write(metrics.body);
    // promtool reads its input to the end. Unless the channel is closed it never sees that end,
    // and the wait below runs out.
    promtool.closeWriteChannel();
    ASSERT_TRUE(promtool.waitForFinished(30000));
    EXPECT_EQ(promtool.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(promtool.readAll()), "");
}

// Only GET and HEAD are served; HEAD gets GET's headers and no body.
TEST_F(PlantView, OnlyGetAndHeadAreServed) {
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        const test::HttpReply r = test::httpRequest(monitor.port(), method, "/metrics");
        EXPECT_EQ(r.status, 405) << method.constData();
        // The leading line break makes the match start at the beginning of a header line.
        EXPECT_TRUE(r.headers.contains("\r\nAllow: GET, HEAD")) << r.headers.constData();
    }
    const test::HttpReply get = test::httpRequest(monitor.port(), "GET", "/");
    const test::HttpReply head = test::httpRequest(monitor.port(), "HEAD", "/");
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // HEAD sends no body but must announce the length that GET would send, so the size comes from
    // the GET body.
    EXPECT_TRUE(head.headers.contains("Content-Length: " + QByteArray::number(get.body.size())))
        << head.headers.constData();
}

// One address to refuse and the complete error text. TAKEN in the address stands for a port chosen
// at run time, and %1 in the message for the address as finally passed.
struct BadListen {
    const char* listen;
    const char* message;
};

class MonitorListen : public ::testing::TestWithParam<BadListen> {};

// A listen address the monitor cannot use: one line saying so, status 2.
TEST_P(MonitorListen, ABadAddressIsOneLineAndStatusTwo) {
    test::TestDatabase db{test::TestDatabase::Content::Demo};
    QTcpServer taken;
    // Port 0 lets the system pick a free one. The server has to stay alive until the host has run,
    // since it is what keeps that port occupied.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const QString listen = QString::fromLatin1(GetParam().listen)
                               .replace("TAKEN", QString::number(taken.serverPort()));
    const test::HostResult r = test::runHost({"monitor", db.fileName(), "--listen", listen});
    EXPECT_EQ(r.exitCode, 2);
    // The whole of standard error is compared, so an extra line or a missing line break fails too.
    EXPECT_EQ(r.err, QString::fromLatin1(GetParam().message).arg(listen));
    EXPECT_EQ(r.out, "");
}

// The first three fail while being parsed: no port, a port one above the highest (65535), and a
// host name where an address is needed. The last two parse well and fail on listening: one address
// is from a range reserved for documentation, the other has its port in use.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorListen,
    ::testing::Values(
        BadListen{"localhost", "orvex-host: --listen %1: not an address and port (ADDR:PORT)\n"},
        BadListen{"127.0.0.1:65536",
                  "orvex-host: --listen %1: not an address and port (ADDR:PORT)\n"},
        BadListen{"no.such.host:8080",
                  "orvex-host: --listen %1: not an address and port (ADDR:PORT)\n"},
        BadListen{"192.0.2.1:8080",
                  "orvex-host: --listen %1: cannot listen there: The address is not available\n"},
        BadListen{"127.0.0.1:TAKEN",
                  "orvex-host: --listen %1: cannot listen there: The bound "
                  "address is already in use\n"}));

}  // namespace
