// The PostgreSQL dialect: real schemas and native sequences; table definitions in the suite's
// types.

#include "database/postgres/PostgresDialect.h"

#include "database/DatabaseError.h"
#include "database/DialectRewrite.h"
#include "database/SelectList.h"

namespace orvex {

using namespace dialect;
using sql::Token;

PostgresDialect::PostgresDialect(std::function<bool(const QString&)> isTable)
    : isTable_(std::move(isTable)) {}

namespace {

// Table definitions in the suite's types: its whole numbers have up to 18 digits (pre-labels of
// ten), more than PostgreSQL's integer holds; PostgreSQL's timestamp keeps fractions of a second
// (the suite's dates have none) and its binary type is bytea. An index is named without its
// schema (it always lives in its table's).
Tokens postgresDdl(Tokens tk) {
    const std::vector<std::size_t> sig = significantPositions(tk);
    if (sig.size() > 4 && tk[sig[0]].isWord("CREATE") && tk[sig[1]].isWord("INDEX") &&
        tk[sig[3]].isPunct(".")) {
        tk.erase(tk.begin() + static_cast<std::ptrdiff_t>(sig[2]),
                 tk.begin() + static_cast<std::ptrdiff_t>(sig[3] + 1));
        return tk;
    }
    for (Token& t : tk) {
        if (t.isWord("TIMESTAMP")) t.text = QStringLiteral("timestamp(0)");
        if (t.isWord("INTEGER")) t.text = QStringLiteral("bigint");
        if (t.isWord("BLOB")) t.text = QStringLiteral("bytea");
    }
    return tk;
}

// ORVEX.CLAUSULA_IN named as the session's own copy.
void nameSessionInList(Tokens& tk) {
    const std::vector<std::size_t> sig = significantPositions(tk);
    for (std::size_t i = 0; i + 2 < sig.size(); ++i) {
        if (tk[sig[i]].isWord("ORVEX") && tk[sig[i + 1]].isPunct(".") &&
            tk[sig[i + 2]].isWord("CLAUSULA_IN"))
            tk[sig[i]].text = QStringLiteral("pg_temp");
    }
}

}  // namespace

Translation PostgresDialect::translate(const QString& text) const {
    Tokens tk = sql::tokenize(text);
    const Token* first = firstSignificant(tk);
    if (!first) throw DatabaseError("Empty statement");
    if (first->isWord("BEGIN") || first->isWord("DECLARE")) {
        if (first->isWord("DECLARE")) throw DatabaseError("DECLARE blocks are not supported");
        return translateBlock(tk, isTable_, Engine::Postgres);
    }
    Translation r;
    r.changesSchema = startsWithAnyWord(tk, {"CREATE", "DROP", "ALTER"});
    if (sessionInList_ && !r.changesSchema) nameSessionInList(tk);
    const Tokens engineTokens = r.changesSchema ? postgresDdl(tk) : tk;
    Rewriter rw{isTable_, {}, Engine::Postgres};
    EngineStatement statement = rw.statement(rw.rewrite(engineTokens));
    statement.plan = sql::resultPlan(tk, [this](const Tokens& probe) {
        Rewriter probeRewriter{isTable_, {}, Engine::Postgres};
        return probeRewriter.statement(probeRewriter.rewrite(probe));
    });
    r.statements.push_back(std::move(statement));
    r.writes = r.changesSchema || rw.usesSequence ||
               startsWithAnyWord(tk, {"INSERT", "UPDATE", "DELETE", "MERGE"});
    return r;
}

}  // namespace orvex
