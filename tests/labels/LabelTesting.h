#pragma once
// Shared pieces of the label tests: a label printer on loopback TCP that keeps what each
// connection sent, layouts written into the test database, and a counter of layout use dates.

#include "tests/support/PackageStub.h"
#include "tests/support/TestDatabase.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace orvex::test {

// A networked label printer: one label per connection, complete when the sender closes.
class LabelPrinterSink : public QObject {
public:
    LabelPrinterSink();
    QString port() const;  // "tcp://127.0.0.1:<port>?status=off": it answers no status
    quint16 tcpPort() const { return server_.serverPort(); }
    const QList<QByteArray>& labels() const { return labels_; }
    // Processes events until the count of complete labels is reached; false on time-out.
    bool waitForLabels(int count, int timeoutMs = 10000);

private:
    void accept();

    QTcpServer server_;
    QList<QByteArray> labels_;
};

// A ZPL layout with one template per resolution (empty texts are stored as NULL).
struct ZplLayoutRow {
    int id = 90;
    QString sql;
    QString zpl203;
    QString zpl300;
    QString zpl600;
};
void insertZplLayout(TestDatabase& db, const ZplLayoutRow& layout);

// This work station's parameter row for the session's company, with the printer resolution.
void insertStationResolution(TestDatabase& db, const QString& resolution, int company = 1);

// Counts the calls that record a layout's use date (and still records it).
PackageStub countLayoutUseDates(TestDatabase& db);

}  // namespace orvex::test
