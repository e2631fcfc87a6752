#pragma once

#include "database/Dialect.h"

#include <functional>

namespace orvex {

// PostgreSQL: the six schemas are real schemas, sequences are native, a package routine
// "schema.pkg.routine" is the function "schema.pkg__routine", DECODE becomes a CASE, and a block
// becomes one SELECT per call; assignments to package variables and the company's choice go to
// the connection's session.
class PostgresDialect : public Dialect {
public:
    // isTable tells whether a (lower-case, schema-qualified) table or view exists.
    explicit PostgresDialect(std::function<bool(const QString&)> isTable);
    Translation translate(const QString& sql) const override;
    // The IN-list table ORVEX.CLAUSULA_IN is a scratch list of one session, as a temporary table
    // is: once the session has its own copy (in pg_temp), statements name that copy, so that
    // stations writing side by side never read or delete each other's lists.
    void useSessionInList(bool yes) { sessionInList_ = yes; }

private:
    std::function<bool(const QString&)> isTable_;
    bool sessionInList_ = false;
};

}  // namespace orvex
