/*
 * Turns one Oracle-style statement into the statements SQLite runs, working on tokens so that the
 * contents of literals are left alone. translate picks one of three paths: a BEGIN block is cut
 * into steps that become separate statements, sequence DDL becomes changes to rows of
 * orvex_sequences, and anything else is rewritten whole by a Rewriter. A Rewriter first turns
 * chains of || into concat calls, then replaces names and parameters and gathers the parameter
 * names in params, which is therefore read after rewrite. Input found to be malformed or
 * unsupported raises DatabaseError.
 */
#include "database/DatabaseError.h"
#include "database/Dialect.h"
#include "database/SelectList.h"
#include "database/SqlTokenizer.h"

#include <QSet>

namespace orvex {

using sql::Token;
using Kind = sql::Token::Kind;
using Tokens = std::vector<Token>;

namespace {

const QSet<QString>& schemaNames() {
    static const QSet<QString> names{"orvex",     "orvex_pcp", "orvex_fis",
                                     "orvex_ven", "orvex_mat", "orvex_pec"};
    return names;
}

// Words after which a parenthesis opens a sub-expression, not a function's arguments.
bool isKeywordBeforeParen(const Token& t) {
    // In WHERE (a) || b the left operand starts at the parenthesis; without this list WHERE would
    // be taken for a function name and pulled into concat. The words are in lower case to match
    // the lowered token.
    static const QSet<QString> words{"and",  "or",     "not",   "in",    "select",  "where",
                                     "on",   "when",   "then",  "else",  "exists",  "from",
                                     "by",   "values", "as",    "is",    "like",    "between",
                                     "case", "return", "union", "all",   "set",     "into",
                                     "over", "having", "join",  "using", "distinct"};
    return t.is(Kind::Ident) && words.contains(t.text.toLower());
}

// Positions of the significant tokens.
std::vector<std::size_t> significantPositions(const Tokens& tokens) {
    std::vector<std::size_t> sig;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].isSignificant()) sig.push_back(i);
    return sig;
}

bool isOperandToken(const Token& t) {
    return t.is(Kind::Ident) || t.is(Kind::String) || t.is(Kind::Number) || t.is(Kind::Param) ||
           t.is(Kind::QuotedIdent);
}

// --- Oracle's || ignores NULL operands; SQLite's does not. Chains of || become concat(...),
// which our engines define with Oracle's rule.

// Index (into sig) of the first token of the operand that ends at sig[j].
std::size_t operandStart(const Tokens& tk, const std::vector<std::size_t>& sig, std::size_t j) {
    // Walks backwards from the operand's last token. A closing parenthesis leads to its opening
    // one, and a function name before that is included through a second call: for orvex.f(x) at
    // the start of sig, j is 5, the opening parenthesis is found at 3, and the call with 2 steps
    // over the dot and returns 0.
    const Token& t = tk[sig[j]];
    if (t.isPunct(")")) {
        int depth = 0;
        std::size_t m = j;
        for (;; --m) {
            if (tk[sig[m]].isPunct(")")) ++depth;
            if (tk[sig[m]].isPunct("(") && --depth == 0) break;
            if (m == 0) return 0;
        }
        if (m > 0 && (tk[sig[m - 1]].is(Kind::Ident) || tk[sig[m - 1]].is(Kind::QuotedIdent)) &&
            !isKeywordBeforeParen(tk[sig[m - 1]]))
            return operandStart(tk, sig, m - 1);
        return m;
    }
    if (t.isWord("END")) {
        // Nested CASE expressions are counted, so the END of an outer CASE is paired with its own
        // CASE and not with an inner one.
        int depth = 0;
        for (std::size_t m = j;; --m) {
            if (tk[sig[m]].isWord("END")) ++depth;
            if (tk[sig[m]].isWord("CASE") && --depth == 0) return m;
            if (m == 0) return 0;
        }
    }
    std::size_t m = j;
    while (m >= 2 && tk[sig[m - 1]].isPunct(".") && isOperandToken(tk[sig[m - 2]])) m -= 2;
    return m;
}

// Index (into sig) of the last token of the operand that starts at sig[j].
std::size_t operandEnd(const Tokens& tk, const std::vector<std::size_t>& sig, std::size_t j) {
    auto matchParen = [&](std::size_t from) {
        int depth = 0;
        for (std::size_t m = from; m < sig.size(); ++m) {
            if (tk[sig[m]].isPunct("(")) ++depth;
            if (tk[sig[m]].isPunct(")") && --depth == 0) return m;
        }
        return sig.size() - 1;
    };
    const Token& t = tk[sig[j]];
    if (t.isPunct("(")) return matchParen(j);
    if (t.isWord("CASE")) {
        int depth = 0;
        for (std::size_t m = j; m < sig.size(); ++m) {
            if (tk[sig[m]].isWord("CASE")) ++depth;
            if (tk[sig[m]].isWord("END") && --depth == 0) return m;
        }
        return sig.size() - 1;
    }
    // A sign belongs to the operand after it, so in a || -b the second operand ends at b.
    if (t.isPunct("-") || t.isPunct("+"))
        return j + 1 < sig.size() ? operandEnd(tk, sig, j + 1) : j;
    std::size_t m = j;
    while (m + 2 < sig.size() && tk[sig[m + 1]].isPunct(".") && isOperandToken(tk[sig[m + 2]]))
        m += 2;
    if (m + 1 < sig.size() && tk[sig[m + 1]].isPunct("(") && t.is(Kind::Ident) &&
        !isKeywordBeforeParen(t))
        return matchParen(m + 1);
    return m;
}

// Each pass rewrites the chain that holds the leftmost || and then scans the new tokens again,
// because operands may hold chains of their own. For f(x) || g(a || b) the first pass gives
// concat(f(x),g(a || b)) and the second concat(f(x),g(concat(a,b))). The loop ends because a pass
// removes at least one ||.
Tokens rewriteConcatenation(Tokens tk) {
    for (;;) {
        const std::vector<std::size_t> sig = significantPositions(tk);
        std::size_t p = 0;
        while (p < sig.size() && !tk[sig[p]].isPunct("||")) ++p;
        if (p == sig.size()) return tk;
        // Both neighbours must exist before p - 1 and bar + 1 are used as indexes. A || left at
        // the very end of the statement is not joined to its chain and is caught here on the next
        // pass.
        if (p == 0 || p + 1 >= sig.size()) throw DatabaseError("Misplaced || in statement");

        std::vector<std::pair<std::size_t, std::size_t>> operands;  // token ranges, inclusive
        const std::size_t firstStart = operandStart(tk, sig, p - 1);
        operands.push_back({sig[firstStart], sig[p - 1]});
        std::size_t bar = p;
        for (;;) {
            const std::size_t endSig = operandEnd(tk, sig, bar + 1);
            operands.push_back({sig[bar + 1], sig[endSig]});
            if (endSig + 2 < sig.size() && tk[sig[endSig + 1]].isPunct("||")) {
                bar = endSig + 1;
                continue;
            }
            break;
        }
        Tokens replaced(tk.begin(),
                        tk.begin() + static_cast<std::ptrdiff_t>(operands.front().first));
        replaced.push_back({Kind::Ident, QStringLiteral("concat")});
        replaced.push_back({Kind::Punct, QStringLiteral("(")});
        for (std::size_t k = 0; k < operands.size(); ++k) {
            if (k) replaced.push_back({Kind::Punct, QStringLiteral(",")});
            // Tokens are copied by range, which keeps spaces and comments inside an operand; those
            // between operands are dropped.
            for (std::size_t i = operands[k].first; i <= operands[k].second; ++i)
                replaced.push_back(tk[i]);
        }
        replaced.push_back({Kind::Punct, QStringLiteral(")")});
        replaced.insert(replaced.end(),
                        tk.begin() + static_cast<std::ptrdiff_t>(operands.back().second + 1),
                        tk.end());
        tk = std::move(replaced);
    }
}

// An unquoted name stands for its upper-case form. The engine compares names without regard
// to case only for ASCII letters, so a name with other letters is written quoted in upper case
// ("descrição" is "DESCRIÇÃO" wherever it is written).
QString engineName(const QString& name) {
    if (name.startsWith(u'"')) return name;
    for (const QChar c : name)
        if (c.unicode() > 127) return u'"' + name.toUpper() + u'"';
    return name;
}

QString engineChain(const QStringList& parts) {
    QStringList names;
    for (const QString& p : parts) names.append(engineName(p));
    return names.join(u'.');
}

// Holds the state of one statement's rewriting. A fresh one is needed per statement, because
// placeholder numbers are positions in params. isTable is kept by reference and must outlive the
// Rewriter.
struct Rewriter {
    const std::function<bool(const QString&)>& isTable;
    QStringList params;
    bool usesSequence = false;

    QString placeholderFor(const QString& name) {
        // Names are compared in lower case and a repeated name reuses its number: :id, :Name, :ID
        // give ?1, ?2, ?1 with params id, name. SQLite numbers parameters from 1, hence idx + 1.
        const QString key = name.toLower();
        qsizetype idx = params.indexOf(key);
        if (idx < 0) {
            params.append(key);
            idx = params.size() - 1;
        }
        return QStringLiteral("?%1").arg(idx + 1);
    }

    // Maps one dotted name to its engine form. The order of the tests matters: names under a
    // schema come first, and among those a sequence is tried before a table, and a table before a
    // routine.
    QString chain(const QStringList& parts, bool followedByParen, const Token* prevSig) {
        const QString first = parts[0].toLower();
        if (parts.size() == 1) {
            if (followedByParen) return parts[0];
            // After AS the word is an alias, so SELECT d AS sysdate keeps its column name.
            const bool afterAs = prevSig && prevSig->isWord("AS");
            if ((first == u"sysdate" || first == u"systimestamp") && !afterAs)
                return QStringLiteral("orvex_sysdate()");
            if (first == u"user" && !afterAs) return QStringLiteral("orvex_user()");
            if (first == u"minus") return QStringLiteral("EXCEPT");
            return engineName(parts[0]);
        }
        const QString last = parts.back().toLower();
        if (SqliteDialect::isSchemaName(first)) {
            const QString object = first + QStringLiteral("__") + parts[1].toLower();
            // Two parts give the same form for a table and a routine: ORVEX.Person becomes
            // orvex__person.
            if (parts.size() == 2) return object;
            const QString third = parts[2].toLower();
            if (parts.size() == 3 && (third == u"nextval" || third == u"currval")) {
                usesSequence = true;
                // orvex.seq_a.NEXTVAL becomes orvex_nextval('orvex.seq_a'); the quoted key has the
                // form that translateSequenceDdl stores in orvex_sequences.
                return QStringLiteral("orvex_%1('%2.%3')").arg(third, first, parts[1].toLower());
            }
            // Only isTable can tell a column from a routine here: orvex.person.name becomes
            // orvex__person.name when orvex__person is a table, and orvex__person__name()
            // otherwise.
            if (isTable(object)) return object + u'.' + engineChain(parts.mid(2));
            const QString routine = object + QStringLiteral("__") + third;
            if (parts.size() > 3) throw DatabaseError("Unsupported name: " + parts.join(u'.'));
            // Oracle lets a call without arguments omit the parentheses; SQLite needs them.
            return followedByParen ? routine : routine + QStringLiteral("()");
        }
        if (parts.size() == 2 && (last == u"nextval" || last == u"currval")) {
            usesSequence = true;
            return QStringLiteral("orvex_%1('%2')").arg(last, first);
        }
        return engineChain(parts);
    }

    QString rewrite(const Tokens& input) {
        const Tokens tk = rewriteConcatenation(input);
        QString out;
        const Token* prevSig = nullptr;
        bool firstSignificant = true;
        for (std::size_t i = 0; i < tk.size(); ++i) {
            const Token& t = tk[i];
            if (t.is(Kind::Param)) {
                out += placeholderFor(t.paramName());
            } else if (t.is(Kind::Ident)) {
                QStringList parts{t.text};
                std::size_t j = i;
                while (j + 2 < tk.size() && tk[j + 1].isPunct(".") &&
                       (tk[j + 2].is(Kind::Ident) || tk[j + 2].is(Kind::QuotedIdent))) {
                    parts.append(tk[j + 2].text);
                    j += 2;
                }
                // Spaces and comments may stand between a name and its parenthesis, so the next
                // significant token decides whether this is a call.
                std::size_t k = j + 1;
                while (k < tk.size() && !tk[k].isSignificant()) ++k;
                const bool paren = k < tk.size() && tk[k].isPunct("(");
                out += chain(parts, paren, prevSig);
                // Oracle accepts "DELETE table"; the standard form needs FROM.
                if (firstSignificant && t.isWord("DELETE") && k < tk.size() &&
                    tk[k].is(Kind::Ident) && !tk[k].isWord("FROM"))
                    out += QStringLiteral(" FROM");
                i = j;
            } else {
                out += t.text;
            }
            if (t.isSignificant()) {
                prevSig = &t;
                firstSignificant = false;
            }
        }
        return out.trimmed();
    }
};

Tokens trimmed(Tokens tk) {
    while (!tk.empty() && !tk.front().isSignificant()) tk.erase(tk.begin());
    while (!tk.empty() && !tk.back().isSignificant()) tk.pop_back();
    return tk;
}

const Token* firstSignificant(const Tokens& tk) {
    for (const Token& t : tk)
        if (t.isSignificant()) return &t;
    return nullptr;
}

bool startsWithAnyWord(const Tokens& tk, std::initializer_list<const char*> words) {
    const Token* t = firstSignificant(tk);
    if (!t) return false;
    for (const char* w : words)
        if (t->isWord(w)) return true;
    return false;
}

// Reads an identifier chain starting at tk[i] (significant); returns its parts and moves i past it.
QStringList readChain(const Tokens& tk, std::size_t& i) {
    QStringList parts{tk[i].text};
    while (i + 2 < tk.size() && tk[i + 1].isPunct(".") && tk[i + 2].is(Kind::Ident)) {
        parts.append(tk[i + 2].text);
        i += 2;
    }
    ++i;
    return parts;
}

// Gives the same form as Rewriter::chain builds for a routine: ORVEX.Pkg.Run becomes
// orvex__pkg__run.
QString routineName(const QStringList& parts) {
    QStringList lower;
    for (const QString& p : parts) lower.append(p.toLower());
    return lower.join(QStringLiteral("__"));
}

// Turns one step into one statement. SQL steps are rewritten as they stand, an assignment becomes
// a SELECT of orvex_set_var, and another step that starts with a name is treated as a procedure
// call and run as a SELECT of that function. The step must hold a significant token, as the search
// for the first one has no bound; translateBlock drops empty steps before calling.
EngineStatement translateBlockStep(const Tokens& step,
                                   const std::function<bool(const QString&)>& isTable) {
    Rewriter rw{isTable, {}};
    if (startsWithAnyWord(step, {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"})) {
        QString text = rw.rewrite(step);
        return {text, rw.params};
    }
    std::size_t i = 0;
    while (!step[i].isSignificant()) ++i;
    if (!step[i].is(Kind::Ident))
        throw DatabaseError("Unsupported block statement: " + sql::join(step));
    const QStringList parts = readChain(step, i);
    while (i < step.size() && !step[i].isSignificant()) ++i;
    const Tokens rest(step.begin() + static_cast<std::ptrdiff_t>(i), step.end());
    if (i < step.size() && step[i].is(Kind::Assign)) {
        const Tokens value(step.begin() + static_cast<std::ptrdiff_t>(i + 1), step.end());
        QStringList lower;
        for (const QString& p : parts) lower.append(p.toLower());
        // The two-argument form of arg fills both places at once, so a %1 inside the rewritten
        // value is not replaced again. For orvex.pkg.total := :n the text is SELECT
        // orvex_set_var('orvex.pkg.total', ?1).
        const QString text = QStringLiteral("SELECT orvex_set_var('%1', %2)")
                                 .arg(lower.join(u'.'), rw.rewrite(value));
        return {text, rw.params};
    }
    const QString args = rest.empty() ? QStringLiteral("()") : rw.rewrite(rest);
    return {QStringLiteral("SELECT ") + routineName(parts) + args, rw.params};
}

Translation translateBlock(const Tokens& tk, const std::function<bool(const QString&)>& isTable) {
    // Body between the leading BEGIN and the last END.
    std::size_t begin = 0;
    while (!tk[begin].isSignificant()) ++begin;
    // Still tk.size() after the search means that no END was found. The search runs backwards so
    // that the END of a CASE inside the body is not taken for the block's.
    std::size_t end = tk.size();
    for (std::size_t k = tk.size(); k-- > begin + 1;)
        if (tk[k].isWord("END")) {
            end = k;
            break;
        }
    if (end == tk.size()) throw DatabaseError("Block without END: " + sql::join(tk));

    Translation result;
    result.isBlock = true;
    result.writes = true;
    Tokens step;
    int depth = 0;
    auto flush = [&]() {
        // NULL is the PL/SQL statement that does nothing, so no engine statement is made for it.
        step = trimmed(step);
        if (!step.empty() && !(step.size() == 1 && step[0].isWord("NULL")))
            result.statements.push_back(translateBlockStep(step, isTable));
        step.clear();
    };
    for (std::size_t k = begin + 1; k < end; ++k) {
        const Token& t = tk[k];
        if (t.isPunct("(")) ++depth;
        if (t.isPunct(")")) --depth;
        if (t.isPunct(";") && depth == 0) {
            flush();
            continue;
        }
        step.push_back(t);
    }
    flush();
    return result;
}

// CREATE / ALTER / DROP SEQUENCE become rows of orvex_sequences.
Translation translateSequenceDdl(const Tokens& input) {
    const Tokens tk = trimmed(input);
    std::vector<const Token*> sig;
    for (const Token& t : tk)
        if (t.isSignificant()) sig.push_back(&t);
    std::size_t i = 2;
    QStringList name;
    name.append(sig[i]->text.toLower());
    while (i + 2 < sig.size() && sig[i + 1]->isPunct(".")) {
        name.append(sig[i + 2]->text.toLower());
        i += 2;
    }
    ++i;
    // Returns the number written after two words, or an empty string when they are absent. It
    // looks from i, past the name. A minus is a token of its own and is put back: INCREMENT BY -5
    // gives -5.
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
        // CREATE SEQUENCE orvex.s START WITH 100 stores ('orvex.s', 100, 1): a missing start or
        // increment counts as 1.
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
        // The two clauses are independent, so ALTER gives zero, one or two statements.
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

bool SqliteDialect::isSchemaName(const QString& name) {
    return schemaNames().contains(name.toLower());
}

QString SqliteDialect::physicalName(const QString& qualified) {
    // Splits at the first dot and gives the form in which Rewriter::chain asks isTable about a
    // name: ORVEX.Person becomes orvex__person. A name without a dot is only lowered.
    const qsizetype dot = qualified.indexOf(u'.');
    if (dot < 0) return qualified.toLower();
    return qualified.left(dot).toLower() + QStringLiteral("__") + qualified.mid(dot + 1).toLower();
}

Translation SqliteDialect::translate(const QString& text) const {
    const Tokens tk = sql::tokenize(text);
    const Token* first = firstSignificant(tk);
    if (!first) throw DatabaseError("Empty statement");
    if (first->isWord("BEGIN") || first->isWord("DECLARE")) {
        if (first->isWord("DECLARE")) throw DatabaseError("DECLARE blocks are not supported");
        return translateBlock(tk, isTable_);
    }
    if (isSequenceDdl(tk)) return translateSequenceDdl(tk);

    Rewriter rw{isTable_, {}};
    Translation r;
    // Values inside braces are evaluated from left to right, so rewrite has filled rw.params
    // before it is read.
    EngineStatement statement{rw.rewrite(tk), rw.params};
    // The plan is read from the original tokens, not the rewritten text. Probes get a Rewriter of
    // their own so that their parameters are numbered from ?1 and do not add to rw.params.
    statement.plan = sql::resultPlan(tk, [this](const Tokens& probe) {
        Rewriter probeRewriter{isTable_, {}};
        return probeRewriter.rewrite(probe);
    });
    r.statements.push_back(std::move(statement));
    r.changesSchema = startsWithAnyWord(tk, {"CREATE", "DROP", "ALTER"});
    // A query that uses nextval or currval counts as a write too, which its first word would not
    // tell; rewrite must have run for usesSequence to be set.
    r.writes = r.changesSchema || rw.usesSequence ||
               startsWithAnyWord(tk, {"INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE"});
    return r;
}

}  // namespace orvex
