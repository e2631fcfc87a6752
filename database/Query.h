#pragma once
// A statement with named parameters and its result rows, on a named database ("Data_Base") or on
// a given connection. The rows are read in full when the query opens; a cursor walks them.

#include "database/Params.h"

#include <QString>
#include <QStringList>

namespace orvex {

class Connection;

class Query {
public:
    // On the database component of this alias, resolved when the statement runs.
    explicit Query(const QString& databaseName = QStringLiteral("Data_Base"));
    explicit Query(Connection& connection);
    Query(Connection& connection, const QString& sql);

    // The statement text, kept as lines like the original's SQL list.
    void setSql(const QString& sql);
    void addSql(const QString& line);
    void clearSql() { lines_.clear(); }
    QString sql() const { return lines_.join(u'\n'); }

    QString databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& name) { databaseName_ = name; }

    // A parameter by name (case-insensitive); assign to it before open or exec.
    Value& param(const QString& name) { return params_[name]; }
    Params& params() { return params_; }

    // Runs the statement and keeps its rows; the cursor is on the first row.
    Query& open();
    // The same, keeping only the first row: the engine stops reading there.
    Query& openFirstRow();
    // Runs a statement that returns no rows; the count of rows it changed.
    qint64 execSql();
    void close();
    bool active() const { return active_; }

    bool eof() const { return !active_ || row_ >= rows(); }
    bool isEmpty() const { return rows() == 0; }
    void next() { ++row_; }
    void first() { row_ = 0; }
    int recNo() const { return row_; }
    void moveTo(int row) { row_ = row; }
    int recordCount() const { return rows(); }

    // The current row's value of a column (case-insensitive); throws when there is no such
    // column, or no current row.
    Value field(const QString& name) const;
    Value fieldAt(int row, const QString& name) const;
    bool hasField(const QString& name) const { return result_.columnIndex(name) >= 0; }
    // What a column holds (case-insensitive name); known also when no row came back. Throws
    // when there is no such column.
    ColumnKind fieldKind(const QString& name) const;
    QStringList fieldNames() const { return result_.columns; }
    const ResultSet& result() const { return result_; }

    Connection& connection() const;

private:
    Query& openRows(qsizetype maxRows);
    int rows() const { return static_cast<int>(result_.rows.size()); }
    int fieldIndex(const QString& name) const;  // throws when there is no such column

    QString databaseName_;
    Connection* connection_ = nullptr;
    QStringList lines_;
    Params params_;
    ResultSet result_;
    bool active_ = false;
    int row_ = 0;
};

}  // namespace orvex
