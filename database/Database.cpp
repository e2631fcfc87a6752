/*
 * Keeps a process-wide table from lower-cased alias to component and manages each component's
 * connection. Constructor and destructor maintain the table under its mutex, and lookups by name
 * go through it. One raw pointer serves both adopted and self-opened connections; the owning
 * pointer is filled only for the second kind, so closing never frees the host's connection.
 */
#include "database/Database.h"

#include "database/DatabaseError.h"

#include <QHash>

#include <mutex>

namespace orvex {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

QHash<QString, Database*>& registry() {
    static QHash<QString, Database*> r;
    return r;
}

}  // namespace

Database::Database(const QString& databaseName) : name_(databaseName) {
    std::lock_guard lock(registryMutex());
    // A second component with the same alias replaces the first in the table.
    registry().insert(name_.toLower(), this);
}

Database::~Database() {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(name_.toLower());
    // Compares the pointer, so destroying a replaced component leaves its successor registered.
    if (it != registry().end() && it.value() == this) registry().erase(it);
}

Database* Database::find(const QString& databaseName) {
    std::lock_guard lock(registryMutex());
    return registry().value(databaseName.toLower(), nullptr);
}

Connection& Database::connectionNamed(const QString& databaseName) {
    Database* db = find(databaseName);
    if (!db) throw DatabaseError(QStringLiteral("Unknown database: %1").arg(databaseName));
    return db->connection();
}

void Database::setParamsText(const QString& text) {
    params_ = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString Database::paramValue(const QString& name) const {
    for (const QString& line : params_) {
        const qsizetype eq = line.indexOf(u'=');
        // The first match wins and only the first equals sign splits: PATH=a=b gives a=b.
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::attach(Connection* connection) {
    owned_.reset();
    connection_ = connection;
}

void Database::detach() {
    connection_ = nullptr;
}

void Database::open() {
    if (connection_) return;
    const QString path = paramValue(QStringLiteral("PATH"));
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("Database %1 has no PATH parameter").arg(name_));
    owned_ = Connection::open(path);
    connection_ = owned_.get();
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            // Leaves the component disconnected, so a later open() tries afresh instead of
            // returning early.
            close();
            throw;
        }
    }
}

void Database::close() {
    connection_ = nullptr;
    owned_.reset();
}

Connection& Database::connection() const {
    if (!connection_)
        throw DatabaseError(QStringLiteral("Database %1 is not connected").arg(name_));
    return *connection_;
}

}  // namespace orvex
