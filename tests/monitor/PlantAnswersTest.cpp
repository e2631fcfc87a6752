// The plant view's answers built from a database without a socket: the metrics and the lines'
// JSON of a day's log and state rows, and which request gets which answer.

#include "tests/support/TestDatabase.h"

#include "monitor/PlantAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvex;
using namespace orvex::monitor;

namespace {

// A local time on today's date, shifted by whole days: -1 gives yesterday.
QDateTime at(const QString& time, int daysFromToday = 0) {
    return QDateTime(QDate::currentDate().addDays(daysFromToday),
                     QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

// The same moment as at() gives for today, in the text form the JSON uses.
QString dayText(const QString& time) {
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + u' ' + time;
}

// The demo plant at 10:30 of today: line 3 has two registered boxes, one failure, a reply sent
// again (no box of its own) and a box of yesterday; its station wrote its row 5 s ago. Line 2's
// station wrote its row a minute ago and is gone; lines 1 and 4 never had one.
class PlantAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session's clock stands still at 10:30:00, so the ages of the rows do not depend on
        // when the test runs: a row of 10:29:55 is always 5 s old.
        db.connection().session().clock = [] { return at(QStringLiteral("10:30:00")); };
        // The two weights lie 0.5 either side of the nominal 20, so their average is exactly 20
        // while one box is still overweight.
        lotEntry(7001, 20.5);
        lotEntry(7002, 19.5);
        logRow(1, QStringLiteral("10:21:10"), 7001, QStringLiteral("Gerado Lote Entrada"));
        logRow(2, QStringLiteral("10:25:00"), 7002, QStringLiteral("Gerado Lote Entrada"));
        // A failed box has no lot; the 0 is stored as null by logRow.
        logRow(3, QStringLiteral("10:29:30"), 0,
               QStringLiteral("ERROR_0009: Peso acima do permitido"));
        // Names lot 7001 again, as a resent reply does. Counting it would make three registered
        // boxes instead of two.
        logRow(4, QStringLiteral("10:29:40"), 7001,
               QStringLiteral("Resposta reenviada: caixa já registrada no lote de entrada 7001"));
        // Differs from today's rows only by its day, so it shows that the count is limited to
        // today.
        logRow(5, QStringLiteral("10:00:00"), 7001, QStringLiteral("Gerado Lote Entrada"), -1);
        separationLot(1, QStringLiteral("A"), 40);
        // Only the lot in situation A is expected in the line's JSON; this one, in F, must be left
        // out.
        separationLot(2, QStringLiteral("F"), 500);
        // The buckets are cumulative: no box up to 0.05 s, one up to 0.1 s, both up to 0.25 s and
        // from there on 2. They agree with the 2 boxes and the sum of 0.25 s passed beside them.
        stationRow(3, QStringLiteral("10:29:55"), QStringLiteral("leitor=0;aplipack=0;torfresma=2"),
                   QStringLiteral("0;1;2;2;2;2;2;2"), 2, 0.25, at(QStringLiteral("10:29:30")));
        // Written 60 s before the fixed clock, past the 15 s limit. The invalid date stands for a
        // station that has not finished a box.
        stationRow(2, QStringLiteral("10:29:00"), QString(), QString(), 0, 0, QDateTime());
    }

    void lotEntry(int id, double peso) {
        Params p;
        p["id"] = id;
        p["peso"] = peso;
        db.exec(
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, sequencial_produto, peso,"
            " id_item_tabela_pcp, id_linha_producao) values (:id, 101, :peso, 5011, 3)",
            p);
    }
    void logRow(int id, const QString& time, int lote, const QString& mensagem, int day = 0) {
        Params p;
        p["id"] = id;
        p["lote"] = lote ? Value(lote) : Value::null();
        p["quando"] = at(time, day);
        p["mensagem"] = mensagem;
        db.exec(
            "insert into orvex_pcp.producao_automatica (id_producao_automatica,"
            " id_linha_producao, id_lote_entrada, data_criacao, mensagem_erro, origem_automatica)"
            " values (:id, 3, :lote, :quando, :mensagem, 1)",
            p);
    }
    // The id is derived from the sequence (1 gives 801), so sequences must differ within a test.
    // The limit is 500 in each lot.
    void separationLot(int sequencia, const QString& situacao, double peso) {
        Params p;
        p["id"] = 800 + sequencia;
        p["seq"] = sequencia;
        p["situacao"] = situacao;
        p["peso"] = peso;
        p["dia"] = QDate::currentDate();
        db.exec(
            "insert into orvex_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote,"
            " sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido,"
            " total_amostras, situacao) values (:id, 1, :dia, 101, :seq, 500, :peso, 0,"
            " :situacao)",
            p);
    }
    void stationRow(int line, const QString& written, const QString& queues, const QString& buckets,
                    int boxes, double seconds, const QDateTime& lastBox) {
        Params p;
        p["linha"] = line;
        p["filas"] = queues;
        p["buckets"] = buckets;
        p["caixas"] = boxes;
        p["soma"] = seconds;
        p["ultima"] = lastBox.isValid() ? Value(lastBox) : Value::null();
        p["escrita"] = at(written);
        db.exec(
            "insert into orvex_estacao.estado_estacao (id_linha_producao, nome_estacao, processo,"
            " estado, status, filas, banco_disponivel, ultima_caixa, versao, duracao_buckets,"
            " caixas_medidas, soma_duracao, data_atualizacao) values (:linha, 'EST01', 4242,"
            " 'running', 'ERP Disponível - Aguardando...', :filas, 1, :ultima, '1.0.0',"
            " :buckets, :caixas, :soma, :escrita)",
            p);
    }

    // Reads the database anew at each call, so rows added in a test after SetUp would be seen.
    PlantSnapshot snapshot() { return readSnapshot(db.connection()); }
    // Goes through the JSON text and back, as a client would. An unknown id gives an empty object
    // whose numbers read as 0 and texts as empty, so a check for 0 alone does not prove that the
    // line is there.
    QJsonObject line(int id) {
        const QJsonArray lines =
            QJsonDocument::fromJson(linesJson(snapshot())).object()["lines"].toArray();
        for (const QJsonValue& l : lines)
            if (l.toObject()["id"].toInt() == id) return l.toObject();
        return {};
    }

    test::TestDatabase db{test::TestDatabase::Content::Demo};
};

TEST_F(PlantAnswersTest, MetricsTellEachLinesBoxesStationAndBoxTimes) {
    // Taken from the same helper as the stored row, so the expected number follows today's date
    // and the local time zone.
    const QString lastBox = QString::number(at(QStringLiteral("10:29:30")).toSecsSinceEpoch());
    const QString expected =
        "# HELP orvex_boxes_total Boxes of the day in the production log, registered or failed "
        "(by error code).\n"
        "# TYPE orvex_boxes_total counter\n"
        "orvex_boxes_total{line=\"1\",outcome=\"registered\"} 0\n"
        "orvex_boxes_total{line=\"2\",outcome=\"registered\"} 0\n"
        "orvex_boxes_total{line=\"3\",outcome=\"registered\"} 2\n"
        "orvex_boxes_total{line=\"3\",outcome=\"failed\",code=\"ERROR_0009\"} 1\n"
        "orvex_boxes_total{line=\"4\",outcome=\"registered\"} 0\n"
        "# HELP orvex_station_up 1 while the line's station has written its state row within the "
        "last 15 s.\n"
        "# TYPE orvex_station_up gauge\n"
        "orvex_station_up{line=\"1\"} 0\n"
        "orvex_station_up{line=\"2\"} 0\n"
        "orvex_station_up{line=\"3\"} 1\n"
        "orvex_station_up{line=\"4\"} 0\n"
        "# HELP orvex_queue_depth Boxes waiting in a channel's queue of the station.\n"
        "# TYPE orvex_queue_depth gauge\n"
        "orvex_queue_depth{line=\"3\",channel=\"leitor\"} 0\n"
        "orvex_queue_depth{line=\"3\",channel=\"aplipack\"} 0\n"
        "orvex_queue_depth{line=\"3\",channel=\"torfresma\"} 2\n"
        "# HELP orvex_database_available 1 while the line's station reaches its database (0 when "
        "its row is not fresh).\n"
        "# TYPE orvex_database_available gauge\n"
        "orvex_database_available{line=\"2\"} 0\n"
        "orvex_database_available{line=\"3\"} 1\n"
        "# HELP orvex_last_box_timestamp_seconds When the line's station last finished a box "
        "(Unix time).\n"
        "# TYPE orvex_last_box_timestamp_seconds gauge\n"
        "orvex_last_box_timestamp_seconds{line=\"3\"} " +
        lastBox +
        "\n"
        "# HELP orvex_box_seconds Processing time of the boxes the line's station took since it "
        "started.\n"
        "# TYPE orvex_box_seconds histogram\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"0.05\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"0.1\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"0.25\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"0.5\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"1\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"2.5\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"5\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"10\"} 0\n"
        "orvex_box_seconds_bucket{line=\"2\",le=\"+Inf\"} 0\n"
        "orvex_box_seconds_sum{line=\"2\"} 0\n"
        "orvex_box_seconds_count{line=\"2\"} 0\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"0.05\"} 0\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"0.1\"} 1\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"0.25\"} 2\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"0.5\"} 2\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"1\"} 2\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"2.5\"} 2\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"5\"} 2\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"10\"} 2\n"
        "orvex_box_seconds_bucket{line=\"3\",le=\"+Inf\"} 2\n"
        "orvex_box_seconds_sum{line=\"3\"} 0.25\n"
        "orvex_box_seconds_count{line=\"3\"} 2\n";
    EXPECT_EQ(QString::fromUtf8(metricsText(snapshot())), expected);
}

TEST_F(PlantAnswersTest, TheLinesJsonCarriesCountsStationLotsAndWeights) {
    const QJsonObject l3 = line(3);
    EXPECT_EQ(l3["description"].toString(), "Linha 03 - Esteira Torfresma");
    EXPECT_EQ(l3["state"].toString(), "running");
    EXPECT_EQ(l3["status"].toString(), "ERP Disponível - Aguardando...");
    EXPECT_EQ(l3["registered"].toInt(), 2);
    EXPECT_EQ(l3["failed"].toInt(), 1);
    EXPECT_EQ(l3["lastBox"].toString(), dayText("10:29:30"));
    // Equal to three boxes, the two registered and the failed one, over ten minutes; the
    // registered ones alone would give 0.2.
    EXPECT_DOUBLE_EQ(l3["boxesPerMinute"].toDouble(), 0.3);
    EXPECT_EQ(l3["failuresByCode"].toObject(), (QJsonObject{{"ERROR_0009", 1}}));
    // A single lot is expected: 40 produced of the limit of 500.
    EXPECT_EQ(l3["lots"].toArray(),
              (QJsonArray{QJsonObject{{"code", "1001"},
                                      {"description", "Contra filé bovino resfriado"},
                                      {"sequence", 1},
                                      {"weight", 40},
                                      {"limit", 500}}}));
    QJsonArray bins;
    // From 15 to 25 in steps of 0.5 makes 20 bins. The box of 19.5 falls into (19.5 - 15) / 0.5 =
    // 9 and the one of 20.5 into (20.5 - 15) / 0.5 = 11.
    for (int i = 0; i < 20; ++i) bins.append(i == 9 || i == 11 ? 1 : 0);
    // The giveaway of 0.5 is what the heavier box has above the nominal 20. The lighter box does
    // not offset it; a net difference would be 0.
    EXPECT_EQ(l3["products"].toArray(),
              (QJsonArray{QJsonObject{
                  {"code", "1001"},
                  {"description", "Contra filé bovino resfriado"},
                  {"nominal", 20},
                  {"minimum", 15},
                  {"maximum", 25},
                  {"boxes", 2},
                  {"averageWeight", 20},
                  {"giveaway", 0.5},
                  {"histogram", QJsonObject{{"from", 15}, {"width", 0.5}, {"counts", bins}}}}}));
    // Compared as a whole object, so a field added to or dropped from the station's JSON fails
    // here. The queue text "leitor=0;aplipack=0;torfresma=2" comes out as numbers by channel.
    EXPECT_EQ(
        l3["station"].toObject(),
        (QJsonObject{{"name", "EST01"},
                     {"process", 4242},
                     {"state", "running"},
                     {"status", "ERP Disponível - Aguardando..."},
                     {"version", "1.0.0"},
                     {"databaseAvailable", true},
                     {"queues", QJsonObject{{"leitor", 0}, {"aplipack", 0}, {"torfresma", 2}}},
                     {"lastBox", dayText("10:29:30")},
                     {"written", dayText("10:29:55")}}));
    const QJsonObject perMinute = l3["perMinute"].toObject();
    // Minutes are counted from midnight: the first box, at 10:21:10, gives 621.
    EXPECT_EQ(perMinute["firstMinute"].toInt(), 10 * 60 + 21);
    // Ten minutes, 10:21 to 10:30. Index 0 is the first box, index 4 the one of 10:25 and index 8
    // the failure of 10:29. The resent reply of 10:29:40 would have made index 8 a 2.
    EXPECT_EQ(perMinute["counts"].toArray(), (QJsonArray{1, 0, 0, 0, 1, 0, 0, 0, 1, 0}));

    // A row older than 15 s is no station's; a line without a row has none either.
    EXPECT_EQ(line(2)["state"].toString(), "no station");
    // The stale row holds a status text, and it must not be shown as if it were current.
    EXPECT_EQ(line(2)["status"].toString(), "");
    EXPECT_EQ(line(1)["state"].toString(), "no station");
    // Without a row the key itself is missing, not merely empty.
    EXPECT_FALSE(line(1).contains("station"));
    EXPECT_EQ(line(1)["registered"].toInt(), 0);
}

// One request and the answer expected for it. An empty allow means that the answer names no
// allowed methods.
struct RequestCase {
    const char* method;
    const char* path;
    bool readerFails;
    int status;
    const char* contentType;
    const char* allow;
};

class PlantAnswersRequests : public ::testing::TestWithParam<RequestCase> {};

// Which request gets which answer; the database is asked only for the lines and the metrics.
TEST_P(PlantAnswersRequests, AnswerByMethodAndPath) {
    const RequestCase c = GetParam();
    // The reader stands in for the database: it throws or returns an empty snapshot, so these
    // cases test only the choice of answer, not its data.
    const PlantAnswers answers([c]() -> PlantSnapshot {
        if (c.readerFails) throw std::runtime_error("database gone");
        return {};
    });
    const HttpAnswer a = answers.answer(c.method, QString::fromLatin1(c.path));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.contentType, QByteArray(c.contentType));
    EXPECT_EQ(a.allow, QByteArray(c.allow));
    // Only the 503 and 405 bodies are fixed texts; for other statuses the pointer is null and the
    // body goes unchecked. The 503 text ends with the message of the exception thrown above.
    const char* body = c.status == 503   ? "database unavailable: database gone\n"
                       : c.status == 405 ? "only GET and HEAD\n"
                                         : nullptr;
    if (body) {
        EXPECT_EQ(a.body, QByteArray(body));
    }
}

// The failing reader tells apart what needs the database: HEAD on "/" still gives 200, while GET
// on /api/lines gives 503. HEAD must match GET in status and content type. A path that merely
// begins with a known one gives 404.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantAnswersRequests,
    ::testing::Values(
        RequestCase{"GET", "/", false, 200, "text/html; charset=utf-8", ""},
        RequestCase{"HEAD", "/", true, 200, "text/html; charset=utf-8", ""},
        RequestCase{"GET", "/api/lines", false, 200, "application/json", ""},
        RequestCase{"GET", "/metrics", false, 200, "text/plain; version=0.0.4; charset=utf-8", ""},
        RequestCase{"HEAD", "/metrics", false, 200, "text/plain; version=0.0.4; charset=utf-8", ""},
        RequestCase{"GET", "/api/lines", true, 503, "text/plain; charset=utf-8", ""},
        RequestCase{"POST", "/", false, 405, "text/plain; charset=utf-8", "GET, HEAD"},
        RequestCase{"OTHER", "/metrics", false, 405, "text/plain; charset=utf-8", "GET, HEAD"},
        RequestCase{"GET", "/api/lines/../../etc", false, 404, "text/plain; charset=utf-8", ""},
        RequestCase{"GET", "/favicon.ico", false, 404, "text/plain; charset=utf-8", ""}));

}  // namespace

namespace {

// The plant view reads through a connection that the engine itself keeps from writing.
TEST(MonitorConnection, IsReadOnly) {
    test::TestDatabase db{test::TestDatabase::Content::Demo};
    // A second connection to the same file, while the test database keeps its own, which can
    // write.
    auto reader = Connection::open(db.fileName(), Connection::OpenMode::ReadOnly);
    // A working read comes first, so that the exception below can be put down to the write and not
    // to a connection that never worked.
    EXPECT_EQ(
        reader->execute("select count(*) from orvex_pcp.linha_producao").rows.at(0).at(0).toInt(),
        4);
    EXPECT_THROW(reader->execute("update orvex_pcp.linha_producao set descricao = 'x'"),
                 std::exception);
    // Asked through the other connection, to show that the refused update left nothing in the
    // file.
    EXPECT_EQ(
        db.scalar("select count(*) from orvex_pcp.linha_producao where descricao = 'x'").toInt(),
        0);
}

}  // namespace
