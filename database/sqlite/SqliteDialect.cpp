// The SQLite dialect: the six schemas live as prefixes in one file, sequences are rows of
// orvex_sequences (their DDL becomes statements on that table).

#include "database/sqlite/SqliteDialect.h"

#include "database/DatabaseError.h"
#include "database/DialectRewrite.h"
#include "database/SelectList.h"

namespace orvex {

using namespace dialect;
using sql::Token;

namespace {

// CREATE / ALTER / DROP SEQUENCE become rows of orvex_sequences.
Translation translateSequenceDdl(const Tokens& input) {
    // Works on significant tokens only, so index 0 is the verb, 1 is SEQUENCE and the name starts
    // at 2. The caller must have checked isSequenceDdl first, which guarantees those three exist.
    const Tokens tk = trimmed(input);
    std::vector<const Token*> sig;
    for (const Token& t : tk)
        if (t.isSignificant()) sig.push_back(&t);
    std::size_t i = 2;
    QStringList name;
    name.append(sig[i]->text.toLower());
    // Joins a dotted name in lower case: for "CREATE SEQUENCE Orvex_Pcp.Seq_A START WITH 100" i
    // moves from 2 to 4 and the stored name is orvex_pcp.seq_a. The dot stays, unlike in
    // physicalName.
    while (i + 2 < sig.size() && sig[i + 1]->isPunct(".")) {
        name.append(sig[i + 2]->text.toLower());
        i += 2;
    }
    ++i;
    // Finds a two-word clause after the name and returns the number that follows it, or an empty
    // string if the clause is absent. A minus sign is a token of its own, so "INCREMENT BY -5" is
    // put back together as "-5".
    auto numberAfter = [&](const char* w1, const char* w2) -> QString {
        for (std::size_t k = i; k + 2 < sig.size() + 0; ++k)
            if (sig[k]->isWord(w1) && sig[k + 1]->isWord(w2)) {
                QString n = sig[k + 2]->text;
                if (sig[k + 2]->isPunct("-") && k + 3 < sig.size()) n = "-" + sig[k + 3]->text;
                return n;
            }
        return {};
    };
    const QString seq = name.join(u'.');
    Translation r;
    r.writes = true;
    if (sig[0]->isWord("CREATE")) {
        const QString start = numberAfter("START", "WITH");
        const QString inc = numberAfter("INCREMENT", "BY");
        r.statements.push_back(
            {QStringLiteral("INSERT INTO orvex_sequences (name, next_value, increment) VALUES "
                            "('%1', %2, %3)")
                 .arg(seq, start.isEmpty() ? QStringLiteral("1") : start,
                      inc.isEmpty() ? QStringLiteral("1") : inc),
             {}});
    } else if (sig[0]->isWord("DROP")) {
        r.statements.push_back(
            {QStringLiteral("DELETE FROM orvex_sequences WHERE name = '%1'").arg(seq), {}});
    } else {
        // Each clause gives its own UPDATE, so an ALTER with both produces two statements and an
        // omitted clause leaves its column untouched.
        const QString restart = numberAfter("RESTART", "WITH");
        const QString inc = numberAfter("INCREMENT", "BY");
        if (!restart.isEmpty())
            r.statements.push_back(
                {QStringLiteral("UPDATE orvex_sequences SET next_value = %1 WHERE name = '%2'")
                     .arg(restart, seq),
                 {}});
        if (!inc.isEmpty())
            r.statements.push_back(
                {QStringLiteral("UPDATE orvex_sequences SET increment = %1 WHERE name = '%2'")
                     .arg(inc, seq),
                 {}});
    }
    return r;
}

bool isSequenceDdl(const Tokens& tk) {
    std::vector<const Token*> sig;
    for (const Token& t : tk)
        if (t.isSignificant()) sig.push_back(&t);
    return sig.size() >= 3 &&
           (sig[0]->isWord("CREATE") || sig[0]->isWord("ALTER") || sig[0]->isWord("DROP")) &&
           sig[1]->isWord("SEQUENCE");
}

}  // namespace

SqliteDialect::SqliteDialect(std::function<bool(const QString&)> isTable)
    : isTable_(std::move(isTable)) {}

QString SqliteDialect::physicalName(const QString& qualified) {
    // Only the first dot becomes the double underscore; a name without a schema is just
    // lower-cased.
    const qsizetype dot = qualified.indexOf(u'.');
    if (dot < 0) return qualified.toLower();
    return qualified.left(dot).toLower() + QStringLiteral("__") + qualified.mid(dot + 1).toLower();
}

Translation SqliteDialect::translate(const QString& text) const {
    const Tokens tk = sql::tokenize(text);
    const Token* first = firstSignificant(tk);
    if (!first) throw DatabaseError("Empty statement");
    // BEGIN is read here as the start of a block, not as SQLite's transaction statement;
    // transactions go through the backend's begin().
    if (first->isWord("BEGIN") || first->isWord("DECLARE")) {
        if (first->isWord("DECLARE")) throw DatabaseError("DECLARE blocks are not supported");
        return translateBlock(tk, isTable_, Engine::Sqlite);
    }
    if (isSequenceDdl(tk)) return translateSequenceDdl(tk);

    Rewriter rw{isTable_, {}};
    Translation r;
    // Braced initialisers are evaluated left to right, so rewrite() has filled rw.params before
    // they are copied. Swapping the two would break that.
    EngineStatement statement{rw.rewrite(tk), rw.params};
    // The probe gets a Rewriter of its own so that parameters it collects do not mix with those of
    // the real statement.
    statement.plan = sql::resultPlan(tk, [this](const Tokens& probe) {
        Rewriter probeRewriter{isTable_, {}};
        return probeRewriter.statement(probeRewriter.rewrite(probe));
    });
    r.statements.push_back(std::move(statement));
    r.changesSchema = startsWithAnyWord(tk, {"CREATE", "DROP", "ALTER"});
    // A SELECT that draws from a sequence counts as a write too, because it updates a row of
    // orvex_sequences. rw.usesSequence is meaningful only after rewrite() has run.
    r.writes = r.changesSchema || rw.usesSequence ||
               startsWithAnyWord(tk, {"INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE"});
    return r;
}

}  // namespace orvex
