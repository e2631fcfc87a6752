#pragma once
// Reads the select lists of statements written in the suite's dialect: where each item starts
// and ends, its alias, and the name and kind the suite's database gives each result column
// (a ResultPlan).

#include "database/Dialect.h"
#include "database/ResultShape.h"
#include "database/SqlTokenizer.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvex::sql {

struct SelectItem {
    std::size_t first = 0;  // first significant token of the expression
    std::size_t last = 0;   // its last significant token (the alias not included)
    bool hasAlias = false;
    std::size_t alias = 0;  // the alias token
    bool star = false;      // "*" or "t.*"
    QString starQualifier;  // "t" of "t.*"
};

struct SelectList {
    std::size_t select = 0;  // the SELECT token
    std::size_t end = 0;     // the token that ends the list (FROM, a closing parenthesis...)
    int depth = 0;           // parentheses open around SELECT
    std::vector<SelectItem> items;
};

// Every select list of the statement, at any depth, in text order.
std::vector<SelectList> selectLists(const std::vector<Token>& tokens);

// The plan of a statement's result columns; nullptr when the statement is not a query.
// translate turns the tokens of a probe statement into the engine's statement (and may raise).
using ProbeTranslator = std::function<EngineStatement(const std::vector<Token>&)>;
std::shared_ptr<ResultPlan> resultPlan(const std::vector<Token>& tokens,
                                       const ProbeTranslator& translate);

}  // namespace orvex::sql
