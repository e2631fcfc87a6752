/*
 * Works out the name and kind of each result column and converts date texts to match.
 * describeResult lays the plan's entries over the engine's columns, then asks for each column the
 * declared type, the plan's rule and the row values, in that order, until one gives a kind.
 * RuleEvaluator resolves the rules and may probe the engine for declared types, which it stores in
 * the plan for later results. applyKinds then uses the finished kinds on the rows.
 */
#include "database/ResultShape.h"

#include "database/DatabaseError.h"

namespace orvex {

namespace {

// Empty and Null carry no kind, so the caller can go on to another source.
std::optional<ColumnKind> kindOfValue(const Value& v) {
    switch (v.type()) {
        case Value::Type::Empty:
        case Value::Type::Null:
            return std::nullopt;
        case Value::Type::Bool:
        case Value::Type::Int32:
        case Value::Type::Int64:
        case Value::Type::Double:
            return ColumnKind::Number;
        case Value::Type::DateTime:
            return ColumnKind::DateTime;
        case Value::Type::Text:
            return ColumnKind::Text;
        case Value::Type::Blob:
            return ColumnKind::Blob;
    }
    return std::nullopt;
}

class RuleEvaluator {
public:
    RuleEvaluator(const Params& params, const DeclaredTypesOf& declaredTypesOf)
        : params_(params), declaredTypesOf_(declaredTypesOf) {}

    // The plan passed along must be the one the rule belongs to, because column references are
    // positions in that plan's probe.
    std::optional<ColumnKind> evaluate(const KindRule& rule, ResultPlan& plan) {
        using Op = KindRule::Op;
        switch (rule.op) {
            case Op::Unknown:
                return std::nullopt;
            case Op::Fixed:
                return rule.kind;
            case Op::Parameter: {
                const Value* v = params_.find(rule.parameter);
                return v ? kindOfValue(*v) : std::nullopt;
            }
            case Op::ColumnRef:
                // A position outside the probed list yields an empty type, which counts as
                // unknown.
                return kindOfDeclaredType(probedTypes(plan).value(rule.column));
            case Op::FirstKnown:
                // Operands after the first known one are not evaluated, which can spare a probe.
                for (const KindRule& operand : rule.operands)
                    if (const auto k = evaluate(operand, plan)) return k;
                return std::nullopt;
            case Op::Plus:
            case Op::Minus:
                return arithmetic(rule, plan);
            case Op::ScalarQuery:
                if (!rule.query || rule.query->entries.empty()) return std::nullopt;
                if (rule.query->entries.front().source != ResultPlan::Entry::Source::Expression)
                    return std::nullopt;
                // The sub-query's rule is evaluated against its own plan, since its column
                // references belong to that plan's probe.
                return evaluate(rule.query->entries.front().rule, *rule.query);
        }
        return std::nullopt;
    }

private:
    // Date arithmetic as the suite's database types it; everything else is a number.
    std::optional<ColumnKind> arithmetic(const KindRule& rule, ResultPlan& plan) {
        // An unknown operand compares unequal to DateTime and so counts as a number: date + 1 is a
        // date, date - date a number, and two unknowns give a number. The rule needs two operands
        // here.
        const bool leftDate = evaluate(rule.operands[0], plan) == ColumnKind::DateTime;
        const bool rightDate = evaluate(rule.operands[1], plan) == ColumnKind::DateTime;
        if (rule.op == KindRule::Op::Plus && leftDate != rightDate) return ColumnKind::DateTime;
        if (rule.op == KindRule::Op::Minus && leftDate && !rightDate) return ColumnKind::DateTime;
        return ColumnKind::Number;
    }

    // The declared types of the plan's column references, asked of the engine once. A probe
    // the engine cannot prepare (a correlated sub-query) leaves them unknown; one that finds the
    // database unavailable leaves them unknown this time only.
    QStringList probedTypes(ResultPlan& plan) {
        if (plan.probedTypes) return *plan.probedTypes;
        if (!plan.probe) return {};
        QStringList types;
        try {
            types = declaredTypesOf_(*plan.probe);
        } catch (const DatabaseError& e) {
            // Returning before the store lets a later call probe again; other errors fall through
            // and store an empty list, which ends the probing for this plan.
            if (e.unavailable()) return {};
            types.clear();
        }
        // The wanted columns are the last ones of the probe: five types with probeColumns 3 keep
        // the last three. A shorter answer is dropped whole, as its positions could not be
        // matched.
        plan.probedTypes = types.size() >= plan.probeColumns
                               ? types.mid(types.size() - plan.probeColumns)
                               : QStringList();
        return *plan.probedTypes;
    }

    const Params& params_;
    const DeclaredTypesOf& declaredTypesOf_;
};

// What the plan says of one result column: its name and kind rule, and the plan its column
// references belong to; nothing for a column of a table's "*".
struct ColumnRule {
    // These point into the plan, so its entries must stay in place while the rules are in use.
    const QString* name = nullptr;
    const KindRule* rule = nullptr;
    ResultPlan* plan = nullptr;
};

// How many columns an entry gives; -1 when only the engine knows (a table's "*").
int fixedWidth(const ResultPlan::Entry& entry);

int fixedWidth(const ResultPlan& plan) {
    int width = 0;
    for (const ResultPlan::Entry& entry : plan.entries) {
        const int w = fixedWidth(entry);
        // One entry of unknown width makes the whole plan's width unknown.
        if (w < 0) return -1;
        width += w;
    }
    return width;
}

int fixedWidth(const ResultPlan::Entry& entry) {
    switch (entry.source) {
        case ResultPlan::Entry::Source::Expression:
            return 1;
        case ResultPlan::Entry::Source::TableStar:
            return -1;
        case ResultPlan::Entry::Source::QueryStar:
            return entry.query ? fixedWidth(*entry.query) : -1;
    }
    return -1;
}

// The rules of a plan laid over count result columns; a column no rule reaches has none.
std::vector<ColumnRule> columnRules(ResultPlan& plan, int count);

// Adds exactly width rules for a star, or one for an expression. A "*" over a sub-query hands its
// width down so that the inner entries supply the rules; a table's "*" adds empty ones.
void appendEntry(std::vector<ColumnRule>& out, ResultPlan& plan, ResultPlan::Entry& entry,
                 int width) {
    if (entry.source == ResultPlan::Entry::Source::Expression) {
        out.push_back({&entry.name, &entry.rule, &plan});
        return;
    }
    if (entry.source == ResultPlan::Entry::Source::QueryStar && entry.query) {
        const auto inner = columnRules(*entry.query, width);
        out.insert(out.end(), inner.begin(), inner.end());
        return;
    }
    out.resize(out.size() + static_cast<std::size_t>(width));
}

// Returns exactly count rules, which describeResult relies on when it indexes them. With a, t.*, b
// over five columns, known is 2 and the star takes the other 3.
std::vector<ColumnRule> columnRules(ResultPlan& plan, int count) {
    std::vector<ColumnRule> out;
    int known = 0, open = 0;
    for (const ResultPlan::Entry& entry : plan.entries) {
        const int w = fixedWidth(entry);
        if (w < 0)
            ++open;
        else
            known += w;
    }
    // Two open entries cannot be told apart, and widths that disagree with the engine would shift
    // rules onto the wrong columns, so every column goes without a rule.
    if (open > 1 || known > count || (open == 0 && known != count))
        return std::vector<ColumnRule>(static_cast<std::size_t>(count));
    for (ResultPlan::Entry& entry : plan.entries) {
        const int w = fixedWidth(entry);
        appendEntry(out, plan, entry, w < 0 ? count - known : w);
    }
    return out;
}

}  // namespace

// Tests for parts of the type's text, so lengths and prefixes do not matter: NVARCHAR2(20) is
// Text. An empty declaration is unknown, while any other unmatched one counts as Number.
std::optional<ColumnKind> kindOfDeclaredType(const QString& declared) {
    const QString d = declared.trimmed().toUpper();
    if (d.isEmpty()) return std::nullopt;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return ColumnKind::DateTime;
    if (d.contains(QLatin1String("INT"))) return ColumnKind::Number;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) ||
        d.contains(QLatin1String("TEXT")))
        return ColumnKind::Text;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("RAW")))
        return ColumnKind::Blob;
    return ColumnKind::Number;  // NUMBER, NUMERIC, DECIMAL, REAL, FLOAT, DOUBLE PRECISION
}

void describeResult(ResultSet& result, ResultPlan* plan, const QStringList& engineNames,
                    const QStringList& declaredTypes, const Params& params,
                    const DeclaredTypesOf& declaredTypesOf) {
    const int count = static_cast<int>(engineNames.size());
    const std::vector<ColumnRule> rules =
        plan ? columnRules(*plan, count) : std::vector<ColumnRule>(static_cast<std::size_t>(count));
    RuleEvaluator evaluator(params, declaredTypesOf);
    result.columns.clear();
    result.kinds.clear();
    for (int c = 0; c < count; ++c) {
        const ColumnRule& rule = rules[static_cast<std::size_t>(c)];
        const QString name = rule.name ? *rule.name : engineNames[c].toUpper();
        QString unique = name;
        // Counts up until the name is free, ignoring case: ID, ID, ID become ID, ID_1, ID_2.
        for (int n = 1; result.columns.contains(unique, Qt::CaseInsensitive); ++n)
            unique = name + QStringLiteral("_%1").arg(n);
        result.columns.append(unique);

        std::optional<ColumnKind> kind = kindOfDeclaredType(declaredTypes.value(c));
        if (!kind && rule.rule) kind = evaluator.evaluate(*rule.rule, *rule.plan);
        // Rows are read only while the kind is unknown, and only up to the first value that has
        // one.
        for (std::size_t r = 0; !kind && r < result.rows.size(); ++r)
            kind = kindOfValue(result.rows[r][static_cast<std::size_t>(c)]);
        // Text is the fallback, so kinds keeps one entry per column even when there are no rows.
        result.kinds.push_back(kind.value_or(ColumnKind::Text));
    }
}

// Each row must have at least as many values as there are kinds. Only text in DateTime columns
// changes, and text that does not parse as a date stays as it is.
void applyKinds(std::vector<std::vector<Value>>& rows, const std::vector<ColumnKind>& kinds) {
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        if (kinds[c] != ColumnKind::DateTime) continue;
        for (auto& row : rows) {
            Value& v = row[c];
            if (v.type() != Value::Type::Text) continue;
            bool ok = false;
            const QDateTime dt = Value::dateTimeFromSql(v.toString(), &ok);
            if (ok) v = Value(dt);
        }
    }
}

}  // namespace orvex
