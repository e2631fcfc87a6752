#include "tests/support/TestDatabase.h"

#include "database/DatabaseUtilities.h"
#include "database/Schema.h"

namespace orvex::test {

TestDatabase::TestDatabase(Content content, const QString& user) {
    fileName_ = dir_.filePath(QStringLiteral("station.db"));
    connection_ = Connection::openSqlite(fileName_, Connection::OpenMode::Create);
    connection_->session().user = user;
    createSchema(*connection_);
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
    auto c = Connection::openSqlite(fileName_);
    c->session().user = connection_->session().user;
    return c;
}

}  // namespace orvex::test
