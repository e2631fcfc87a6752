#pragma once
// Named statement parameters and result rows of the data layer.

#include "database/Value.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace orvex {

// Parameters by name, case-insensitive, in the order they were first set.
class Params {
public:
    // The value of a parameter, created Empty when it does not exist yet.
    Value& operator[](const QString& name);
    const Value* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    void clear() { items_.clear(); }
    bool isEmpty() const { return items_.empty(); }
    QStringList names() const;

private:
    std::vector<std::pair<QString, Value>> items_;
};

// What a result column holds, as the suite's database describes it: known before the first row
// is read, and also when there is none.
enum class ColumnKind { Number, DateTime, Text, Blob };

// The rows a statement returned (all of them), or the count of rows it changed.
struct ResultSet {
    // As the suite's database names them: unquoted names and aliases in upper case, quoted ones
    // as written, a repeated name followed by "_1", "_2", ...
    QStringList columns;
    std::vector<ColumnKind> kinds;  // one per column
    std::vector<std::vector<Value>> rows;
    qint64 rowsAffected = 0;

    // Index of a column by name, case-insensitive; -1 when there is none.
    int columnIndex(const QString& name) const;
};

}  // namespace orvex
