#pragma once

#include "database/Dialect.h"

#include <functional>

namespace orvex {

// SQLite: the six schemas live as prefixes in one file ("orvex_pcp.lote_entrada" is the table
// orvex_pcp__lote_entrada), package routines are functions named the same way, sequences are
// rows of orvex_sequences, and a block becomes one SELECT per call or assignment.
class SqliteDialect : public Dialect {
public:
    // isTable tells whether a physical table or view name exists; it resolves "s.t.column".
    explicit SqliteDialect(std::function<bool(const QString&)> isTable);
    Translation translate(const QString& sql) const override;

    // The physical name of a schema-qualified object ("orvex_pcp.x" -> "orvex_pcp__x").
    static QString physicalName(const QString& qualified);

private:
    std::function<bool(const QString&)> isTable_;
};

}  // namespace orvex
