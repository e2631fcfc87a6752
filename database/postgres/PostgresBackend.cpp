#include "database/postgres/PostgresBackend.h"

#include "database/DatabaseError.h"
#include "database/ResultShape.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace orvex {

namespace {

// Type ids of the PostgreSQL catalogue that results carry.
enum Oid : unsigned {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// A transaction holds this lock from its start to its end. Taken whole, it makes writers follow
// one another as on the embedded engine. A box's transaction shares it with the other boxes'
// and locks what it writes instead (WriteLocks.h): boxes of different products run side by
// side, and any other writer still finds the database to itself.
constexpr qint64 kWriteLockKey = 0x6f72766578;  // "orvex"

// Errors of the server as a whole rather than of a statement: the connection is gone, the server
// shuts down or lacks resources, a lock was not granted in time. They pass when the server
// answers again. A transaction that lost a serialisation race or was chosen to end a deadlock
// (with a program that writes without the stations' write lock) can run again at once.
DatabaseError::Kind kindOf(const char* sqlState) {
    const QByteArray state(sqlState ? sqlState : "");
    if (state == "40001" || state == "40P01") return DatabaseError::Kind::Conflict;
    if (state.isEmpty() || state.startsWith("08") || state.startsWith("53") ||
        state.startsWith("57P") || state == "55P03" || state == "58030")
        return DatabaseError::Kind::Unavailable;
    return DatabaseError::Kind::Statement;
}

Value fromInteger(qint64 v) {
    if (v >= INT32_MIN && v <= INT32_MAX) return Value(static_cast<int>(v));
    return Value(static_cast<double>(v));
}

Value numberFromText(const QString& text) {
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok) return fromInteger(whole);
    const double d = text.toDouble(&ok);
    if (!ok) return Value(text);
    if (std::floor(d) == d && std::fabs(d) <= INT32_MAX) return fromInteger(static_cast<qint64>(d));
    return Value(d);
}

Value columnValue(pg_result* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return Value::null();
    const char* raw = PQgetvalue(r, row, col);
    const int bytes = PQgetlength(r, row, col);
    switch (PQftype(r, col)) {
        case kBool:
            return Value(raw[0] == 't' ? 1 : 0);
        case kInt2:
        case kInt4:
        case kInt8:
            return fromInteger(QByteArray(raw, bytes).toLongLong());
        case kFloat4:
        case kFloat8:
            return Value(QByteArray(raw, bytes).toDouble());
        case kNumeric:
            return numberFromText(QString::fromLatin1(raw, bytes));
        case kBytea: {
            std::size_t length = 0;
            unsigned char* data =
                PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &length);
            if (!data) throw DatabaseError("Cannot read a binary value");
            const QByteArray blob(reinterpret_cast<const char*>(data),
                                  static_cast<qsizetype>(length));
            PQfreemem(data);
            return Value(blob);
        }
        default: {
            // The suite's database holds no empty texts.
            if (bytes == 0) return Value::null();
            return Value(QString::fromUtf8(raw, bytes));
        }
    }
}

// The declared type of a result column in the words the result shape reads; none for texts the
// server typed only because nothing said otherwise (a parameter, an expression).
QString declaredType(unsigned oid) {
    switch (oid) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kBool:
            return QStringLiteral("INTEGER");
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return QStringLiteral("DOUBLE PRECISION");
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            return QStringLiteral("TIMESTAMP");
        case kVarchar:
        case kBpchar:
            return QStringLiteral("VARCHAR");
        case kBytea:
            return QStringLiteral("BLOB");
        default:
            return {};
    }
}

// The server's type for a value whose place in the statement says nothing of its type.
unsigned typeOfValue(const Value& v) {
    switch (v.type()) {
        case Value::Type::Bool:
        case Value::Type::Int32:
        case Value::Type::Int64:
            return kInt8;
        case Value::Type::Double:
            return kFloat8;
        case Value::Type::DateTime:
            return kTimestamp;
        case Value::Type::Blob:
            return kBytea;
        default:
            return kText;
    }
}

QString quoted(const QString& text) {
    QString q = text;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Each round trip to the server with the statements it carried, for finding where a box's time
// goes (QT_LOGGING_RULES="orvex.database.roundtrips.debug=true").
Q_LOGGING_CATEGORY(lcRoundTrips, "orvex.database.roundtrips", QtWarningMsg)

struct ResultGuard {
    pg_result* r;
    ~ResultGuard() { PQclear(r); }
};

}  // namespace

bool PostgresBackend::isUri(const QString& target) {
    return target.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// Cut from the URI's own text rather than through a URL parser: libpq's URIs may name several
// hosts ("h1:5432,h2:5432", for a standby), which a URL parser refuses, and the URI shown, or
// given again for the station's second connection, must still reach the same servers. The
// parts are found as libpq finds them: credentials end at the first '@' before any '/'.
QString PostgresBackend::redacted(const QString& uri) {
    const qsizetype schemeEnd = uri.indexOf(QLatin1String("://"));
    if (schemeEnd < 0) return QStringLiteral("postgresql://(invalid URI)");
    QString shown = uri;
    const qsizetype userStart = schemeEnd + 3;
    const qsizetype firstSlash = shown.indexOf(u'/', userStart);
    const qsizetype userEnd = shown.indexOf(u'@', userStart);
    qsizetype hostStart = userStart;
    if (userEnd >= 0 && (firstSlash < 0 || userEnd < firstSlash)) {
        const qsizetype passwordStart = shown.indexOf(u':', userStart);
        if (passwordStart >= 0 && passwordStart < userEnd)
            shown.remove(passwordStart, userEnd - passwordStart);
        hostStart = shown.indexOf(u'@', userStart) + 1;
    }
    const qsizetype queryStart = shown.indexOf(u'?', hostStart);
    if (queryStart >= 0) {
        QStringList kept;
        for (const QString& item : shown.mid(queryStart + 1).split(u'&', Qt::SkipEmptyParts)) {
            // libpq decodes the names of parameters too.
            const QString name = QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8());
            if (name != QLatin1String("password")) kept << item;
        }
        shown.truncate(queryStart);
        if (!kept.isEmpty()) shown += u'?' + kept.join(u'&');
    }
    return shown;
}

PostgresBackend::PostgresBackend(const QString& uri, Session& session, bool readOnly)
    : readOnly_(readOnly),
      uri_(uri),
      session_(session),
      dialect_([this](const QString& name) { return tables_.contains(name.toLower()); }) {
    connect();
}

PostgresBackend::~PostgresBackend() {
    if (conn_) PQfinish(conn_);
}

void PostgresBackend::connect() {
    if (conn_) PQfinish(conn_);
    statements_.clear();
    translations_.clear();
    pending_.clear();
    prefetched_.clear();
    afterCommit_.clear();
    sessionSent_ = false;
    sessionInList_ = false;
    dialect_.useSessionInList(false);
    depth_ = 0;
    conn_ = PQconnectdb(uri_.toUtf8().constData());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const QString why = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed()
                                  : QStringLiteral("out of memory");
        throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(redacted(uri_), why),
                            DatabaseError::Kind::Unavailable);
    }
    prepareSession();
    loadCatalogue();
}

// Reconnects when the server went away and is back; a transaction never spans a reconnection.
void PostgresBackend::ensureConnected() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
    if (depth_ > 0)
        throw DatabaseError(QStringLiteral("The connection to the server was lost"),
                            DatabaseError::Kind::Unavailable);
    connect();
}

void PostgresBackend::prepareSession() {
    PQsetClientEncoding(conn_, "UTF8");
    command(QStringLiteral("SET search_path TO orvex_sql, pg_catalog, public"));
    command(QStringLiteral("SET DateStyle TO ISO, YMD"));
    command(QStringLiteral("SET bytea_output TO hex"));
    command(QStringLiteral("SET client_min_messages TO warning"));
    command(QStringLiteral("SET lock_timeout TO %1").arg(lockTimeoutMs_));
    if (readOnly_) command(QStringLiteral("SET default_transaction_read_only TO on"));
}

void PostgresBackend::setLockTimeout(int milliseconds) {
    lockTimeoutMs_ = milliseconds;
    if (conn_ && PQstatus(conn_) == CONNECTION_OK)
        command(QStringLiteral("SET lock_timeout TO %1").arg(milliseconds));
}

void PostgresBackend::fail(pg_result* result, const QString& context) {
    const QString msg =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_)).trimmed();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    DatabaseError::Kind kind = kindOf(state);
    if (PQstatus(conn_) != CONNECTION_OK) kind = DatabaseError::Kind::Unavailable;
    if (result) PQclear(result);
    throw DatabaseError(context.isEmpty() ? msg : msg + QStringLiteral("\n") + context, kind);
}

pg_result* PostgresBackend::exec(const QString& sql) {
    ++roundTrips_;
    qCDebug(lcRoundTrips).noquote() << "round trip:" << sql.left(120);
    pg_result* r = PQexec(conn_, sql.toUtf8().constData());
    const auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(r, sql.left(400));
    return r;
}

// A command of one or more statements, after whatever waits to go before it.
void PostgresBackend::command(const QString& sql) {
    flushPending();
    PQclear(exec(sql));
}

void PostgresBackend::runNativeScript(const QString& script) {
    ensureConnected();
    command(script);
    loadCatalogue();
    translations_.clear();
}

void PostgresBackend::dropSuiteObjects() {
    ensureConnected();
    command(QStringLiteral(
        "DROP SCHEMA IF EXISTS orvex, orvex_pcp, orvex_fis, orvex_ven, orvex_mat, orvex_pec, "
        "orvex_estacao, orvex_sql CASCADE; DROP TABLE IF EXISTS public.dual"));
    loadCatalogue();
    translations_.clear();
    statements_.clear();
}

void PostgresBackend::loadCatalogue() {
    pg_result* r = exec(QStringLiteral(
        "SELECT n.nspname || '.' || c.relname FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'p') "
        "AND n.nspname NOT IN ('pg_catalog', 'information_schema')"));
    ResultGuard guard{r};
    tables_.clear();
    for (int i = 0; i < PQntuples(r); ++i) tables_.insert(QString::fromUtf8(PQgetvalue(r, i, 0)));
    makeSessionInList();
}

// The session's own IN-list (see PostgresDialect::useSessionInList), made outside any
// transaction so that no rollback takes it away. A read-only session (a standby, a monitor)
// writes no list and gets none.
void PostgresBackend::makeSessionInList() {
    if (sessionInList_ || depth_ > 0 || !tables_.contains(QStringLiteral("orvex.clausula_in")))
        return;
    pg_result* r = exec(QStringLiteral(
        "DO $$ BEGIN IF current_setting('transaction_read_only') = 'off' THEN "
        "CREATE TEMP TABLE IF NOT EXISTS clausula_in (LIKE orvex.clausula_in INCLUDING ALL); "
        "END IF; END $$; SELECT to_regclass('pg_temp.clausula_in') IS NOT NULL"));
    ResultGuard guard{r};
    sessionInList_ = PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
    dialect_.useSessionInList(sessionInList_);
    translations_.clear();
}

bool PostgresBackend::hasTable(const QString& qualifiedName) {
    const QString name = qualifiedName.toLower();
    return tables_.contains(name.contains(u'.') ? name : QStringLiteral("public.") + name);
}

// The session's company and (in tests) clock travel as settings of the server session, sent
// only when they changed. The user does not: on a server it is the login.
void PostgresBackend::syncSession() {
    const QString company =
        session_.company.isVoid() ? QString() : QString::number(session_.company.toInt64());
    const QString clock = session_.clock ? Value::dateTimeToSql(session_.clock()) : QString();
    if (sessionSent_ && company == sentCompany_ && clock == sentClock_) return;
    const QString set = QStringLiteral(
                            "SELECT set_config('orvex.empresa', %1, false), "
                            "set_config('orvex.clock', %2, false)")
                            .arg(quoted(company), quoted(clock));
    if (depth_ > 0)
        pending_.push_back(commandOutgoing(set));
    else
        command(set);
    sentCompany_ = company;
    sentClock_ = clock;
    sessionSent_ = true;
}

void PostgresBackend::applySessionVariable(const QString& name, const Value& value) {
    if (name == QLatin1String(kSetCompany)) {
        const bool none = value.isVoid() || value.toString().isEmpty();
        session_.company = none ? Value::null() : Value(value.toInt());
        return;
    }
    session_.packageVariables.insert(name, value);
}

namespace {

// Preparing failed for want of parameter types: undetermined, inconsistent or ambiguous ones, or
// an operator or function chosen for a parameter's guessed type that does not take it.
bool parameterTypesMissing(pg_result* r) {
    if (PQresultStatus(r) == PGRES_COMMAND_OK) return false;
    const QByteArray state(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    return state == "42P18" || state == "42P08" || state == "42725" || state == "42883";
}

// The type a value must be declared with because the type the server would guess from its
// place may not hold it (0: leave it to the place). A fraction is declared floating point. A
// whole number beyond 32 bits is an identifier (a ten-digit pre-label, also when it comes back
// from a query as floating point): declared bigint. Other whole numbers held as floating point
// are left to their places (see prepared()), so that compared with a whole-number column they
// reach it through its index instead of making the server convert every row of the column.
unsigned typeWiderThanItsPlace(const Value& v) {
    constexpr double kWrittenInFull = 1e15;  // whole numbers whose text has no exponent
    const auto beyond32Bits = [](double n) {
        return n > std::numeric_limits<std::int32_t>::max() ||
               n < std::numeric_limits<std::int32_t>::min();
    };
    if (v.type() == Value::Type::Int64 && beyond32Bits(static_cast<double>(v.toInt64())))
        return kInt8;
    if (v.type() != Value::Type::Double) return 0;
    const double n = v.toDouble();
    if (std::trunc(n) != n || std::abs(n) >= kWrittenInFull) return kFloat8;
    return beyond32Bits(n) ? unsigned{kInt8} : 0u;
}

// The type a parameter is declared with before the server reads the statement; 0 leaves it to its
// places. A fraction, or a whole number beyond 32 bits, is declared whatever its places (see
// typeWiderThanItsPlace). One whose places leave its type open takes its value's (a null, text's:
// the concatenation a null stands in ignores it). A number beside a whole-number literal is
// declared as the literal would type it, or floating point when held so, so that its other places
// (a text function's argument, a wider column) cannot type it otherwise first.
unsigned typeToDeclare(const Value* v, ParamPlace place) {
    const bool none = !v || v->isVoid();
    if (none) return place == ParamPlace::Open ? unsigned{kText} : 0u;
    if (const unsigned wider = typeWiderThanItsPlace(*v)) return wider;
    const unsigned own = typeOfValue(*v);
    if (place == ParamPlace::Open) return own;
    if (place != ParamPlace::Number) return 0;
    if (own == kInt8) return kInt4;
    return own == kFloat8 ? own : 0u;
}

// The types a statement's parameters are declared with at the first try, and which of them hold
// whole numbers as floating point left to their places.
struct FirstTry {
    std::vector<unsigned> declared;
    std::vector<bool> whole;
};

FirstTry firstTry(const EngineStatement& st, const Params& params) {
    FirstTry types;
    for (qsizetype i = 0; i < st.paramNames.size(); ++i) {
        const Value* v = params.find(st.paramNames[i]);
        const auto at = static_cast<std::size_t>(i);
        const ParamPlace place =
            at < st.paramPlaces.size() ? st.paramPlaces[at] : ParamPlace::Settled;
        types.declared.push_back(typeToDeclare(v, place));
        types.whole.push_back(types.declared.back() == 0 && v && v->type() == Value::Type::Double);
    }
    return types;
}

// Says that a statement needed its parameters typed again: its places, as the data layer read
// them, left the server unable to type them, which costs a round trip and an error in the
// server's log.
void reportRetyping(pg_result* r, const QString& sql) {
    const QString why = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    qWarning().noquote() << QStringLiteral(
                                "The server could not type the parameters of a statement (%1); "
                                "prepared again with its values' types: %2")
                                .arg(why, sql.simplified().left(300));
}

}  // namespace

// A statement is prepared once per session for each way its values are typed. The parameters
// that typeToDeclare leaves to their places take the types the server works out from them (as
// Oracle converts a bound text to the column's type). Should the server still find one it cannot
// type, the parameters take the types of their values: first leaving the type of a null to its
// place, then, should that still be open, as text.
const PostgresBackend::Prepared& PostgresBackend::prepared(const EngineStatement& st,
                                                           const Params& params) {
    // What the values need declared. Whole numbers held as floating point (values read back
    // from the database) are left to their places unless beside a literal, so that one compared
    // with a whole-number column reaches it through its index; see below for the others whose
    // place is only a literal's.
    auto [declared, whole] = firstTry(st, params);
    QString key = st.sql;
    for (std::size_t i = 0; i < declared.size(); ++i)
        key += u'|' + QString::number(declared[i]) + (whole[i] ? u'w' : u'-');
    // When their places do not settle them, the values' own types.
    const auto typesOfValues = [&](unsigned nullType) {
        std::vector<unsigned> types;
        for (const QString& p : st.paramNames) {
            const Value* v = params.find(p);
            types.push_back(!v || v->isVoid() ? nullType : typeOfValue(*v));
        }
        return types;
    };
    const auto it = statements_.find(key);
    if (it != statements_.end()) return it->second;

    const QString name = QStringLiteral("s%1").arg(statements_.size() + 1);
    const QByteArray nameUtf8 = name.toUtf8(), sqlUtf8 = st.sql.toUtf8();
    const int n = static_cast<int>(st.paramNames.size());
    // A failed statement would end a transaction in progress: a save point keeps it.
    const bool guarded = depth_ > 0;
    const auto attempt = [&](const std::vector<unsigned>& types) {
        if (guarded) return prepareInSavePoint(nameUtf8, sqlUtf8, types);
        ++roundTrips_;
        return PQprepare(conn_, nameUtf8.constData(), sqlUtf8.constData(), n, types.data());
    };
    pg_result* r = attempt(declared);
    if (PQresultStatus(r) == PGRES_COMMAND_OK &&
        declareWholeNumbersOfLiterals(name, whole, declared)) {
        PQclear(r);
        // Inside a transaction it goes with the next preparation.
        if (guarded)
            pending_.push_back(commandOutgoing(QStringLiteral("DEALLOCATE ") + name));
        else
            command(QStringLiteral("DEALLOCATE ") + name);
        r = attempt(declared);
    }
    if (parameterTypesMissing(r)) reportRetyping(r, st.sql);
    for (const unsigned nullType : {0u, unsigned{kText}}) {
        if (!parameterTypesMissing(r)) break;
        PQclear(r);
        r = attempt(typesOfValues(nullType));
    }
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r, st.sql);
    PQclear(r);
    return statements_.emplace(key, Prepared{name, n}).first->second;
}

// A whole number left to its place was typed integer by the server when its only neighbour is a
// literal (`:PESO / 1000`): then it is declared floating point, or the division would drop the
// fraction and a product could overflow. True when a declaration changed.
bool PostgresBackend::declareWholeNumbersOfLiterals(const QString& name,
                                                    const std::vector<bool>& whole,
                                                    std::vector<unsigned>& declared) {
    if (std::find(whole.begin(), whole.end(), true) == whole.end()) return false;
    ++roundTrips_;
    pg_result* d = PQdescribePrepared(conn_, name.toUtf8().constData());
    ResultGuard guard{d};
    if (PQresultStatus(d) != PGRES_COMMAND_OK) fail(nullptr, name);
    bool changed = false;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const unsigned t = PQparamtype(d, static_cast<int>(i));
        if (whole[i] && (t == kInt4 || t == kInt2)) {
            declared[i] = kFloat8;
            changed = true;
        }
    }
    return changed;
}

// The statement's parameters as the server takes them: text, or binary for a blob; an empty
// text, a void or an invalid date is no value.
PostgresBackend::Outgoing PostgresBackend::outgoing(const EngineStatement& es,
                                                    const Params& params) {
    const Prepared& p = prepared(es, params);
    Outgoing o;
    o.name = p.name.toUtf8();
    o.text = es.sql.toUtf8();
    const auto n = static_cast<std::size_t>(p.paramCount);
    o.values.resize(n);
    o.nulls.assign(n, true);
    o.formats.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const QString& name = es.paramNames[static_cast<qsizetype>(k)];
        const Value* v = params.find(name);
        if (!v) throw DatabaseError(QStringLiteral("Parameter '%1' has no value").arg(name));
        if (v->isVoid()) continue;
        if (v->type() == Value::Type::Blob) {
            o.values[k] = v->toBlob();
            o.formats[k] = 1;
        } else if (v->type() == Value::Type::Bool) {
            o.values[k] = v->toBool() ? "1" : "0";
        } else if (v->type() == Value::Type::DateTime) {
            if (!v->toDateTime().isValid()) continue;
            o.values[k] = Value::dateTimeToSql(v->toDateTime()).toUtf8();
        } else {
            o.values[k] = v->toString().toUtf8();
            if (o.values[k].isEmpty()) continue;
        }
        o.nulls[k] = false;
    }
    return o;
}

PostgresBackend::Outgoing PostgresBackend::commandOutgoing(const QString& sql) {
    Outgoing o;
    o.text = sql.toUtf8();
    return o;
}

void PostgresBackend::send(const Outgoing& o) {
    int sent = 0;
    if (o.prepare) {
        sent = PQsendPrepare(conn_, o.name.constData(), o.text.constData(),
                             static_cast<int>(o.types.size()), o.types.data());
    } else if (o.name.isEmpty()) {
        sent =
            PQsendQueryParams(conn_, o.text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    } else {
        std::vector<const char*> values(o.values.size());
        std::vector<int> lengths(o.values.size(), 0);
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (o.nulls[k]) continue;
            values[k] = o.values[k].constData();
            lengths[k] = static_cast<int>(o.values[k].size());
        }
        sent = PQsendQueryPrepared(conn_, o.name.constData(), static_cast<int>(values.size()),
                                   values.data(), lengths.data(), o.formats.data(), 0);
    }
    if (sent != 1) fail(nullptr, QString::fromUtf8(o.text.left(400)));
}

// The pending statements and then `reads` in one round trip. The answer of each read goes to
// (*results)[i] (the caller's to clear); the first failure is raised once every answer was read,
// for after a failure the server skips the rest. With `readFailure`, the failure of one of the
// reads is handed there instead (the caller's to clear), and `results` keeps the answers before
// it (null from it on).
void PostgresBackend::sendPipeline(const std::vector<Outgoing>& reads,
                                   std::vector<pg_result*>* results, pg_result** readFailure) {
    std::vector<Outgoing> batch = std::move(pending_);
    pending_.clear();
    const std::size_t firstRead = batch.size();
    batch.insert(batch.end(), reads.begin(), reads.end());
    if (results) results->assign(reads.size(), nullptr);
    ++roundTrips_;
    if (lcRoundTrips().isDebugEnabled()) {
        QStringList texts;
        for (const Outgoing& o : batch) texts << QString::fromUtf8(o.text.left(120)).simplified();
        qCDebug(lcRoundTrips).noquote() << "round trip:" << texts.join(QStringLiteral(" | "));
    }
    if (PQenterPipelineMode(conn_) != 1) fail(nullptr, QStringLiteral("pipeline"));
    pg_result* failure = nullptr;
    QString failedText;
    bool failedInReads = false;
    const auto keepFailure = [&](pg_result* r, const Outgoing& o, bool inReads) {
        if (failure) {
            PQclear(r);
            return;
        }
        failure = r;
        failedInReads = inReads;
        failedText = QString::fromUtf8(o.text.left(400));
    };
    try {
        for (const Outgoing& o : batch) send(o);
        if (PQpipelineSync(conn_) != 1) fail(nullptr, QStringLiteral("pipeline"));
    } catch (...) {
        PQexitPipelineMode(conn_);
        throw;
    }
    bool lost = false;
    for (std::size_t i = 0; i < batch.size() && !lost; ++i) {
        pg_result* r = PQgetResult(conn_);
        if (!r) {
            lost = true;
            break;
        }
        while (pg_result* more = PQgetResult(conn_)) PQclear(more);
        const auto status = PQresultStatus(r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && status != PGRES_PIPELINE_ABORTED) {
            keepFailure(r, batch[i], i >= firstRead);
        } else if (ok && results && i >= firstRead) {
            (*results)[i - firstRead] = r;
        } else {
            PQclear(r);
        }
    }
    if (!lost) {
        pg_result* sync = PQgetResult(conn_);
        lost = !sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC;
        PQclear(sync);
    }
    PQexitPipelineMode(conn_);
    const bool stuck = PQpipelineStatus(conn_) != PQ_PIPELINE_OFF;
    if (!failure && !lost && !stuck) return;
    if (readFailure && failure && failedInReads && !lost && !stuck) {
        *readFailure = failure;
        return;
    }
    if (results) {
        for (pg_result*& r : *results) PQclear(r);
        results->clear();
    }
    // A session left in pipeline mode would refuse every later statement: it is dropped, and the
    // next statement connects again.
    if (stuck) {
        const QString why = failure ? QString::fromUtf8(PQresultErrorMessage(failure)).trimmed()
                                    : QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQclear(failure);
        PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError(why + QStringLiteral("\n") + failedText,
                            DatabaseError::Kind::Unavailable);
    }
    fail(failure, failure ? failedText : QStringLiteral("the server did not answer"));
}

// Inside a transaction a failed preparation would end it: it goes between a save point and the
// save point's release, all three with whatever waits, in one round trip. A preparation that
// fails returns to the save point (one round trip more) and its answer is handed back.
pg_result* PostgresBackend::prepareInSavePoint(const QByteArray& name, const QByteArray& sql,
                                               const std::vector<unsigned>& types) {
    pending_.push_back(commandOutgoing(QStringLiteral("SAVEPOINT orvex_prepare")));
    Outgoing prepare;
    prepare.prepare = true;
    prepare.name = name;
    prepare.text = sql;
    prepare.types = types;
    std::vector<pg_result*> results;
    pg_result* failure = nullptr;
    sendPipeline({prepare, commandOutgoing(QStringLiteral("RELEASE SAVEPOINT orvex_prepare"))},
                 &results, &failure);
    if (!failure) {
        PQclear(results[1]);
        return results[0];
    }
    for (pg_result* r : results) PQclear(r);
    if (PQstatus(conn_) == CONNECTION_OK) {
        try {
            command(QStringLiteral("ROLLBACK TO SAVEPOINT orvex_prepare"));
        } catch (...) {
            PQclear(failure);
            throw;
        }
    }
    return failure;
}

// One statement that needs its answer, with whatever waits to go before it.
pg_result* PostgresBackend::roundTrip(const Outgoing& last) {
    std::vector<pg_result*> results;
    sendPipeline({last}, &results);
    return results.front();
}

void PostgresBackend::flushPending() {
    if (!pending_.empty()) sendPipeline({}, nullptr);
}

// A statement text in the engine's words, translated once per session.
const Translation& PostgresBackend::translation(const QString& sql) {
    auto it = translations_.find(sql);
    if (it == translations_.end()) it = translations_.emplace(sql, dialect_.translate(sql)).first;
    return it->second;
}

void PostgresBackend::executeLater(const QString& sql, const Params& params) {
    dropPrefetched(false);
    if (depth_ == 0) {
        execute(sql, params, kAllRows);
        return;
    }
    // A block of one statement (a procedure's call) is all or nothing on its own.
    const Translation& tr = translation(sql);
    if (tr.statements.size() != 1 || tr.changesSchema || !tr.writes ||
        !tr.statements.front().sessionVariable.isEmpty()) {
        execute(sql, params, kAllRows);
        return;
    }
    syncSession();
    Outgoing o = outgoing(tr.statements.front(), params);
    o.write = true;
    ++statementsRun_;
    pending_.push_back(std::move(o));
}

ResultSet PostgresBackend::run(const EngineStatement& es, const Params& params, qsizetype maxRows) {
    const Outgoing o = outgoing(es, params);
    ++statementsRun_;
    return resultOf(roundTrip(o), es, params, maxRows);
}

// The rows of an answer as the library gives them (the answer is cleared).
ResultSet PostgresBackend::resultOf(pg_result* r, const EngineStatement& es, const Params& params,
                                    qsizetype maxRows) {
    ResultGuard guard{r};
    const auto status = PQresultStatus(r);
    ResultSet rs;
    const int ncol = PQnfields(r);
    if (status == PGRES_COMMAND_OK || ncol == 0) {
        rs.rowsAffected = QByteArray(PQcmdTuples(r)).toLongLong();
        return rs;
    }
    QStringList engineNames, declared;
    for (int c = 0; c < ncol; ++c) {
        engineNames.append(QString::fromUtf8(PQfname(r, c)));
        declared.append(declaredType(PQftype(r, c)));
    }
    // The server sends the whole result; only the rows asked for are converted.
    const int nrows =
        maxRows < 0 ? PQntuples(r) : static_cast<int>(std::min<qsizetype>(PQntuples(r), maxRows));
    rs.rows.reserve(static_cast<std::size_t>(nrows));
    for (int row = 0; row < nrows; ++row) {
        std::vector<Value> values;
        values.reserve(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) values.push_back(columnValue(r, row, c));
        rs.rows.push_back(std::move(values));
    }
    describeResult(rs, es.plan.get(), engineNames, declared, params,
                   [this, &params](const EngineStatement& probe) {
                       return probeDeclaredTypes(probe, params);
                   });
    applyKinds(rs.rows, rs.kinds);
    // A number the server could only type as text (a bound parameter's own value).
    for (std::size_t c = 0; c < rs.kinds.size(); ++c) {
        if (rs.kinds[c] != ColumnKind::Number) continue;
        for (auto& row : rs.rows)
            if (row[c].type() == Value::Type::Text) row[c] = numberFromText(row[c].toString());
    }
    return rs;
}

// The probe's parameters are typed as the statement's own at its first try, so that it prepares
// wherever the statement does.
QStringList PostgresBackend::probeDeclaredTypes(const EngineStatement& probe,
                                                const Params& params) {
    const std::vector<unsigned> paramTypes = firstTry(probe, params).declared;
    const bool guarded = depth_ > 0;
    if (guarded) command(QStringLiteral("SAVEPOINT orvex_probe"));
    ++roundTrips_;
    pg_result* r = PQprepare(conn_, "", probe.sql.toUtf8().constData(),
                             static_cast<int>(paramTypes.size()), paramTypes.data());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        if (guarded && PQstatus(conn_) == CONNECTION_OK)
            PQclear(exec(QStringLiteral("ROLLBACK TO SAVEPOINT orvex_probe")));
        fail(r, probe.sql);
    }
    PQclear(r);
    ++roundTrips_;
    r = PQdescribePrepared(conn_, "");
    ResultGuard guard{r};
    if (guarded) command(QStringLiteral("RELEASE SAVEPOINT orvex_probe"));
    QStringList types;
    for (int c = 0; c < PQnfields(r); ++c) types.append(declaredType(PQftype(r, c)));
    return types;
}

ResultSet PostgresBackend::execute(const QString& sql, const Params& params, qsizetype maxRows) {
    ensureConnected();
    const Translation tr = translation(sql);
    syncSession();
    if (!prefetched_.empty()) {
        if (std::optional<ResultSet> kept = takePrefetched(tr, params, maxRows)) return *kept;
        // Whatever may change what a read answers drops the answers read before it.
        if (!prefetchable(tr, false)) dropPrefetched(false);
    }

    const ResultSet result = runAtomically(tr, [&] {
        ResultSet last;
        qint64 affected = 0;
        for (const EngineStatement& es : tr.statements) {
            last = run(es, params, rowsToRead(tr, es, maxRows));
            affected += last.rowsAffected;
            if (!es.sessionVariable.isEmpty()) {
                applySessionVariable(es.sessionVariable, last.rows.empty() || last.rows[0].empty()
                                                             ? Value::null()
                                                             : last.rows[0][0]);
                syncSession();
                last = ResultSet();
            }
        }
        last.rowsAffected = affected;
        return last;
    });
    if (tr.changesSchema) {
        loadCatalogue();
        translations_.clear();
    }
    return result;
}

// One statement with an answer; one that writes only for a read kept across writes (a
// sequence's next value, which the library counts as a write).
bool PostgresBackend::prefetchable(const Translation& tr, bool keptAcrossWrites) {
    return tr.statements.size() == 1 && (!tr.writes || keptAcrossWrites) && !tr.isBlock &&
           !tr.changesSchema && tr.statements.front().sessionVariable.isEmpty();
}

// What identifies an answer: the prepared statement and the values sent, the rows read, and the
// session's settings they were read under.
QByteArray PostgresBackend::prefetchKey(const Outgoing& o, qsizetype maxRows) const {
    QByteArray key = o.name + '|' + QByteArray::number(maxRows) + '|' + sentCompany_.toUtf8() +
                     '|' + sentClock_.toUtf8();
    for (std::size_t k = 0; k < o.values.size(); ++k) {
        key += '|';
        if (o.nulls[k]) {
            key += "\\N";
            continue;
        }
        key += QByteArray::number(o.values[k].size()) + ':' + o.values[k];
    }
    return key;
}

void PostgresBackend::prefetch(const std::vector<Read>& reads) {
    if (depth_ > 0) {
        sendAhead(reads);
        return;
    }
    // Outside a transaction the reads are a guess of what comes next: one that fails is left to
    // fail when it is run (it then raises as it would have), and a server gone away is found
    // by the next statement.
    try {
        ensureConnected();
        sendAhead(reads);
    } catch (const DatabaseError&) {
        dropPrefetched(true);
    }
}

void PostgresBackend::prefetchAfterCommit(const std::vector<Read>& reads) {
    if (depth_ == 0) return;
    afterCommit_.insert(afterCommit_.end(), reads.begin(), reads.end());
}

void PostgresBackend::sendAhead(const std::vector<Read>& reads) {
    syncSession();
    std::vector<Outgoing> out;
    const std::vector<Ahead> ahead = readsToSend(reads, out, false);
    if (out.empty()) return;
    std::vector<pg_result*> results;
    sendPipeline(out, &results);
    keepAnswers(ahead, results);
}

// The reads that can be sent ahead, added to `out`: those not answered already.
// With `leaveFailing`, a read that cannot even be prepared is left out, to fail when it is run
// (a transaction is back at its save point then).
std::vector<PostgresBackend::Ahead> PostgresBackend::readsToSend(const std::vector<Read>& reads,
                                                                 std::vector<Outgoing>& out,
                                                                 bool leaveFailing) {
    std::vector<Ahead> ahead;
    for (const Read& read : reads) {
        const Translation& tr = translation(read.sql);
        if (!prefetchable(tr, read.keptAcrossWrites)) continue;
        const EngineStatement& es = tr.statements.front();
        const qsizetype rows = rowsToRead(tr, es, read.maxRows);
        Outgoing o;
        try {
            o = outgoing(es, read.params);
        } catch (const DatabaseError& e) {
            if (!leaveFailing || e.unavailable()) throw;
            continue;
        }
        QByteArray key = prefetchKey(o, rows);
        // A read whose answer is already here is not sent again; each sequence value is a draw
        // of its own.
        const auto sent = [&key](const auto& p) { return p.key == key; };
        if (!read.keptAcrossWrites && (std::any_of(prefetched_.begin(), prefetched_.end(), sent) ||
                                       std::any_of(ahead.begin(), ahead.end(), sent)))
            continue;
        out.push_back(std::move(o));
        ahead.push_back({&es, &read, rows, std::move(key)});
    }
    statementsRun_ += static_cast<qint64>(ahead.size());
    return ahead;
}

// Keeps the answers of the reads sent ahead, the last ones of `answers` (which are cleared); a
// read without an answer (it failed) is left to run when it is asked for.
void PostgresBackend::keepAnswers(const std::vector<Ahead>& ahead,
                                  std::vector<pg_result*>& answers) {
    const std::size_t first = answers.size() - ahead.size();
    // Each answer is cleared once converted, or here should a conversion fail.
    std::vector<std::unique_ptr<pg_result, decltype(&PQclear)>> guards;
    for (pg_result* r : answers) guards.emplace_back(r, &PQclear);
    answers.clear();
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        pg_result* r = guards[first + i].release();
        if (!r) continue;
        const Ahead& a = ahead[i];
        try {
            prefetched_.push_back({a.key, resultOf(r, *a.statement, a.read->params, a.rows),
                                   a.read->keptAcrossWrites});
        } catch (const std::exception&) {
            // An answer that cannot be converted is not kept: its read runs when it is asked
            // for, and raises then.
        }
    }
}

// The prefetched answer of this read, taken from those kept; none when it was not sent ahead.
std::optional<ResultSet> PostgresBackend::takePrefetched(const Translation& tr,
                                                         const Params& params, qsizetype maxRows) {
    if (!prefetchable(tr, true)) return std::nullopt;
    const EngineStatement& es = tr.statements.front();
    const QByteArray key = prefetchKey(outgoing(es, params), rowsToRead(tr, es, maxRows));
    const auto it = std::find_if(prefetched_.begin(), prefetched_.end(),
                                 [&](const Prefetched& p) { return p.key == key; });
    if (it == prefetched_.end()) return std::nullopt;
    ResultSet result = std::move(it->result);
    prefetched_.erase(it);
    return result;
}

void PostgresBackend::dropPrefetched(bool evenKept) {
    if (evenKept) {
        prefetched_.clear();
        return;
    }
    prefetched_.erase(std::remove_if(prefetched_.begin(), prefetched_.end(),
                                     [](const Prefetched& p) { return !p.keptAcrossWrites; }),
                      prefetched_.end());
}

// A transaction that takes the whole write lock has it when it starts: its caller may count on
// holding the database, and a server gone away is found before anything of the transaction is
// built. A declared transaction only shares that lock and takes its own as it goes: its start
// and the shared lock go with its first statement, so that it costs no round trip of its own (a
// lock that cannot be had then fails that statement, and the transaction's rollback ends it).
// A save point goes with the first statement that needs an answer.
void PostgresBackend::begin(WriteLock lock) {
    if (depth_ == 0) {
        ensureConnected();
        // What was read ahead outside is older than the transaction's locks.
        dropPrefetched(true);
        afterCommit_.clear();
        if (lock == WriteLock::Whole) {
            try {
                command(
                    QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1)").arg(kWriteLockKey));
            } catch (...) {
                if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
                throw;
            }
        } else {
            pending_.push_back(commandOutgoing(QStringLiteral("BEGIN")));
            pending_.push_back(commandOutgoing(
                QStringLiteral("SELECT pg_advisory_xact_lock_shared(%1)").arg(kWriteLockKey)));
        }
        declared_ = lock == WriteLock::Declared;
    } else {
        pending_.push_back(commandOutgoing(QStringLiteral("SAVEPOINT orvex_sp%1").arg(depth_)));
    }
    ++depth_;
}

// All of one call's locks in one statement, in the order of their keys. A transaction that holds
// the whole write lock, or a statement outside any, already has the database to itself.
void PostgresBackend::takeLocks(const std::vector<qint64>& keys) {
    if (depth_ == 0 || !declared_) return;
    std::vector<qint64> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.empty()) return;
    QStringList calls;
    for (const qint64 key : sorted) calls << QStringLiteral("pg_advisory_xact_lock(%1)").arg(key);
    pending_.push_back(
        commandOutgoing(QStringLiteral("SELECT ") + calls.join(QStringLiteral(", "))));
}

// The end goes with what waits: a transaction of writes only costs one round trip at its end.
// A save point whose writes have not been answered yet is released with them, so that their
// failure is raised inside it.
void PostgresBackend::commit() {
    if (depth_ == 0) throw DatabaseError("Commit without a transaction");
    if (depth_ == 1) {
        dropPrefetched(true);
        const std::vector<Read> after = std::move(afterCommit_);
        afterCommit_.clear();
        std::vector<Outgoing> out{commandOutgoing(QStringLiteral("COMMIT"))};
        const std::vector<Ahead> ahead = readsToSend(after, out, true);
        std::vector<pg_result*> results;
        pg_result* readFailure = nullptr;
        sendPipeline(out, &results, &readFailure);
        pg_result* committed = results.front();
        results.erase(results.begin());
        if (!committed) {
            // The COMMIT itself failed: raised as any statement's failure (the caller rolls back).
            for (pg_result* r : results) PQclear(r);
            fail(readFailure, QStringLiteral("COMMIT"));
        }
        // A read behind it that failed is left to fail when it is run.
        PQclear(readFailure);
        // COMMIT of a failed transaction answers success and rolls back: that is a failure here.
        const bool failed = QByteArray(PQcmdStatus(committed)) == "ROLLBACK";
        PQclear(committed);
        --depth_;
        declared_ = false;
        if (failed) {
            for (pg_result* r : results) PQclear(r);
            throw DatabaseError("The transaction failed and was rolled back");
        }
        keepAnswers(ahead, results);
        return;
    }
    const Outgoing release =
        commandOutgoing(QStringLiteral("RELEASE SAVEPOINT orvex_sp%1").arg(depth_ - 1));
    const bool writesWait =
        std::any_of(pending_.begin(), pending_.end(), [](const Outgoing& o) { return o.write; });
    if (writesWait)
        PQclear(roundTrip(release));
    else
        pending_.push_back(release);
    --depth_;
}

// What waits is dropped with the transaction; a save point's writes are sent first, for what
// came before the save point still counts (a failure of theirs leaves no save point to return
// to, and the return raises).
// A save point's end that waits with its writes for the transaction's next answer.
void PostgresBackend::commitLater() {
    if (depth_ <= 1) {
        commit();
        return;
    }
    pending_.push_back(
        commandOutgoing(QStringLiteral("RELEASE SAVEPOINT orvex_sp%1").arg(depth_ - 1)));
    --depth_;
}

void PostgresBackend::rollback() {
    if (depth_ == 0) throw DatabaseError("Rollback without a transaction");
    dropPrefetched(true);
    if (depth_ == 1) afterCommit_.clear();
    --depth_;
    // A connection that is gone took its transaction with it.
    if (PQstatus(conn_) != CONNECTION_OK) {
        depth_ = 0;
        pending_.clear();
        return;
    }
    if (depth_ == 0) {
        pending_.clear();
        declared_ = false;
        // Settings sent in the transaction, or still waiting, are gone with it.
        sessionSent_ = false;
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) command(QStringLiteral("ROLLBACK"));
        return;
    }
    try {
        flushPending();
    } catch (const DatabaseError&) {
        if (PQstatus(conn_) != CONNECTION_OK) throw;
    }
    command(QStringLiteral("ROLLBACK TO SAVEPOINT orvex_sp%1").arg(depth_));
    command(QStringLiteral("RELEASE SAVEPOINT orvex_sp%1").arg(depth_));
}

}  // namespace orvex
