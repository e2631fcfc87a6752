#pragma once
// Splits statement texts of the Oracle-style dialect our statements are written in into tokens,
// so that dialects can rewrite names and parameters without touching literals or comments.

#include <QString>

#include <vector>

namespace orvex::sql {

struct Token {
    enum class Kind { Space, Comment, String, QuotedIdent, Number, Ident, Param, Assign, Punct };
    Kind kind;
    QString text;  // exactly as written (a Param keeps its leading colon)

    bool is(Kind k) const { return kind == k; }
    bool isSignificant() const { return kind != Kind::Space && kind != Kind::Comment; }
    // Case-insensitive keyword or identifier comparison.
    bool isWord(const char* word) const;
    bool isPunct(const char* p) const { return kind == Kind::Punct && text == QLatin1String(p); }
    // Parameter name without the colon.
    QString paramName() const { return text.mid(1); }
};

std::vector<Token> tokenize(const QString& sql);

// Joins tokens back into text.
QString join(const std::vector<Token>& tokens);

// Splits a script into statements at top-level semicolons; a BEGIN ... END; block stays whole.
// Empty statements are dropped; the semicolons are not kept.
std::vector<QString> splitScript(const QString& script);

}  // namespace orvex::sql
