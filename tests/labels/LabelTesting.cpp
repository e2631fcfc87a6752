/*
 * Takes labels over loopback TCP and writes the layout and station rows that label code reads from
 * a test database. The sink works on signals: a new connection gets a buffer of its own, and the
 * buffer joins the list of labels when the sender disconnects. The Qt event loop must therefore
 * turn for a label to be counted, which waitForLabels sees to. The other functions work on the
 * database handed to them.
 */
#include "tests/labels/LabelTesting.h"

#include "database/DatabaseUtilities.h"

#include <QTest>

namespace orvex::test {

LabelPrinterSink::LabelPrinterSink() {
    // Port 0 lets the system pick a free port; port() reads the number back from the server.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

QString LabelPrinterSink::port() const {
    return QStringLiteral("tcp://127.0.0.1:%1?status=off").arg(server_.serverPort());
}

void LabelPrinterSink::accept() {
    // One newConnection signal may stand for several waiting connections, so the queue is drained
    // until it gives null.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this,
                         [socket, received] { received->append(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
            // Bytes still unread at the close belong to the label too, so they are taken before it
            // is counted.
            received->append(socket->readAll());
            labels_.append(*received);
            socket->deleteLater();
        });
    }
}

bool LabelPrinterSink::waitForLabels(int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return labels_.size() >= count; }, timeoutMs);
}

void insertZplLayout(TestDatabase& db, const ZplLayoutRow& layout) {
    auto textOrNull = [](const QString& t) { return t.isNull() ? Value::null() : Value(t); };
    Params p;
    p["id"] = layout.id;
    p["sql"] = textOrNull(layout.sql);
    p["z1"] = textOrNull(layout.zpl203);
    p["z2"] = textOrNull(layout.zpl300);
    p["z3"] = textOrNull(layout.zpl600);
    db.exec(
        "insert into orvex_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, "
        "layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) values (:id, 'Teste', "
        "1, 1, :sql, :z1, :z2, :z3)",
        p);
}

void insertStationResolution(TestDatabase& db, const QString& resolution, int company) {
    // The session's company is changed as well as the row, so both name the same company.
    db.connection().session().company = company;
    Params p;
    p["empresa"] = company;
    p["estacao"] = NomeEstacao().toUpper();
    p["resolucao"] = resolution;
    db.exec(
        "insert into orvex_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
        "resolucao_impressora_zebra) values (7, :empresa, :estacao, :resolucao)",
        p);
}

PackageStub countLayoutUseDates(TestDatabase& db) {
    return PackageStub(
        db, "orvex_ven.pkg_layout_exp__setar_data_utilizacao", 1,
        [](SqlFunctionContext& c, const std::vector<Value>& args) {
            Params p;
            p["id"] = args.at(0);
            c.connection.execute(
                "update orvex_ven.layout_exp set data_utilizacao = sysdate where id_layout_exp "
                "= :id",
                p);
            return Value::null();
        },
        "(p_id_layout_exp double precision) RETURNS void",
        "    UPDATE orvex_ven.layout_exp SET data_utilizacao = orvex_sql.orvex_sysdate()\n"
        "     WHERE id_layout_exp = p_id_layout_exp;");
}

}  // namespace orvex::test
