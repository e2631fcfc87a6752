/*
 * Cuts SQL text into tokens with one left-to-right scan, and builds script splitting on top of it.
 * Spaces and comments become tokens too, so tokenize followed by join gives back the same text.
 * splitScript tokenizes the whole script first and looks for semicolons among the tokens, which
 * keeps a semicolon in a literal or comment from ending a statement. Unterminated literals and
 * block comments run to the end of the text; no error is raised for them.
 */
#include "database/SqlTokenizer.h"

namespace orvex::sql {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isIdentPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

}  // namespace

// Quoted identifiers and string literals do not match, so a column written "END" is not taken for
// the keyword.
bool Token::isWord(const char* word) const {
    return kind == Kind::Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // The token's text runs from its start up to the current i, so a branch has to move i past the
    // token before it pushes.
    auto push = [&](Token::Kind k, qsizetype from) { out.push_back({k, sql.mid(from, i - from)}); };
    while (i < n) {
        const qsizetype start = i;
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace()) ++i;
            push(Token::Kind::Space, start);
        } else if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
            push(Token::Kind::Comment, start);
        } else if (c == u'/' && next == u'*') {
            // The search starts after the two opening characters, so the star of the opening mark
            // cannot also serve as the closing one.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(Token::Kind::Comment, start);
        } else if (c == u'\'' || c == u'"') {
            ++i;
            while (i < n) {
                // A doubled quote stands for one quote inside the literal: in 'it''s' the scan
                // steps over both and ends at the last quote.
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == u'\'' ? Token::Kind::String : Token::Kind::QuotedIdent, start);
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            while (i < n && (sql[i].isDigit() || sql[i] == u'.')) ++i;
            // The exponent is taken only when a digit follows, directly or after a sign: 1e-5 is
            // one Number, while 2em gives the Number 2 and the Ident em.
            if (i < n && (sql[i] == u'e' || sql[i] == u'E') && i + 1 < n &&
                (sql[i + 1].isDigit() || ((sql[i + 1] == u'+' || sql[i + 1] == u'-') && i + 2 < n &&
                                          sql[i + 2].isDigit()))) {
                i += 2;
                while (i < n && sql[i].isDigit()) ++i;
            }
            push(Token::Kind::Number, start);
        } else if (isIdentStart(c)) {
            while (i < n && isIdentPart(sql[i])) ++i;
            push(Token::Kind::Ident, start);
        } else if (c == u':' && next == u'=') {
            i += 2;
            push(Token::Kind::Assign, start);
        } else if (c == u':' && next == u':') {
            // Taken as one token so that the second colon and the name after it are not read as a
            // Param.
            i += 2;
            push(Token::Kind::Punct, start);
        } else if (c == u':' && (isIdentPart(next))) {
            ++i;
            while (i < n && isIdentPart(sql[i])) ++i;
            push(Token::Kind::Param, start);
        } else if ((c == u'|' && next == u'|') || (c == u'<' && (next == u'>' || next == u'=')) ||
                   (c == u'>' && next == u'=') || (c == u'!' && next == u'=')) {
            i += 2;
            push(Token::Kind::Punct, start);
        } else {
            ++i;
            push(Token::Kind::Punct, start);
        }
    }
    return out;
}

QString join(const std::vector<Token>& tokens) {
    QString s;
    for (const Token& t : tokens) s += t.text;
    return s;
}

std::vector<QString> splitScript(const QString& script) {
    std::vector<QString> statements;
    const std::vector<Token> tokens = tokenize(script);
    std::vector<Token> current;
    int blockDepth = 0;  // BEGIN ... END nesting of PL/SQL-style blocks
    bool sawSignificant = false;
    auto flush = [&]() {
        const QString text = join(current).trimmed();
        bool significant = false;
        for (const Token& t : current) significant = significant || t.isSignificant();
        if (significant) statements.push_back(text);
        current.clear();
        sawSignificant = false;
    };
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        // BEGIN opens a block as the first significant token of a statement or inside another
        // block; elsewhere it is an ordinary word.
        if (t.isWord("BEGIN") && (!sawSignificant || blockDepth > 0)) ++blockDepth;
        if (t.isWord("END") && blockDepth > 0) {
            // "END" closes a block unless it ends a CASE expression (END followed by anything
            // but ';' or end of text is a CASE's END).
            std::size_t j = k + 1;
            while (j < tokens.size() && !tokens[j].isSignificant()) ++j;
            if (j >= tokens.size() || tokens[j].isPunct(";")) --blockDepth;
        }
        if (t.isPunct(";") && blockDepth == 0) {
            flush();
            continue;
        }
        if (t.isSignificant()) sawSignificant = true;
        current.push_back(t);
    }
    flush();
    return statements;
}

}  // namespace orvex::sql
