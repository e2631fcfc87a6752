#pragma once

#include "database/Value.h"

namespace orvex {

class SqliteBackend;

// Oracle treats an empty text as no value.
inline bool isNullish(const Value& v) {
    return v.isVoid() || (v.type() == Value::Type::Text && v.toString().isEmpty());
}

// Oracle-style functions the library's statements use: nvl, nvl2, decode, trunc, to_char,
// to_date, to_number, lpad, rpad, substr, instr, upper, lower, concat, greatest, least, mod,
// and the engine's own orvex_sysdate, orvex_user, orvex_nextval, orvex_currval, orvex_set_var.
void registerOracleFunctions(SqliteBackend& backend);

// Our bodies of the suite's database packages (documented in database/PACKAGES.md).
void registerPackageBodies(SqliteBackend& backend);

}  // namespace orvex
