#include "tests/support/TestDatabase.h"

#include "database/DatabaseUtilities.h"
#include "database/Schema.h"

#include <QUrl>

#include <unistd.h>
#include <atomic>

namespace orvex::test {

namespace {

// The test server's database of this name.
QString serverDatabase(const QString& name) {
    QUrl url(qEnvironmentVariable("ORVEX_TEST_SERVER"));
    url.setPath(u'/' + name);
    return url.toString();
}

// Every test database on the server is a copy of one that holds the schema, made once per run.
QString schemaTemplate(Connection& admin) {
    const QString name = QStringLiteral("orvex_schema_template");
    admin.execute(QStringLiteral("SELECT pg_advisory_lock(42)"));
    try {
        Params p;
        p[QStringLiteral("name")] = name;
        if (admin.execute(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :name"), p)
                .rows.empty()) {
            admin.execute(QStringLiteral("CREATE DATABASE ") + name);
            auto c = Connection::open(serverDatabase(name));
            createSchema(*c);
        }
    } catch (...) {
        admin.execute(QStringLiteral("SELECT pg_advisory_unlock(42)"));
        throw;
    }
    admin.execute(QStringLiteral("SELECT pg_advisory_unlock(42)"));
    return name;
}

// A copy of the template's files takes half the time of one written through the server's log,
// the default since PostgreSQL 15 (whose test servers run without fsync anyway).
QString copyStrategy(Connection& admin) {
    const int version =
        admin.execute(QStringLiteral("SELECT current_setting('server_version_num') AS v"))
            .rows.at(0)
            .at(0)
            .toInt();
    return version >= 150000 ? QStringLiteral(" STRATEGY FILE_COPY") : QString();
}

}  // namespace

QString TestDatabase::serverUri(const QString& database) {
    return serverDatabase(database);
}

bool TestDatabase::onServer() {
    return qEnvironmentVariable("ORVEX_TEST_ENGINE") == QLatin1String("postgres");
}

bool TestDatabase::hasServer() {
    return !qEnvironmentVariableIsEmpty("ORVEX_TEST_SERVER");
}

TestDatabase::TestDatabase(Content content, const QString& user, Engine engine) {
    const bool server = engine == Engine::Server || onServer();
    if (server) {
        static std::atomic<int> counter{0};
        admin_ = Connection::open(serverDatabase(QStringLiteral("postgres")));
        const QString source =
            content == Content::Empty ? QStringLiteral("template0") : schemaTemplate(*admin_);
        serverName_ = QStringLiteral("orvex_test_%1_%2").arg(getpid()).arg(++counter);
        admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverName_));
        admin_->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3")
                            .arg(serverName_, source, copyStrategy(*admin_)));
        fileName_ = serverDatabase(serverName_);
        connection_ = Connection::open(fileName_);
    } else {
        fileName_ = dir_.filePath(QStringLiteral("station.db"));
        connection_ = Connection::openSqlite(fileName_, Connection::OpenMode::Create);
    }
    connection_->session().user = user;
    if (!server && content != Content::Empty) createSchema(*connection_);
    if (content == Content::Demo) {
        Params p;
        p[QStringLiteral("NOME_ESTACAO")] = NomeEstacao();
        p[QStringLiteral("USUARIO")] = user;
        p[QStringLiteral("DEMO_DIR")] = dir_.path();
        loadDemo(*connection_, p);
    }
    // Only one component may own the alias; a test that loads the library uses the library's.
    if (!Database::find(QStringLiteral("Data_Base"))) {
        alias_ = std::make_unique<Database>(QStringLiteral("Data_Base"));
        alias_->attach(connection_.get());
    }
}

TestDatabase::~TestDatabase() {
    alias_.reset();
    connection_.reset();
    if (admin_) {
        try {
            admin_->execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverName_));
        } catch (...) {
            // The server stops at the end of the run and takes the database with it.
        }
    }
}

void TestDatabase::exec(const QString& sql, const Params& params) {
    connection_->runScript(sql, params);
}

Value TestDatabase::scalar(const QString& sql, const Params& params) {
    const ResultSet rs = connection_->execute(sql, params);
    if (rs.rows.empty() || rs.rows.front().empty()) return Value::null();
    return rs.rows.front().front();
}

std::unique_ptr<Connection> TestDatabase::openAnother() const {
    auto c = Connection::open(fileName_);
    c->session().user = connection_->session().user;
    return c;
}

}  // namespace orvex::test
