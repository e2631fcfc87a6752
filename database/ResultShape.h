#pragma once
// The names and kinds of a statement's result columns as the suite's database gives them.
// Our engine names an expression after its own (rewritten) text, keeps the letter case of
// unquoted names and types only table columns; the suite's database names every column after
// the statement's text (unquoted names in upper case, quoted ones as written) and types every
// column, also bind parameters and expressions, before the first row. A statement's text is
// read once into a plan (ResultPlan); when it runs, the plan, the engine's answer and the bound
// parameters give each column its name and kind.

#include "database/Params.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvex {

struct EngineStatement;  // database/Dialect.h
struct ResultPlan;

// How the kind of one select-list expression is worked out.
struct KindRule {
    enum class Op {
        Unknown,      // nothing to go by
        Fixed,        // a literal, or a function with one result kind
        Parameter,    // the kind of the bound value
        ColumnRef,    // a column referenced inside an expression: its declared type
        FirstKnown,   // the first operand whose kind is known (nvl, decode, case, max, ...)
        Plus,         // date + number is a date; else a number
        Minus,        // date - date is a number, date - number a date; else a number
        ScalarQuery,  // the first column of a sub-query
    };
    Op op = Op::Unknown;
    ColumnKind kind = ColumnKind::Text;  // Fixed
    QString parameter;                   // Parameter: lower-case name
    int column = 0;                      // ColumnRef: index among the plan's column references
    std::vector<KindRule> operands;
    std::shared_ptr<ResultPlan> query;  // ScalarQuery
};

// What a statement's select list is made of.
struct ResultPlan {
    struct Entry {
        enum class Source { Expression, TableStar, QueryStar };
        Source source = Source::Expression;
        QString name;                       // Expression: the column's name
        KindRule rule;                      // Expression
        std::shared_ptr<ResultPlan> query;  // QueryStar: "*" over one sub-query in FROM
    };
    std::vector<Entry> entries;

    // A statement the engine prepares (and never runs) to learn the declared types of the
    // column references inside expressions: the select with those references appended to its
    // list, with the parameters it shares with the statement. Null when no expression
    // references a column.
    std::shared_ptr<const EngineStatement> probe;
    int probeColumns = 0;
    // The declared types the probe gave, read once (nullopt: not read yet).
    std::optional<QStringList> probedTypes;
};

// Turns an engine's prepared statement into its declared column types (an empty text where the
// engine declares none); raises DatabaseError when the text does not prepare.
using DeclaredTypesOf = std::function<QStringList(const EngineStatement& probe)>;

// The kind of a declared column type (NUMBER, INTEGER, DOUBLE PRECISION, DATE, TIMESTAMP,
// VARCHAR2, BLOB, ...); nullopt when the text declares nothing.
std::optional<ColumnKind> kindOfDeclaredType(const QString& declared);

// Fills the names and kinds of a result's columns. A column's name comes from the plan (an
// expression's) or else from the engine in upper case (a table's "*"); a name already taken, in
// any letter case, gets "_1", "_2", ... A column's kind is its declared type; else the plan's
// rule; else what its values are stored as; else text (a column of nulls, as the suite's
// database types NULL). The result's rows must be read already.
void describeResult(ResultSet& result, ResultPlan* plan, const QStringList& engineNames,
                    const QStringList& declaredTypes, const Params& params,
                    const DeclaredTypesOf& declaredTypesOf);

// Gives the values of date-time columns the date-time type (the engine keeps dates as text).
void applyKinds(std::vector<std::vector<Value>>& rows, const std::vector<ColumnKind>& kinds);

}  // namespace orvex
