/*
 * Turns tokenised Oracle-style SQL into the text one engine runs, either PostgreSQL or the
 * embedded engine. Rewriter::rewrite first reshapes the token list (for PostgreSQL the DECODEs and
 * select forms, for both engines the || chains), then prints it in one pass, translating names
 * through chain and numbering parameters through placeholderFor. The Rewriter gathers parameters
 * and their places along the way, so statement must be called after the text is rewritten.
 * translateBlock cuts an anonymous block at its semicolons and gives each step a Rewriter of its
 * own.
 */
#include "database/DialectRewrite.h"

#include "database/DatabaseError.h"
#include "database/SelectList.h"

#include <QSet>

#include <algorithm>

namespace orvex::dialect {

using sql::Token;
using Kind = sql::Token::Kind;

namespace {

// Whether the first part of a dotted name is in this set decides how chain reads it:
// ORVEX_FIS.EMPRESA is a schema's object, while E.NOME is left as alias and column. Entries must
// be lower case, because isSchemaName lowers the name before looking it up.
const QSet<QString>& schemaNames() {
    static const QSet<QString> names{"orvex",     "orvex_pcp", "orvex_fis",    "orvex_ven",
                                     "orvex_mat", "orvex_pec", "orvex_estacao"};
    return names;
}

// Words after which a parenthesis opens a sub-expression, not a function's arguments.
bool isKeywordBeforeParen(const Token& t) {
    static const QSet<QString> words{"and",  "or",     "not",   "in",    "select",  "where",
                                     "on",   "when",   "then",  "else",  "exists",  "from",
                                     "by",   "values", "as",    "is",    "like",    "between",
                                     "case", "return", "union", "all",   "set",     "into",
                                     "over", "having", "join",  "using", "distinct"};
    return t.is(Kind::Ident) && words.contains(t.text.toLower());
}

bool isOperandToken(const Token& t) {
    return t.is(Kind::Ident) || t.is(Kind::String) || t.is(Kind::Number) || t.is(Kind::Param) ||
           t.is(Kind::QuotedIdent);
}

// --- Oracle's || ignores NULL operands; SQLite's does not. Chains of || become concat(...),
// which our engines define with Oracle's rule.

// Index (into sig) of the first token of the operand that ends at sig[j].
std::size_t operandStart(const Tokens& tk, const std::vector<std::size_t>& sig, std::size_t j) {
    const Token& t = tk[sig[j]];
    // Walks back to the matching parenthesis, then takes in a function name standing before it. In
    // F(A, B) || C the operand starts at F, and the recursion also picks up the qualifiers of
    // PKG.F(A). After a keyword, as in WHERE (A), the parenthesis itself is the start.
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
    // Going backwards, END opens a level and CASE closes it, so a CASE nested inside another does
    // not end the search early.
    if (t.isWord("END")) {
        int depth = 0;
        for (std::size_t m = j;; --m) {
            if (tk[sig[m]].isWord("END")) ++depth;
            if (tk[sig[m]].isWord("CASE") && --depth == 0) return m;
            if (m == 0) return 0;
        }
    }
    // Steps back over dotted qualifiers two tokens at a time, so that T.NOME is one operand and
    // not just NOME.
    std::size_t m = j;
    while (m >= 2 && tk[sig[m - 1]].isPunct(".") && isOperandToken(tk[sig[m - 2]])) m -= 2;
    return m;
}

// Index (into sig) of the last token of the operand that starts at sig[j].
std::size_t operandEnd(const Tokens& tk, const std::vector<std::size_t>& sig, std::size_t j) {
    // With no closing parenthesis the operand runs to the last token; no error is raised here.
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
    // A leading sign belongs to the operand after it, so in A || -1 the second operand is -1. A
    // sign that is the last token stands alone.
    if (t.isPunct("-") || t.isPunct("+"))
        return j + 1 < sig.size() ? operandEnd(tk, sig, j + 1) : j;
    std::size_t m = j;
    while (m + 2 < sig.size() && tk[sig[m + 1]].isPunct(".") && isOperandToken(tk[sig[m + 2]]))
        m += 2;
    // The call's parentheses belong to the operand, also after a qualified name: in A || PKG.F(X)
    // the second operand ends at the closing parenthesis.
    if (m + 1 < sig.size() && tk[sig[m + 1]].isPunct("(") && t.is(Kind::Ident) &&
        !isKeywordBeforeParen(t))
        return matchParen(m + 1);
    return m;
}

// PostgreSQL's concat gives an empty text where Oracle's chain of || gives NULL. The names of
// the parameters that are operands on their own go to `concatenated`, once per place.
Tokens rewriteConcatenation(Tokens tk, bool emptyIsNull, QStringList& concatenated) {
    // Each pass replaces the first chain found and starts again, because the replacement shifts
    // every later position. Chains nested inside an operand are copied unchanged and found by a
    // later pass. For example, A || '-' || :B becomes concat(A,'-',:B), or
    // nullif(concat(A,'-',:B),'') with emptyIsNull, and b is added to concatenated.
    for (;;) {
        const std::vector<std::size_t> sig = significantPositions(tk);
        std::size_t p = 0;
        while (p < sig.size() && !tk[sig[p]].isPunct("||")) ++p;
        if (p == sig.size()) return tk;
        if (p == 0 || p + 1 >= sig.size()) throw DatabaseError("Misplaced || in statement");

        std::vector<std::pair<std::size_t, std::size_t>> operands;  // token ranges, inclusive
        const std::size_t firstStart = operandStart(tk, sig, p - 1);
        operands.push_back({sig[firstStart], sig[p - 1]});
        std::size_t bar = p;
        for (;;) {
            const std::size_t endSig = operandEnd(tk, sig, bar + 1);
            operands.push_back({sig[bar + 1], sig[endSig]});
            // Needs a token after the next ||. A dangling one at the end of the statement is
            // therefore left out of the chain, and the next pass meets it as the last token and
            // throws.
            if (endSig + 2 < sig.size() && tk[sig[endSig + 1]].isPunct("||")) {
                bar = endSig + 1;
                continue;
            }
            break;
        }
        Tokens replaced(tk.begin(),
                        tk.begin() + static_cast<std::ptrdiff_t>(operands.front().first));
        if (emptyIsNull) {
            replaced.push_back({Kind::Ident, QStringLiteral("nullif")});
            replaced.push_back({Kind::Punct, QStringLiteral("(")});
        }
        replaced.push_back({Kind::Ident, QStringLiteral("concat")});
        replaced.push_back({Kind::Punct, QStringLiteral("(")});
        for (std::size_t k = 0; k < operands.size(); ++k) {
            if (k) replaced.push_back({Kind::Punct, QStringLiteral(",")});
            const auto [from, to] = operands[k];
            // Only a bare parameter counts. One inside a call or parentheses, such as UPPER(:B),
            // has a range of several tokens and is not listed.
            if (from == to && tk[from].is(Kind::Param))
                concatenated.append(tk[from].paramName().toLower());
            for (std::size_t i = from; i <= to; ++i) replaced.push_back(tk[i]);
        }
        replaced.push_back({Kind::Punct, QStringLiteral(")")});
        if (emptyIsNull) {
            replaced.push_back({Kind::Punct, QStringLiteral(",")});
            // Given the kind Ident on purpose: rewrite prints the String token '' as NULL on
            // PostgreSQL, and nullif(x, NULL) would never turn an empty text into NULL.
            replaced.push_back({Kind::Ident, QStringLiteral("''")});  // not a text: kept
            replaced.push_back({Kind::Punct, QStringLiteral(")")});
        }
        replaced.insert(replaced.end(),
                        tk.begin() + static_cast<std::ptrdiff_t>(operands.back().second + 1),
                        tk.end());
        tk = std::move(replaced);
    }
}

// How tightly an operator holds its operands: 0 for what is no arithmetic or comparison operator.
int bindingOf(const Token& t) {
    // A higher number binds tighter. The 0 also serves besideWholeNumber for a neighbour such as a
    // comma, a keyword or the end of the statement, which holds nothing.
    static const QSet<QString> comparisons{"=", "<>", "!=", "<", ">", "<=", ">="};
    if (!t.is(Kind::Punct)) return 0;
    if (t.text == u"::") return 5;
    if (t.text == u"^") return 4;
    if (t.text == u"*" || t.text == u"/" || t.text == u"%") return 3;
    if (t.text == u"+" || t.text == u"-") return 2;
    return comparisons.contains(t.text) ? 1 : 0;
}

// A literal such as 1.5 contains a character that is no digit and does not count. Whole numbers
// matter because PostgreSQL gives an untyped placeholder the type of the other operand, which
// beside 1000 would be an integer.
bool isWholeNumberLiteral(const Token& t) {
    return t.is(Kind::Number) &&
           std::all_of(t.text.begin(), t.text.end(), [](QChar c) { return c.isDigit(); });
}

// Whether the parameter at sig[s] and a whole-number literal are the two operands of one
// arithmetic operator or comparison (`:PESO * 1000`, `1 < :N`), as the operators' precedence
// groups them (not in `:A + 1000 * B` or `B * :A + 1000`).
bool besideWholeNumber(const Tokens& tk, const std::vector<std::size_t>& sig, std::size_t s) {
    // Offsets are computed as signed numbers, so looking before the first token or after the last
    // gives null instead of wrapping around.
    const auto at = [&](int offset) -> const Token* {
        const auto k = static_cast<std::ptrdiff_t>(s) + offset;
        return k >= 0 && k < static_cast<std::ptrdiff_t>(sig.size())
                   ? &tk[sig[static_cast<std::size_t>(k)]]
                   : nullptr;
    };
    const auto binding = [&](int offset) {
        const Token* t = at(offset);
        return t ? bindingOf(*t) : 0;
    };
    const auto literal = [&](int offset) {
        const Token* t = at(offset);
        return t && isWholeNumberLiteral(*t);
    };
    // Operators of one precedence group their operands from the left.
    const auto isOperator = [](int level) { return level >= 1 && level <= 3; };
    // `:P op N`: nothing before holds the parameter as tightly, nothing after holds N more so.
    const int after = binding(1);
    // Traced on the two counterexamples: in :A + 1000 * B the plus is 2 but the star after the
    // literal is 3, so 3 <= 2 fails. In B * :A + 1000 the star before the parameter is 3, so 3 < 2
    // fails. In :A * 1000 + B both tests hold (0 < 3 and 2 <= 3).
    if (isOperator(after) && literal(2) && binding(-1) < after && binding(3) <= after) return true;
    // `N op :P`: nothing before holds N as tightly, nothing after holds the parameter more so.
    const int before = binding(-1);
    // The test on the left is strict because equal operators group from the left. In A - 1000 - :P
    // both minus signs are 2, so the literal belongs to the first one and the answer is false.
    return isOperator(before) && literal(-2) && binding(-3) < before && binding(1) <= before;
}

// Oracle's DECODE mixes the types of its searches and results, which no PostgreSQL function
// can take: it becomes the CASE with DECODE's rule (two nulls match).
Tokens rewriteDecode(Tokens tk) {
    // One DECODE is replaced per pass, the leftmost first. A DECODE nested in its arguments is
    // copied along and expanded by a later pass.
    for (;;) {
        const std::vector<std::size_t> sig = significantPositions(tk);
        std::size_t d = 0;
        while (d + 1 < sig.size() && !(tk[sig[d]].isWord("DECODE") && tk[sig[d + 1]].isPunct("(")))
            ++d;
        if (d + 1 >= sig.size()) return tk;
        // Arguments: token ranges between the parentheses, split at top-level commas.
        std::vector<Tokens> args(1);
        int depth = 0;
        std::size_t close = sig[d + 1] + 1;
        for (; close < tk.size(); ++close) {
            const Token& t = tk[close];
            if (t.isPunct("(")) ++depth;
            // The closing parenthesis met at depth 0 is DECODE's own; any other only lowers the
            // depth. In DECODE(F(A), 1, 2) the one after A takes the depth from 1 to 0, and the
            // last one ends the scan.
            if (t.isPunct(")") && depth-- == 0) break;
            if (t.isPunct(",") && depth == 0) {
                args.emplace_back();
                continue;
            }
            args.back().push_back(t);
        }
        // The least DECODE takes is a subject, one search and one result. Reaching the end of the
        // tokens means that the closing parenthesis is absent.
        if (close == tk.size() || args.size() < 3) throw DatabaseError("Malformed DECODE");
        // Each argument is wrapped so that operators inside it cannot regroup with the IS NOT
        // DISTINCT FROM around it.
        auto paren = [](const Tokens& expr) {
            Tokens out{{Kind::Punct, QStringLiteral("(")}};
            out.insert(out.end(), expr.begin(), expr.end());
            out.push_back({Kind::Punct, QStringLiteral(")")});
            return out;
        };
        auto word = [](const char* w) { return Token{Kind::Ident, QString::fromLatin1(w)}; };
        const Token space{Kind::Space, QStringLiteral(" ")};
        Tokens cases{word("CASE")};
        // Arguments after the subject go in pairs, and one left over is the default. DECODE(X, 1,
        // 'A', 2, 'B', 'C') has six arguments: i takes 1 and 3, stops at 5, and args[5] becomes
        // the ELSE. Without the 'C' there is no ELSE, and the CASE yields NULL as DECODE does.
        std::size_t i = 1;
        for (; i + 1 < args.size(); i += 2) {
            for (const Token& t : {space, word("WHEN"), space}) cases.push_back(t);
            const Tokens subject = paren(args[0]), search = paren(args[i]);
            cases.insert(cases.end(), subject.begin(), subject.end());
            for (const Token& t : {space, word("IS"), space, word("NOT"), space, word("DISTINCT"),
                                   space, word("FROM"), space})
                cases.push_back(t);
            cases.insert(cases.end(), search.begin(), search.end());
            for (const Token& t : {space, word("THEN"), space}) cases.push_back(t);
            const Tokens result = paren(args[i + 1]);
            cases.insert(cases.end(), result.begin(), result.end());
        }
        if (i < args.size()) {
            for (const Token& t : {space, word("ELSE"), space}) cases.push_back(t);
            const Tokens fallback = paren(args[i]);
            cases.insert(cases.end(), fallback.begin(), fallback.end());
        }
        for (const Token& t : {space, word("END")}) cases.push_back(t);
        Tokens replaced(tk.begin(), tk.begin() + static_cast<std::ptrdiff_t>(sig[d]));
        replaced.insert(replaced.end(), cases.begin(), cases.end());
        replaced.insert(replaced.end(), tk.begin() + static_cast<std::ptrdiff_t>(close + 1),
                        tk.end());
        tk = std::move(replaced);
    }
}

// An unquoted name stands for its upper-case form. The engine compares names without regard
// to case only for ASCII letters, so a name with other letters is written quoted in upper case
// ("descrição" is "DESCRIÇÃO" wherever it is written).
QString engineName(const QString& name, Engine engine) {
    if (engine == Engine::Postgres) {
        // PostgreSQL folds unquoted names to lower case (ASCII letters only): a quoted name in
        // the suite's upper case stands for the same lower-case name there.
        if (name.startsWith(u'"')) return name == name.toUpper() ? name.toLower() : name;
        for (const QChar c : name)
            if (c.unicode() > 127) return u'"' + name.toLower() + u'"';
        return name;
    }
    if (name.startsWith(u'"')) return name;
    for (const QChar c : name)
        if (c.unicode() > 127) return u'"' + name.toUpper() + u'"';
    return name;
}

QString engineChain(const QStringList& parts, Engine engine) {
    QStringList names;
    for (const QString& p : parts) names.append(engineName(p, engine));
    return names.join(u'.');
}

// A reference to Oracle's row address ("ROWID", "t.ROWID").
bool isRowidReference(const Tokens& tk, const sql::SelectItem& item) {
    // Accepts just the bare word or exactly name, dot, ROWID. A longer expression that merely ends
    // in ROWID fails the comparison with the item's last token.
    if (item.star || !tk[item.last].isWord("ROWID")) return false;
    if (item.first == item.last) return true;
    const std::vector<std::size_t> sig = significantPositions(tk);
    const auto at = std::find(sig.begin(), sig.end(), item.first);
    return at + 2 < sig.end() && tk[*(at + 1)].isPunct(".") && *(at + 2) == item.last &&
           tk[item.first].is(Kind::Ident);
}

// PostgreSQL takes a keyword as an alias only after AS, and names every sub-query in FROM. A
// row address it has no column for keeps its name.
Tokens postgresSelectForms(Tokens tk) {
    // Insertions, from the last so that they keep earlier positions.
    std::vector<std::pair<std::size_t, bool>> insertions;  // position, row address's name
    // Positions are collected for the whole statement before anything is inserted. A row address
    // needs its name spelled out because chain prints it as ctid::text, and the result column
    // would then be called ctid.
    for (const sql::SelectList& list : sql::selectLists(tk))
        for (const sql::SelectItem& item : list.items) {
            if (item.hasAlias)
                insertions.emplace_back(item.alias, false);
            else if (isRowidReference(tk, item))
                insertions.emplace_back(item.last + 1, true);
        }
    std::sort(insertions.rbegin(), insertions.rend());
    for (const auto& [a, rowid] : insertions) {
        if (rowid) {
            tk.insert(tk.begin() + static_cast<std::ptrdiff_t>(a),
                      {{Kind::Space, QStringLiteral(" ")},
                       {Kind::Ident, QStringLiteral("AS")},
                       {Kind::Space, QStringLiteral(" ")},
                       {Kind::Ident, QStringLiteral("ROWID")}});
            continue;
        }
        std::size_t k = a;
        while (k > 0 && !tk[k - 1].isSignificant()) --k;
        // The alias already follows AS, with only spaces or the like between them.
        if (k > 0 && tk[k - 1].isWord("AS")) continue;
        tk.insert(tk.begin() + static_cast<std::ptrdiff_t>(a),
                  {{Kind::Ident, QStringLiteral("AS")}, {Kind::Space, QStringLiteral(" ")}});
    }
    // Words that may follow a sub-query's closing parenthesis as the next clause; seeing one of
    // them means that the sub-query has no name yet.
    static const QSet<QString> notAnAlias{
        "where",  "order", "group", "union",   "having", "join",   "left",   "right",
        "inner",  "full",  "cross", "on",      "limit",  "minus",  "except", "intersect",
        "offset", "fetch", "for",   "connect", "start",  "natural"};
    int unnamed = 0;
    for (;;) {
        const std::vector<std::size_t> sig = significantPositions(tk);
        bool inserted = false;
        // Stops at the first insertion, since sig no longer matches the tokens after it, and the
        // outer loop scans again. This ends because an inserted orvex_from_1 counts as a name on
        // the next scan. The counter lives outside the loops, so the names stay distinct within
        // the statement.
        for (std::size_t j = 0; j + 2 < sig.size() && !inserted; ++j) {
            if (!(tk[sig[j]].isWord("FROM") || tk[sig[j]].isWord("JOIN") ||
                  tk[sig[j]].isPunct(",")) ||
                !tk[sig[j + 1]].isPunct("(") || !tk[sig[j + 2]].isWord("SELECT"))
                continue;
            int depth = 0;
            std::size_t m = j + 1;
            for (; m < sig.size(); ++m) {
                if (tk[sig[m]].isPunct("(")) ++depth;
                if (tk[sig[m]].isPunct(")") && --depth == 0) break;
            }
            if (m >= sig.size()) break;
            const bool named =
                m + 1 < sig.size() && (tk[sig[m + 1]].is(Kind::QuotedIdent) ||
                                       (tk[sig[m + 1]].is(Kind::Ident) &&
                                        !notAnAlias.contains(tk[sig[m + 1]].text.toLower())));
            if (named) continue;
            tk.insert(tk.begin() + static_cast<std::ptrdiff_t>(sig[m] + 1),
                      {{Kind::Space, QStringLiteral(" ")},
                       {Kind::Ident, QStringLiteral("orvex_from_%1").arg(++unnamed)}});
            inserted = true;
        }
        if (!inserted) return tk;
    }
}
}  // namespace

bool isSchemaName(const QString& name) {
    return schemaNames().contains(name.toLower());
}

// Positions of the significant tokens.
std::vector<std::size_t> significantPositions(const Tokens& tokens) {
    std::vector<std::size_t> sig;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].isSignificant()) sig.push_back(i);
    return sig;
}

// Numbers follow first appearance, and a repeated name, in either case, gets its earlier number:
// :A, :B, :a print as $1, $2, $1. The index in params must stay equal to the number minus one, as
// EngineStatement pairs values with placeholders by it.
QString Rewriter::placeholderFor(const QString& name) {
    const QString key = name.toLower();
    qsizetype idx = params.indexOf(key);
    if (idx < 0) {
        params.append(key);
        idx = params.size() - 1;
    }
    return (engine == Engine::Postgres ? QStringLiteral("$%1") : QStringLiteral("?%1"))
        .arg(idx + 1);
}

// Gives the engine's text for one dotted name. followedByParen separates a call from a column or a
// routine written without arguments. prevSig is the significant token before the name: after AS a
// single word is an alias, so SYSDATE, USER or ROWID stays a name there.
QString Rewriter::chain(const QStringList& parts, bool followedByParen, const Token* prevSig) {
    const QString first = parts[0].toLower();
    const bool afterAs = prevSig && prevSig->isWord("AS");
    // Oracle's row address is the row's physical place on PostgreSQL, as a text.
    if (engine == Engine::Postgres && !followedByParen && parts.back().toLower() == u"rowid" &&
        !(parts.size() == 1 && afterAs)) {
        // Only the last part changes, so T.ROWID becomes T.ctid::text and the table alias is kept.
        QStringList place = parts;
        place.back() = QStringLiteral("ctid");
        return engineChain(place, engine) + QStringLiteral("::text");
    }
    if (parts.size() == 1) {
        // CHAR(n) is a type on PostgreSQL; the character of a code is CHR.
        if (followedByParen && engine == Engine::Postgres && first == u"char")
            return QStringLiteral("chr");
        // A called function keeps its name as written, so the engine must know a function of that
        // name.
        if (followedByParen) return parts[0];
        if ((first == u"sysdate" || first == u"systimestamp") && !afterAs)
            return QStringLiteral("orvex_sysdate()");
        if (first == u"user" && !afterAs) return QStringLiteral("orvex_user()");
        if (first == u"minus") return QStringLiteral("EXCEPT");
        return engineName(parts[0], engine);
    }
    const QString last = parts.back().toLower();
    if (engine == Engine::Postgres) return postgresChain(parts, followedByParen);
    if (isSchemaName(first)) {
        // The embedded engine gets schema and object joined in one name: ORVEX.CONFIG_ORVEX
        // becomes orvex__config_orvex.
        const QString object = first + QStringLiteral("__") + parts[1].toLower();
        if (parts.size() == 2) return object;
        const QString third = parts[2].toLower();
        // Tested before isTable, so NEXTVAL after a schema's object is read as a sequence call and
        // not as a column.
        if (parts.size() == 3 && (third == u"nextval" || third == u"currval")) {
            usesSequence = true;
            return QStringLiteral("orvex_%1('%2.%3')").arg(third, first, parts[1].toLower());
        }
        // Three parts may be schema, table and column or schema, package and routine; only isTable
        // can tell them apart.
        if (isTable(object)) return object + u'.' + engineChain(parts.mid(2), engine);
        const QString routine = object + QStringLiteral("__") + third;
        if (parts.size() > 3) throw DatabaseError("Unsupported name: " + parts.join(u'.'));
        // Oracle lets a function without arguments be written bare, the engine does not:
        // ORVEX.PKG_ORVEX.GET_EMPRESA becomes orvex__pkg_orvex__get_empresa().
        return followedByParen ? routine : routine + QStringLiteral("()");
    }
    if (parts.size() == 2 && (last == u"nextval" || last == u"currval")) {
        usesSequence = true;
        return QStringLiteral("orvex_%1('%2')").arg(last, first);
    }
    return engineChain(parts, engine);
}

// PostgreSQL has real schemas and sequences; a package routine "schema.pkg.routine" is the
// function "schema.pkg__routine".
QString Rewriter::postgresChain(const QStringList& parts, bool followedByParen) {
    const QString first = parts[0].toLower();
    const QString last = parts.back().toLower();
    // The last part is the function and the rest is its argument, so ORVEX.SEQ.NEXTVAL becomes
    // nextval('orvex.seq').
    if ((last == u"nextval" || last == u"currval") && parts.size() <= 3) {
        usesSequence = true;
        QStringList sequence;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) sequence.append(parts[i].toLower());
        return QStringLiteral("%1('%2')").arg(last, sequence.join(u'.'));
    }
    // Aliases, schema objects and columns of a known table keep their dots; what gets past this
    // line is read as a package routine.
    if (!isSchemaName(first) || parts.size() == 2 || isTable(first + u'.' + parts[1].toLower()))
        return engineChain(parts, engine);
    if (parts.size() > 3) throw DatabaseError("Unsupported name: " + parts.join(u'.'));
    const QString routine =
        first + u'.' + parts[1].toLower() + QStringLiteral("__") + parts[2].toLower();
    return followedByParen ? routine : routine + QStringLiteral("()");
}

// Copies the parameters gathered so far. In statement(rewrite(step)) this works because the
// argument is evaluated before the body runs.
EngineStatement Rewriter::statement(QString text) const {
    EngineStatement st{std::move(text), params};
    st.paramPlaces = places();
    return st;
}

// Must see the tokens after all reshaping, so that its count of every place agrees with the places
// that rewriteConcatenation listed.
void Rewriter::notePlaces(const Tokens& tk, const QStringList& concatenated) {
    for (const QString& name : concatenated) ++placeCounts[name].concatenated;
    for (const sql::SelectList& list : sql::selectLists(tk))
        for (const sql::SelectItem& item : list.items)
            if (!item.star && item.first == item.last && tk[item.first].is(Kind::Param))
                ++placeCounts[tk[item.first].paramName().toLower()].resultColumn;
    const std::vector<std::size_t> sig = significantPositions(tk);
    for (std::size_t s = 0; s < sig.size(); ++s) {
        if (!tk[sig[s]].is(Kind::Param)) continue;
        PlaceCounts& counts = placeCounts[tk[sig[s]].paramName().toLower()];
        ++counts.all;
        if (besideWholeNumber(tk, sig, s)) ++counts.number;
    }
}

std::vector<ParamPlace> Rewriter::places() const {
    std::vector<ParamPlace> result;
    for (const QString& name : params) {
        const PlaceCounts c = placeCounts.value(name);
        // Number wins over the other places. With SELECT :A || 'x', :A the counts are one
        // concatenated, one result column and two in all, so A is Open. Adding WHERE N = :A makes
        // three in all, and the column settles the type.
        if (c.number > 0)
            result.push_back(ParamPlace::Number);
        else if (c.concatenated > 0 && c.concatenated + c.resultColumn == c.all)
            result.push_back(ParamPlace::Open);
        else
            result.push_back(ParamPlace::Settled);
    }
    return result;
}

QString Rewriter::rewrite(const Tokens& input) {
    const bool postgres = engine == Engine::Postgres;
    QStringList concatenated;
    // DECODE is expanded before the chains because it copies its subject into each WHEN: a
    // parameter chained inside the subject has to be listed as often as notePlaces will then find
    // it.
    const Tokens tk = rewriteConcatenation(
        postgres ? postgresSelectForms(rewriteDecode(input)) : input, postgres, concatenated);
    // Only the server types placeholders from their places.
    if (postgres) notePlaces(tk, concatenated);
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
            // Looks past spaces, so COUNT (X) is still recognised as a call.
            std::size_t k = j + 1;
            while (k < tk.size() && !tk[k].isSignificant()) ++k;
            const bool paren = k < tk.size() && tk[k].isPunct("(");
            out += chain(parts, paren, prevSig);
            // Oracle accepts "DELETE table"; the standard form needs FROM.
            if (firstSignificant && t.isWord("DELETE") && k < tk.size() && tk[k].is(Kind::Ident) &&
                !tk[k].isWord("FROM"))
                out += QStringLiteral(" FROM");
            i = j;
        } else if (t.is(Kind::QuotedIdent)) {
            out += engineName(t.text, engine);
        } else if (engine == Engine::Postgres && t.is(Kind::String) && t.text == u"''") {
            out += QStringLiteral("NULL");  // the suite's database has no empty text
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

Tokens trimmed(Tokens tk) {
    while (!tk.empty() && !tk.front().isSignificant()) tk.erase(tk.begin());
    while (!tk.empty() && !tk.back().isSignificant()) tk.pop_back();
    return tk;
}

// The pointer refers into the caller's tokens and holds only while they live unchanged; null when
// nothing is significant.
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

namespace {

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

// The name of a package routine as an engine function.
QString routineName(const QStringList& parts, Engine engine) {
    // For orvex_ven.pkg_layout_exp.setar_data_utilizacao PostgreSQL gets
    // orvex_ven.pkg_layout_exp__setar_data_utilizacao, and the embedded engine gets all three
    // parts joined by double underscores.
    QStringList lower;
    for (const QString& p : parts) lower.append(p.toLower());
    if (engine == Engine::Postgres && lower.size() > 1 && isSchemaName(lower[0]))
        return lower[0] + u'.' + lower.mid(1).join(QStringLiteral("__"));
    return lower.join(QStringLiteral("__"));
}

// A step is a data statement, an assignment or a routine call, tested in that order; the last two
// become a SELECT. It must hold at least one significant token, which translateBlock ensures by
// dropping empty steps. As each step has its own Rewriter, placeholder numbers start at 1 in each
// statement.
EngineStatement translateBlockStep(const Tokens& step,
                                   const std::function<bool(const QString&)>& isTable,
                                   Engine engine) {
    Rewriter rw{isTable, {}, engine};
    if (startsWithAnyWord(step, {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"}))
        return rw.statement(rw.rewrite(step));
    std::size_t i = 0;
    while (!step[i].isSignificant()) ++i;
    if (!step[i].is(Kind::Ident))
        throw DatabaseError("Unsupported block statement: " + sql::join(step));
    const QStringList parts = readChain(step, i);
    while (i < step.size() && !step[i].isSignificant()) ++i;
    const Tokens rest(step.begin() + static_cast<std::ptrdiff_t>(i), step.end());
    QStringList lower;
    for (const QString& p : parts) lower.append(p.toLower());
    const QString qualified = lower.join(u'.');
    if (i < step.size() && step[i].is(Kind::Assign)) {
        const Tokens value(step.begin() + static_cast<std::ptrdiff_t>(i + 1), step.end());
        if (engine == Engine::Postgres) {
            // Package variables live with the connection's session, as on the embedded engine.
            EngineStatement st = rw.statement(QStringLiteral("SELECT ") + rw.rewrite(value));
            // Marks the selected value as meant for the variable: an assignment of :X runs as
            // SELECT $1 and carries the variable's lower-case name beside the text.
            st.sessionVariable = qualified;
            return st;
        }
        const QString text =
            QStringLiteral("SELECT orvex_set_var('%1', %2)").arg(qualified, rw.rewrite(value));
        return rw.statement(text);
    }
    // The source's own parentheses are kept as the argument list; a procedure called by its bare
    // name gets an empty pair.
    const QString args = rest.empty() ? QStringLiteral("()") : rw.rewrite(rest);
    // No function is called for this routine: its parenthesised argument is selected and goes to
    // the session under the routine's name.
    if (engine == Engine::Postgres && qualified == QLatin1String(kSetCompany)) {
        EngineStatement st = rw.statement(QStringLiteral("SELECT ") + args);
        st.sessionVariable = qualified;
        return st;
    }
    return rw.statement(QStringLiteral("SELECT ") + routineName(parts, engine) + args);
}

}  // namespace

Translation translateBlock(const Tokens& tk, const IsTable& isTable, Engine engine) {
    // Body between the leading BEGIN and the last END.
    std::size_t begin = 0;
    while (!tk[begin].isSignificant()) ++begin;
    std::size_t end = tk.size();
    // Searches from the back, so the END of a CASE inside the body is not taken for the block's
    // own. Whatever follows the last END, such as its semicolon, is left out, and BEGIN itself is
    // never examined.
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
        step = trimmed(step);
        // A lone NULL is PL/SQL's empty statement and yields nothing to run, so a block of just
        // that gives an empty list.
        if (!step.empty() && !(step.size() == 1 && step[0].isWord("NULL")))
            result.statements.push_back(translateBlockStep(step, isTable, engine));
        step.clear();
    };
    for (std::size_t k = begin + 1; k < end; ++k) {
        const Token& t = tk[k];
        if (t.isPunct("(")) ++depth;
        if (t.isPunct(")")) --depth;
        // A semicolon inside parentheses does not end a step.
        if (t.isPunct(";") && depth == 0) {
            flush();
            continue;
        }
        step.push_back(t);
    }
    // Takes in a last statement that has no semicolon before END; otherwise the step is empty and
    // flush drops it.
    flush();
    return result;
}

}  // namespace orvex::dialect
