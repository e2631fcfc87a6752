/*
 * Runs one statement on a connection and holds its rows for a cursor. Changing the text or running
 * again first closes the query, which drops the old rows but keeps the parameters. Field access
 * goes through fieldIndex, then checks the cursor.
 */
#include "database/Query.h"

#include "database/Connection.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

namespace orvex {

Query::Query(const QString& databaseName) : databaseName_(databaseName) {}

Query::Query(Connection& connection) : connection_(&connection) {}

Query::Query(Connection& connection, const QString& sql) : connection_(&connection) {
    setSql(sql);
}

void Query::setSql(const QString& sql) {
    close();
    lines_ = QStringList{sql};
}

void Query::addSql(const QString& line) {
    close();
    lines_.append(line);
}

Connection& Query::connection() const {
    // A named database is looked up on each call, so setDatabaseName takes effect at the next run.
    return connection_ ? *connection_ : Database::connectionNamed(databaseName_);
}

Query& Query::open() {
    return openRows(Backend::kAllRows);
}

Query& Query::openFirstRow() {
    return openRows(1);
}

Query& Query::openRows(qsizetype maxRows) {
    // Closing first means that a throwing execute leaves the query inactive and empty, not showing
    // old rows.
    close();
    result_ = connection().execute(sql(), params_, maxRows);
    active_ = true;
    row_ = 0;
    return *this;
}

qint64 Query::execSql() {
    close();
    return connection().execute(sql(), params_).rowsAffected;
}

void Query::close() {
    active_ = false;
    result_ = ResultSet();
    row_ = 0;
}

int Query::fieldIndex(const QString& name) const {
    const int col = result_.columnIndex(name);
    if (col < 0) throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return col;
}

ColumnKind Query::fieldKind(const QString& name) const {
    return result_.kinds[static_cast<std::size_t>(fieldIndex(name))];
}

Value Query::fieldAt(int row, const QString& name) const {
    // The column is checked before the row, so an unknown name is reported as such even at the end
    // of the rows.
    const int col = fieldIndex(name);
    if (!active_ || row < 0 || row >= rows())
        throw DatabaseError(QStringLiteral("No current record for field '%1'").arg(name));
    return result_.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

Value Query::field(const QString& name) const {
    return fieldAt(row_, name);
}

}  // namespace orvex
