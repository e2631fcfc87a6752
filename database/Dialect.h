#pragma once
// The seam between the statement texts of the library (written in the suite's Oracle style:
// schema-qualified names, sequences' NEXTVAL, SYSDATE, USER, anonymous blocks, named parameters)
// and what one database engine runs. Callers never see engine texts.

#include "database/ResultShape.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace orvex {

// What the places of a parameter in a statement say of its type, for an engine that types a
// placeholder from its places before it sees a value.
enum class ParamPlace {
    // A column, a function's argument or a cast gives the type (as Oracle converts a bound value
    // to the column's type).
    Settled,
    // Nothing does: every place is an operand of a concatenation, or a bare result column.
    Open,
    // An operand of arithmetic or of a comparison with a whole-number literal (`:PESO * 1000`,
    // `:N > 1`): a number, whatever else its other places would make of it.
    Number,
};

// One statement ready for an engine: its text with positional placeholders, and for each
// placeholder (1-based position = index + 1) the parameter name it takes its value from.
struct EngineStatement {
    EngineStatement() = default;
    EngineStatement(QString text, QStringList names)
        : sql(std::move(text)), paramNames(std::move(names)) {}

    QString sql;
    QStringList paramNames;  // lower case
    // What each placeholder's places say of its type, in the order of paramNames; Settled for
    // any not listed.
    std::vector<ParamPlace> paramPlaces;
    // For a query: the names and kinds of its result columns as the suite's database gives them.
    std::shared_ptr<ResultPlan> plan;
    // Not empty: the statement's first value goes to this variable of the connection's session
    // (lower-case "schema.package.variable", or the set-company routine) instead of a result.
    QString sessionVariable;
};

// The routine that chooses the session's company.
inline constexpr const char* kSetCompany = "orvex.pkg_orvex.set_empresa";

// What one statement text of the library becomes on an engine.
struct Translation {
    std::vector<EngineStatement> statements;  // run in order; several for an anonymous block
    bool isBlock = false;                     // an anonymous block: runs atomically
    bool writes = false;                      // changes data (DML, sequences, blocks, DDL)
    bool changesSchema = false;               // DDL: the engine must reload its catalogue
};

// The rows one statement of a translation may stop after: a limit applies to the result that a
// read returns (its last statement); a write and the statements before the last run in full
// (-1).
inline qsizetype rowsToRead(const Translation& tr, const EngineStatement& es, qsizetype maxRows) {
    return !tr.writes && &es == &tr.statements.back() ? maxRows : -1;
}

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Translation translate(const QString& sql) const = 0;
};

}  // namespace orvex
