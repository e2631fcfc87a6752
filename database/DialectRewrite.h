#pragma once
// The rewriting both dialects share: a statement of the suite's Oracle style, as tokens, becomes
// one engine's text (names, placeholders, sequences, SYSDATE and USER, chains of ||, anonymous
// blocks). Each engine's dialect (database/sqlite/SqliteDialect.cpp,
// database/postgres/PostgresDialect.cpp) chooses its forms through Engine and adds what only it
// needs.

#include "database/Dialect.h"
#include "database/SqlTokenizer.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace orvex::dialect {

enum class Engine { Sqlite, Postgres };
using Tokens = std::vector<sql::Token>;
using IsTable = std::function<bool(const QString&)>;

// One of the suite's six schemas ("orvex", "orvex_pcp", ...), in any letter case.
bool isSchemaName(const QString& name);

// Positions of the significant tokens.
std::vector<std::size_t> significantPositions(const Tokens& tokens);
// The tokens without the insignificant ones at either end.
Tokens trimmed(Tokens tk);
const sql::Token* firstSignificant(const Tokens& tk);
bool startsWithAnyWord(const Tokens& tk, std::initializer_list<const char*> words);

// Rewrites the statements of one engine text: collects the named parameters in the order of
// their placeholders, what their places say of their types, and notes whether a sequence is
// bumped.
struct Rewriter {
    const IsTable& isTable;
    QStringList params;
    Engine engine = Engine::Sqlite;
    bool usesSequence = false;

    QString rewrite(const Tokens& input);
    // The engine statement of a text this rewriter made, with its parameters and their places.
    EngineStatement statement(QString text) const;

    // How often a parameter stands in each kind of place.
    struct PlaceCounts {
        int all = 0;
        int concatenated = 0;  // an operand of a concatenation, on its own
        int resultColumn = 0;  // a result column, on its own
        int number = 0;        // an operand beside a whole-number literal
    };
    QHash<QString, PlaceCounts> placeCounts{};  // by lower-case parameter name
    void notePlaces(const Tokens& tk, const QStringList& concatenated);
    std::vector<ParamPlace> places() const;

    QString placeholderFor(const QString& name);
    QString chain(const QStringList& parts, bool followedByParen, const sql::Token* prevSig);
    QString postgresChain(const QStringList& parts, bool followedByParen);
};

// An anonymous block (BEGIN ... END): one statement per call or assignment, run atomically.
Translation translateBlock(const Tokens& tk, const IsTable& isTable, Engine engine);

}  // namespace orvex::dialect
