#include "database/Schema.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/SqliteBackend.h"

#include <QFile>

namespace orvex {

QString bundledScript(const QString& name) {
    QFile f(QStringLiteral(":/sql/") + name);
    if (!f.open(QIODevice::ReadOnly)) throw DatabaseError(QStringLiteral("Missing script %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

void createSchema(Connection& connection) {
    if (SqliteBackend* sqlite = connection.sqlite()) sqlite->createEngineObjects();
    connection.runScript(bundledScript(QStringLiteral("schema.sql")));
}

void loadDemo(Connection& connection, const Params& params) {
    connection.runScript(bundledScript(QStringLiteral("demo.sql")), params);
}

bool isStationDatabase(Connection& connection) {
    return connection.hasTable(QStringLiteral("orvex.orvex_session")) &&
           connection.hasTable(QStringLiteral("orvex_pcp.producao_automatica"));
}

}  // namespace orvex
