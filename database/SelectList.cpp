/*
 * Reads the select lists of a tokenized statement and turns them into a ResultPlan: a name and a
 * kind rule for each item, worked out without running anything. selectLists finds each SELECT with
 * its items, and PlanBuilder picks the ones that belong to the query at hand. RuleParser, a small
 * recursive-descent parser, reads each expression and collects its column references in a list
 * shared by the whole plan. From that list the builder makes the probe statement, whose appended
 * columns match the rules' indexes. Sub-queries go through the same build step and get plans and
 * probes of their own.
 */
#include "database/SelectList.h"

#include <QHash>

#include <algorithm>

namespace orvex::sql {

using Kind = Token::Kind;
using Tokens = std::vector<Token>;

namespace {

// Words that end a select list at its own depth.
bool endsSelectList(const Token& t) {
    // Callers test these words outside inner parentheses only, so the FROM in extract(year FROM d)
    // does not end the list.
    static const char* const words[] = {"FROM",   "INTO",      "WHERE", "GROUP",
                                        "HAVING", "ORDER",     "UNION", "MINUS",
                                        "EXCEPT", "INTERSECT", "LIMIT", "CONNECT"};
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

bool isOneOfWords(const Token& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

// Keywords that can stand last in an expression but never name an alias.
bool isReservedWord(const Token& t) {
    // END and NULL are here because they can close an expression: in "a IS NULL" the last word
    // must not be taken for an alias.
    return isOneOfWords(t, {"END",      "NULL",    "AND",  "OR",   "NOT",  "IS",     "IN",
                            "LIKE",     "BETWEEN", "THEN", "ELSE", "WHEN", "CASE",   "ESCAPE",
                            "DISTINCT", "PRIOR",   "ALL",  "ANY",  "SOME", "EXISTS", "AS"});
}

// Whether an expression can end with this token (so that an identifier after it is an alias).
bool endsOperand(const Token& t) {
    // Tells "price total", where total is an alias, from "a AND b", where b is an operand because
    // AND cannot end an expression. END and NULL are reserved yet do end one, so "CASE ... END
    // total" has the alias total.
    switch (t.kind) {
        case Kind::QuotedIdent:
        case Kind::Number:
        case Kind::String:
        case Kind::Param:
            return true;
        case Kind::Ident:
            return t.isWord("END") || t.isWord("NULL") || !isReservedWord(t);
        case Kind::Punct:
            return t.isPunct(")");
        default:
            return false;
    }
}

bool isName(const Token& t) {
    return t.is(Kind::Ident) || t.is(Kind::QuotedIdent);
}

// Drops the outer quotes and halves doubled ones: "a""b" becomes a"b.
QString unquoted(const Token& t) {
    if (!t.is(Kind::QuotedIdent)) return t.text;
    return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// A name as the suite's database keeps it: unquoted in upper case, quoted as written.
QString storedName(const Token& t) {
    return t.is(Kind::QuotedIdent) ? unquoted(t) : t.text.toUpper();
}

// Returns token indexes, not tokens. Code that works on such a list has two kinds of position, one
// in the list and one in the token vector, and tk[sig[k]] goes from the first to the second.
std::vector<std::size_t> significantIn(const Tokens& tk, std::size_t from, std::size_t to) {
    std::vector<std::size_t> sig;
    for (std::size_t i = from; i < to && i < tk.size(); ++i)
        if (tk[i].isSignificant()) sig.push_back(i);
    return sig;
}

// Whether the significant tokens are a plain name chain: a, t.a, s.t.a (names quoted or not).
bool isNameChain(const Tokens& tk, const std::vector<std::size_t>& sig) {
    // A chain has an odd length, with names at even positions and dots at odd ones: t.a has three
    // tokens, while "t." has two and is refused.
    if (sig.empty() || sig.size() % 2 == 0) return false;
    for (std::size_t k = 0; k < sig.size(); ++k)
        if (k % 2 == 0 ? !isName(tk[sig[k]]) : !tk[sig[k]].isPunct(".")) return false;
    return true;
}

// Needs at least one significant token; readList skips empty items before calling. The star forms
// are tested first, then the alias after AS, then the bare alias. For "t.a AS c" n is 5, so
// exprEnd is 3 and the expression ends at a. For "t.a" the token before the last name is a dot,
// which ends no operand, so a is not read as an alias.
SelectItem readItem(const Tokens& tk, const std::vector<std::size_t>& sig) {
    SelectItem item;
    const std::size_t n = sig.size();
    std::size_t exprEnd = n;  // significant tokens [0, exprEnd) are the expression
    if (n == 1 && tk[sig[0]].isPunct("*")) {
        item.star = true;
    } else if (n == 3 && isName(tk[sig[0]]) && tk[sig[1]].isPunct(".") && tk[sig[2]].isPunct("*")) {
        item.star = true;
        item.starQualifier = unquoted(tk[sig[0]]);
    } else if (n >= 3 && tk[sig[n - 2]].isWord("AS") && isName(tk[sig[n - 1]])) {
        item.hasAlias = true;
        exprEnd = n - 2;
    } else if (n >= 2 && isName(tk[sig[n - 1]]) && !isReservedWord(tk[sig[n - 1]]) &&
               endsOperand(tk[sig[n - 2]])) {
        item.hasAlias = true;
        exprEnd = n - 1;
    }
    if (item.hasAlias) item.alias = sig[n - 1];
    item.first = sig[0];
    item.last = sig[exprEnd - 1];
    return item;
}

// Reads the items that follow the SELECT at this index. Only commas outside inner parentheses
// split items, so nvl(a, 0) stays whole. The resulting end is the index of the token that stopped
// the list, or the token count; soleFromSubquery looks for FROM there and probe inserts its
// columns there.
SelectList readList(const Tokens& tk, std::size_t select, int depth) {
    SelectList list;
    list.select = select;
    list.depth = depth;
    list.end = tk.size();
    std::size_t i = select + 1;
    while (i < tk.size() && !tk[i].isSignificant()) ++i;
    if (i < tk.size() && isOneOfWords(tk[i], {"DISTINCT", "UNIQUE", "ALL"})) ++i;
    std::size_t itemStart = i;
    int inner = 0;
    for (; i < tk.size(); ++i) {
        const Token& t = tk[i];
        if (!t.isSignificant()) continue;
        if (t.isPunct("(")) {
            ++inner;
        } else if (t.isPunct(")")) {
            // This parenthesis was opened before the SELECT, so it closes the sub-query the list
            // belongs to.
            if (inner == 0) break;
            --inner;
        } else if (inner == 0 && (t.isPunct(";") || endsSelectList(t))) {
            break;
        } else if (inner == 0 && t.isPunct(",")) {
            const auto sig = significantIn(tk, itemStart, i);
            if (!sig.empty()) list.items.push_back(readItem(tk, sig));
            itemStart = i + 1;
        }
    }
    list.end = i;
    // The last item has no comma after it, so it is added here.
    const auto sig = significantIn(tk, itemStart, i);
    if (!sig.empty()) list.items.push_back(readItem(tk, sig));
    return list;
}

// The name the suite's database gives an item without alias: a column reference's column
// name, any other expression its text in upper case without blanks.
QString oracleName(const Tokens& tk, const SelectItem& item) {
    // For t."Ab" the name is Ab; for "nvl( a, 1 )" it is NVL(A,1). The upper-casing of an
    // expression covers its string literals and quoted names too.
    const auto sig = significantIn(tk, item.first, item.last + 1);
    if (isNameChain(tk, sig)) return storedName(tk[sig.back()]);
    QString name;
    for (std::size_t i : sig) name += tk[i].text;
    return name.toUpper();
}

// Index of the parenthesis that closes the one at open (significant positions); sig.size()
// when it is not closed.
std::size_t closingParen(const Tokens& tk, const std::vector<std::size_t>& sig, std::size_t open) {
    // Both open and the result are positions in sig, not token indexes.
    int depth = 0;
    for (std::size_t k = open; k < sig.size(); ++k) {
        if (tk[sig[k]].isPunct("(")) ++depth;
        if (tk[sig[k]].isPunct(")") && --depth == 0) return k;
    }
    return sig.size();
}

KindRule fixed(ColumnKind kind) {
    KindRule r;
    r.op = KindRule::Op::Fixed;
    r.kind = kind;
    return r;
}

KindRule firstKnown(std::vector<KindRule> operands) {
    KindRule r;
    r.op = KindRule::Op::FirstKnown;
    r.operands = std::move(operands);
    return r;
}

enum class FunctionResult {
    Unknown,
    Number,
    DateTime,
    Text,
    FirstArgument,
    AllArguments,
    Nvl2,
    Decode
};

// Expects a lower-case name. An empty or unlisted one gives Unknown.
FunctionResult functionResult(const QString& lowerName) {
    static const QHash<QString, FunctionResult> table = [] {
        QHash<QString, FunctionResult> t;
        for (const char* f :
             {"to_char",   "to_nchar", "lpad", "rpad",           "substr",        "upper",
              "lower",     "initcap",  "trim", "ltrim",          "rtrim",         "replace",
              "translate", "concat",   "chr",  "regexp_replace", "regexp_substr", "soundex",
              "rawtohex",  "listagg",  "dump"})
            t.insert(QString::fromLatin1(f), FunctionResult::Text);
        for (const char* f :
             {"to_number",  "length",    "instr",          "abs",    "ceil",       "floor",
              "mod",        "remainder", "power",          "sqrt",   "exp",        "ln",
              "log",        "sign",      "count",          "sum",    "avg",        "stddev",
              "variance",   "ascii",     "months_between", "bitand", "row_number", "rank",
              "dense_rank", "extract"})
            t.insert(QString::fromLatin1(f), FunctionResult::Number);
        for (const char* f : {"to_date", "to_timestamp", "add_months", "last_day", "next_day"})
            t.insert(QString::fromLatin1(f), FunctionResult::DateTime);
        // These return a value of their argument's kind: trunc(sysdate) is a date while trunc(2.5)
        // is a number.
        for (const char* f : {"round", "trunc", "max", "min", "greatest", "least", "nullif",
                              "first_value", "last_value", "lag", "lead"})
            t.insert(QString::fromLatin1(f), FunctionResult::FirstArgument);
        t.insert(QStringLiteral("nvl"), FunctionResult::AllArguments);
        t.insert(QStringLiteral("coalesce"), FunctionResult::AllArguments);
        t.insert(QStringLiteral("nvl2"), FunctionResult::Nvl2);
        t.insert(QStringLiteral("decode"), FunctionResult::Decode);
        return t;
    }();
    return table.value(lowerName, FunctionResult::Unknown);
}

// Builds plans; one per statement, shared by the rules of its sub-queries.
class PlanBuilder {
public:
    // Tokens and translator are kept by reference and must outlive the builder. The select lists
    // are read once here, and build keeps pointers into them, so lists_ must not change
    // afterwards.
    PlanBuilder(const Tokens& tokens, const ProbeTranslator& translate)
        : tk_(tokens), lists_(selectLists(tokens)), translate_(translate) {}

    // The plan of the query whose tokens are [from, to) with its SELECTs at this depth.
    std::shared_ptr<ResultPlan> build(std::size_t from, std::size_t to, int depth);

private:
    class RuleParser;

    std::shared_ptr<ResultPlan> subqueryPlan(std::size_t open, std::size_t close);
    // The sub-query that is the whole FROM clause of this select list, as (open, close, alias).
    bool soleFromSubquery(const SelectList& list, std::size_t to, std::size_t* open,
                          std::size_t* close, QString* alias) const;
    EngineStatement probe(const std::vector<const SelectList*>& members,
                          const std::vector<std::pair<std::size_t, std::size_t>>& refs,
                          std::size_t from, std::size_t to) const;

    const Tokens& tk_;
    std::vector<SelectList> lists_;
    const ProbeTranslator& translate_;
};

// Reads one expression (significant tokens sig[from, to)) into a kind rule; column references
// are collected for the plan's probe.
class PlanBuilder::RuleParser {
public:
    // refs is shared with the parsers made by sub, so an index handed out deep inside an argument
    // is still unique in the plan. A scalar sub-query does not use it, because build starts a new
    // list for each plan.
    RuleParser(PlanBuilder& builder, std::vector<std::size_t> sig,
               std::vector<std::pair<std::size_t, std::size_t>>& refs)
        : b_(builder), sig_(std::move(sig)), refs_(refs) {}

    // The whole range as one expression; Unknown when something is left unread.
    KindRule whole() {
        // The parser knows no comparisons or logical operators; on "a > b" it stops at the sign
        // and the leftover makes the result Unknown. References read up to there stay in refs, so
        // indexes given out earlier or later remain right.
        KindRule r = expression();
        return atEnd() ? r : KindRule{};
    }

private:
    bool atEnd() const { return p_ >= sig_.size(); }
    const Token& at(std::size_t k) const { return b_.tk_[sig_[k]]; }
    const Token& cur() const { return at(p_); }
    bool curIs(const char* punct) const { return !atEnd() && cur().isPunct(punct); }

    RuleParser sub(std::size_t from, std::size_t to) {
        return RuleParser(b_,
                          std::vector<std::size_t>(sig_.begin() + static_cast<std::ptrdiff_t>(from),
                                                   sig_.begin() + static_cast<std::ptrdiff_t>(to)),
                          refs_);
    }

    // Operators are taken from left to right: "sysdate - d + 1" becomes Plus(Minus(date, d),
    // number). One || anywhere at this level makes the whole expression text, but its operands are
    // still parsed to move p_ past them.
    KindRule expression() {
        KindRule left = term();
        bool text = false;
        while (!atEnd()) {
            if (curIs("||")) {
                ++p_;
                term();
                text = true;
            } else if (curIs("+") || curIs("-")) {
                KindRule r;
                r.op = curIs("+") ? KindRule::Op::Plus : KindRule::Op::Minus;
                ++p_;
                r.operands = {std::move(left), term()};
                left = std::move(r);
            } else {
                break;
            }
        }
        return text ? fixed(ColumnKind::Text) : left;
    }

    // The operands' kinds do not matter, since a product or quotient is a number. They are parsed
    // all the same, to advance p_.
    KindRule term() {
        KindRule left = unary();
        while (curIs("*") || curIs("/")) {
            ++p_;
            unary();
            left = fixed(ColumnKind::Number);
        }
        return left;
    }

    // A minus sign makes a number of whatever follows, while a plus sign leaves the operand's kind
    // as it is.
    KindRule unary() {
        if (curIs("-")) {
            ++p_;
            unary();
            return fixed(ColumnKind::Number);
        }
        if (curIs("+")) ++p_;
        return primary();
    }

    // A token that cannot start an operand gives Unknown and is not consumed, so whole finds it
    // unread and rejects the expression.
    KindRule primary() {
        if (atEnd()) return {};
        const Token& t = cur();
        switch (t.kind) {
            case Kind::Number:
                ++p_;
                return fixed(ColumnKind::Number);
            case Kind::String:
                ++p_;
                return fixed(ColumnKind::Text);
            case Kind::Param: {
                ++p_;
                KindRule r;
                r.op = KindRule::Op::Parameter;
                r.parameter = t.paramName().toLower();
                return r;
            }
            case Kind::Punct:
                return t.isPunct("(") ? parenthesised() : KindRule{};
            case Kind::Ident:
            case Kind::QuotedIdent:
                return named();
            default:
                return {};
        }
    }

    // p_ jumps past the closing parenthesis before the content is read, because the content gets
    // its own parser or plan. An unclosed parenthesis gives Unknown. So does a list such as (a,
    // b), as the comma is left over.
    KindRule parenthesised() {
        const std::size_t close = closingParen(b_.tk_, sig_, p_);
        if (close == sig_.size()) return {};
        const std::size_t open = p_;
        p_ = close + 1;
        if (at(open + 1).isWord("SELECT")) {
            KindRule r;
            r.op = KindRule::Op::ScalarQuery;
            // subqueryPlan works on token indexes, hence the step through sig_.
            r.query = b_.subqueryPlan(sig_[open], sig_[close]);
            return r;
        }
        return sub(open + 1, close).whole();
    }

    KindRule named() {
        const Token& t = cur();
        if (t.isWord("NULL")) {
            ++p_;
            return {};
        }
        if (t.isWord("CASE")) return caseExpression();
        // DATE and TIMESTAMP start a literal only when a string follows; otherwise they are read
        // as ordinary names.
        if ((t.isWord("DATE") || t.isWord("TIMESTAMP")) && p_ + 1 < sig_.size() &&
            at(p_ + 1).is(Kind::String)) {
            p_ += 2;
            return fixed(ColumnKind::DateTime);
        }
        const std::size_t chainStart = p_;
        ++p_;
        while (p_ + 1 < sig_.size() && cur().isPunct(".") && isName(at(p_ + 1))) p_ += 2;
        const std::size_t chainEnd = p_;  // one past the chain
        const QString last = at(chainEnd - 1).text.toLower();
        // Only a name without qualifier is looked up among the built-in functions: round(x)
        // follows its argument, pkg.round(x) is Unknown. A quoted name keeps its quotes in the
        // text and so matches no entry either.
        if (curIs("(")) return functionCall(chainEnd - chainStart == 1 ? last : QString());
        if (chainEnd - chainStart == 1 && t.is(Kind::Ident)) {
            if (last == u"sysdate" || last == u"systimestamp" || last == u"current_date" ||
                last == u"current_timestamp" || last == u"localtimestamp")
                return fixed(ColumnKind::DateTime);
            if (last == u"user") return fixed(ColumnKind::Text);
            if (last == u"rownum" || last == u"level") return fixed(ColumnKind::Number);
        }
        // Three tokens are sequence, dot and nextval or currval. The test must come before the
        // column case, which would otherwise add the sequence value to the probe as a reference.
        if (chainEnd - chainStart == 3 && (last == u"nextval" || last == u"currval"))
            return fixed(ColumnKind::Number);
        KindRule r;
        r.op = KindRule::Op::ColumnRef;
        // The index is taken before the append, so it equals the position of the pair stored next.
        // The pair holds the first and last token index, both included, and probe copies that
        // range.
        r.column = static_cast<int>(refs_.size());
        refs_.emplace_back(sig_[chainStart], sig_[chainEnd - 1]);
        return r;
    }

    // A function's result; name is empty for a schema-qualified routine of the database,
    // whose result kind the statement does not tell.
    KindRule functionCall(const QString& name) {
        const std::size_t open = p_;
        const std::size_t close = closingParen(b_.tk_, sig_, open);
        if (close == sig_.size()) return {};
        p_ = close + 1;
        // An analytic clause does not change the result's kind, so it is skipped whole, and
        // columns named only inside it are not collected.
        if (p_ + 1 < sig_.size() && cur().isWord("OVER") && at(p_ + 1).isPunct("(")) {
            const std::size_t overClose = closingParen(b_.tk_, sig_, p_ + 1);
            p_ = overClose == sig_.size() ? overClose : overClose + 1;
        }
        std::vector<KindRule> args;
        std::size_t argStart = open + 1;
        int depth = 0;
        // The loop includes the closing parenthesis so that the last argument is stored too. Depth
        // falls to -1 there, which is why k == close is tested apart from the comma. An empty
        // argument list stores nothing.
        for (std::size_t k = open + 1; k <= close; ++k) {
            if (at(k).isPunct("(")) ++depth;
            if (at(k).isPunct(")")) --depth;
            if ((depth == 0 && at(k).isPunct(",")) || k == close) {
                std::size_t from = argStart;
                if (from < k && isOneOfWords(at(from), {"DISTINCT", "ALL", "UNIQUE"})) ++from;
                if (from < k) args.push_back(sub(from, k).whole());
                argStart = k + 1;
            }
        }
        switch (functionResult(name)) {
            case FunctionResult::Number:
                return fixed(ColumnKind::Number);
            case FunctionResult::DateTime:
                return fixed(ColumnKind::DateTime);
            case FunctionResult::Text:
                return fixed(ColumnKind::Text);
            case FunctionResult::FirstArgument:
                return args.empty() ? KindRule{} : args.front();
            case FunctionResult::AllArguments:
                return firstKnown(std::move(args));
            case FunctionResult::Nvl2:
                // The first argument is only tested for null and never returned, so it has no say
                // in the kind.
                if (args.size() < 3) return {};
                return firstKnown({args[1], args[2]});
            case FunctionResult::Decode: {
                // decode(expr, search, result [, search, result]... [, default])
                std::vector<KindRule> results;
                // Results stand at the indexes 2, 4 and so on. decode(x, 1, 'a', 2, 'b', 'c') has
                // six arguments: 'a' and 'b' come from the loop, and the even count shows that the
                // last one, 'c', is a default. With five arguments there is no default.
                for (std::size_t k = 2; k < args.size(); k += 2) results.push_back(args[k]);
                if (args.size() >= 4 && args.size() % 2 == 0) results.push_back(args.back());
                return firstKnown(std::move(results));
            }
            case FunctionResult::Unknown:
                break;
        }
        return {};
    }

    // CASE ... END: the kind of its first result that has one.
    KindRule caseExpression() {
        std::vector<KindRule> results;
        int depth = 0, caseDepth = 0;
        std::size_t resultStart = 0;
        bool inResult = false;
        for (; p_ < sig_.size(); ++p_) {
            const Token& t = cur();
            if (t.isPunct("(")) ++depth;
            if (t.isPunct(")")) --depth;
            if (depth != 0) continue;
            if (t.isWord("CASE")) {
                ++caseDepth;
                continue;
            }
            // Worked out before caseDepth is lowered below, since the END of the outermost CASE is
            // seen while the depth is still 1.
            const bool ends = t.isWord("END") && caseDepth == 1;
            const bool boundary = caseDepth == 1 && (t.isWord("WHEN") || t.isWord("ELSE") || ends);
            if (t.isWord("END")) --caseDepth;
            // An open result is closed before a new one is opened: ELSE does both, ending the last
            // THEN result and starting its own.
            if (boundary && inResult) {
                results.push_back(sub(resultStart, p_).whole());
                inResult = false;
            }
            if (caseDepth == 1 && (t.isWord("THEN") || t.isWord("ELSE"))) {
                inResult = true;
                resultStart = p_ + 1;
            }
            if (ends) {
                ++p_;
                return firstKnown(std::move(results));
            }
        }
        return {};
    }

    PlanBuilder& b_;
    std::vector<std::size_t> sig_;
    std::vector<std::pair<std::size_t, std::size_t>>& refs_;
    std::size_t p_ = 0;
};

// Takes the token indexes of the two parentheses. The sub-query must start with SELECT right after
// the opening one, comments and blanks aside; otherwise no list matches and the plan is null,
// which callers store as it is.
std::shared_ptr<ResultPlan> PlanBuilder::subqueryPlan(std::size_t open, std::size_t close) {
    std::size_t select = open + 1;
    while (select < close && !tk_[select].isSignificant()) ++select;
    for (const SelectList& list : lists_)
        if (list.select == select) return build(open + 1, close, list.depth);
    return nullptr;
}

// The star can be expanded from the sub-query's plan only if nothing else adds columns. "FROM
// (SELECT ...) q WHERE ..." qualifies, while "FROM (SELECT ...) q, t" or a join after q does not.
// The output positions are token indexes and are set only on success; alias may be written even
// when the result is false.
bool PlanBuilder::soleFromSubquery(const SelectList& list, std::size_t to, std::size_t* open,
                                   std::size_t* close, QString* alias) const {
    if (list.end >= to || !tk_[list.end].isWord("FROM")) return false;
    const auto sig = significantIn(tk_, list.end + 1, to);
    if (sig.size() < 3 || !tk_[sig[0]].isPunct("(") || !tk_[sig[1]].isWord("SELECT")) return false;
    const std::size_t c = closingParen(tk_, sig, 0);
    if (c == sig.size()) return false;
    std::size_t k = c + 1;
    alias->clear();
    if (k < sig.size() && isName(tk_[sig[k]]) && !endsSelectList(tk_[sig[k]]) &&
        !isOneOfWords(tk_[sig[k]], {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS"})) {
        *alias = unquoted(tk_[sig[k]]);
        ++k;
    }
    // Nothing else may join the sub-query.
    if (k < sig.size() && (tk_[sig[k]].isPunct(",") || tk_[sig[k]].is(Kind::Ident)) &&
        !endsSelectList(tk_[sig[k]]))
        return false;
    *open = sig[0];
    *close = sig[c];
    return true;
}

// Copies the query and adds the references at the end of each member's select list. The branches
// of a compound query must have equal column counts, so the later ones get NULL: "SELECT a+1 FROM
// t UNION SELECT b FROM u" becomes "SELECT a+1, a FROM t UNION SELECT b, NULL FROM u".
EngineStatement PlanBuilder::probe(const std::vector<const SelectList*>& members,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& refs,
                                   std::size_t from, std::size_t to) const {
    Tokens tokens;
    const Token comma{Kind::Punct, QStringLiteral(",")};
    const Token space{Kind::Space, QStringLiteral(" ")};
    // The loop goes one step past the last token because a list without FROM can end exactly at
    // to, and its columns must still be added.
    for (std::size_t i = from; i <= to; ++i) {
        for (std::size_t m = 0; m < members.size(); ++m) {
            if (members[m]->end != i) continue;
            for (const auto& [first, last] : refs) {
                tokens.push_back(comma);
                tokens.push_back(space);
                if (m == 0)
                    tokens.insert(tokens.end(), tk_.begin() + static_cast<std::ptrdiff_t>(first),
                                  tk_.begin() + static_cast<std::ptrdiff_t>(last + 1));
                else
                    tokens.push_back({Kind::Ident, QStringLiteral("NULL")});
                tokens.push_back(space);
            }
        }
        if (i < to) tokens.push_back(tk_[i]);
    }
    return translate_(tokens);
}

// Range and depth together choose the members: depth leaves out nested queries, the range leaves
// out sub-queries elsewhere at the same depth. Names and kinds come from the first member alone,
// as the first branch names a compound query's columns.
std::shared_ptr<ResultPlan> PlanBuilder::build(std::size_t from, std::size_t to, int depth) {
    std::vector<const SelectList*> members;  // the selects of a compound query, first one first
    for (const SelectList& list : lists_)
        if (list.select >= from && list.select < to && list.depth == depth)
            members.push_back(&list);
    if (members.empty()) return nullptr;

    auto plan = std::make_shared<ResultPlan>();
    std::vector<std::pair<std::size_t, std::size_t>> refs;
    const SelectList& first = *members.front();
    for (const SelectItem& item : first.items) {
        ResultPlan::Entry entry;
        if (item.star) {
            std::size_t open = 0, close = 0;
            QString alias;
            const bool sole = soleFromSubquery(first, to, &open, &close, &alias);
            // A bare star fits any sole sub-query, but q.* fits only when q is its alias, in any
            // letter case.
            if (sole && (item.starQualifier.isEmpty() ||
                         item.starQualifier.compare(alias, Qt::CaseInsensitive) == 0)) {
                entry.source = ResultPlan::Entry::Source::QueryStar;
                entry.query = subqueryPlan(open, close);
            } else {
                entry.source = ResultPlan::Entry::Source::TableStar;
            }
        } else {
            entry.name = item.hasAlias ? storedName(tk_[item.alias]) : oracleName(tk_, item);
            // The same refs go to each item, so column numbers run on through the list: in "a+1,
            // b+1" a is 0 and b is 1.
            entry.rule =
                RuleParser(*this, significantIn(tk_, item.first, item.last + 1), refs).whole();
        }
        plan->entries.push_back(std::move(entry));
    }
    if (!refs.empty()) {
        // A failed translation costs only the column types. The names and the rules that need no
        // column reference stay usable, so the plan is kept without a probe.
        try {
            plan->probe = std::make_shared<const EngineStatement>(probe(members, refs, from, to));
            plan->probeColumns = static_cast<int>(refs.size());
        } catch (const std::exception&) {
            plan->probe.reset();  // the references stay of unknown kind
        }
    }
    return plan;
}

}  // namespace

// Nested SELECTs are listed too, in text order, so an outer query comes before its sub-queries and
// the first branch of a compound query before the others. The depth counts the parentheses open at
// the SELECT: 0 for the main query, 1 in "(SELECT a FROM t)".
std::vector<SelectList> selectLists(const Tokens& tokens) {
    std::vector<SelectList> lists;
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.isPunct("(")) ++depth;
        if (t.isPunct(")")) --depth;
        if (t.isWord("SELECT")) lists.push_back(readList(tokens, i, depth));
    }
    return lists;
}

// Returns null for a statement that does not begin with SELECT or WITH. After WITH, the named
// queries stand in parentheses at depth 1 or more, so depth 0 finds the main select. The plan
// holds its own names, rules and probe and does not refer to the tokens afterwards.
std::shared_ptr<ResultPlan> resultPlan(const Tokens& tokens, const ProbeTranslator& translate) {
    std::size_t first = 0;
    while (first < tokens.size() && !tokens[first].isSignificant()) ++first;
    if (first == tokens.size() || !(tokens[first].isWord("SELECT") || tokens[first].isWord("WITH")))
        return nullptr;
    return PlanBuilder(tokens, translate).build(0, tokens.size(), 0);
}

}  // namespace orvex::sql
