/*
 * Gives SQLite statements C++ versions of Oracle's scalar functions, plus the engine's own helpers
 * for date, user, sequences and variables. registerOracleFunctions binds each name to a lambda,
 * and the longer bodies live in the helpers above it, which share one set of conversions between
 * values, numbers and dates. Dates are returned as SQL text, so a date passed from one function to
 * the next is recognised again by its shape. Empty text counts as null throughout. Sequence
 * positions are kept in orvex_sequences, while current values and variables live in the session's
 * packageVariables map.
 */
#include "database/sqlite/SqliteFunctions.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/OracleFormat.h"
#include "database/sqlite/SqliteBackend.h"

#include <cmath>
#include <optional>

namespace orvex {

namespace {

using Args = std::vector<Value>;

std::optional<double> asNumber(const Value& v) {
    if (v.isNumber() || v.type() == Value::Type::Bool) return v.toDouble();
    if (v.type() == Value::Type::Text) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

std::optional<QDateTime> asDate(const Value& v) {
    if (v.type() == Value::Type::DateTime) return v.toDateTime();
    if (v.type() != Value::Type::Text) return std::nullopt;
    const QString t = v.toString();
    // A cheap shape test before parsing: at least ten characters with a dash in the fifth place,
    // as in '2024-05-17'. It keeps ordinary numeric text from being taken for a date.
    if (t.size() < 10 || t[4] != u'-') return std::nullopt;
    bool ok = false;
    const QDateTime dt = Value::dateTimeFromSql(t, &ok);
    if (!ok) return std::nullopt;
    return dt;
}

// Whole results become integers, so 3.0 is returned as 3. The limit of 9e15 lies below 2^53, the
// range in which a double holds every integer exactly.
Value number(double d) {
    if (std::floor(d) == d && std::fabs(d) < 9e15) return Value(static_cast<std::int64_t>(d));
    return Value(d);
}

Value dateValue(const QDateTime& dt) {
    return Value(Value::dateTimeToSql(dt));
}

// Equality with Oracle's DECODE rule: two nulls match; numbers compare as numbers.
bool decodeEquals(const Value& a, const Value& b) {
    if (isNullish(a) || isNullish(b)) return isNullish(a) && isNullish(b);
    // One numeric side is enough to compare as numbers, so 10 matches '10.0'. Two texts are
    // compared as text, so '01' does not match '1'.
    if (a.isNumber() || b.isNumber()) {
        const auto x = asNumber(a), y = asNumber(b);
        if (x && y) return *x == *y;
    }
    return a.toString() == b.toString();
}

int compareValues(const Value& a, const Value& b) {
    const auto x = asNumber(a), y = asNumber(b);
    // Returns a negative, zero or positive result. Two texts are ordered as text even if both look
    // numeric, which puts '10' before '9'; with the number 10 against '9' the order is numeric.
    if ((a.isNumber() || b.isNumber()) && x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
    return QString::compare(a.toString(), b.toString());
}

QString pad(const Args& a, bool left) {
    const QString s = a[0].toString();
    const int n = static_cast<int>(a[1].toDouble());
    const QString fill = a.size() > 2 ? a[2].toString() : QStringLiteral(" ");
    if (n <= 0) return {};
    // Text already long enough is cut to its first n characters, for lpad as well as rpad.
    if (s.size() >= n) return s.left(n);
    // Without this exit an empty fill would never lengthen the padding and the loop below would
    // not end.
    if (fill.isEmpty()) return {};
    QString padding;
    while (padding.size() < n - s.size()) padding += fill;
    // The fill may overshoot, so it is trimmed: lpad('abc', 6, 'xy') builds 'xyxy', cuts it to
    // 'xyx' and returns 'xyxabc'.
    padding.truncate(n - s.size());
    return left ? padding + s : s + padding;
}

Value truncValue(const Args& a) {
    if (isNullish(a[0])) return Value::null();
    // Dates are tried first because they may arrive as text. The time is dropped, MM and YYYY go
    // back to the first day of the month or year, and an unrecognised unit acts like DD.
    if (auto dt = asDate(a[0])) {
        QDate d = dt->date();
        const QString unit = a.size() > 1 ? a[1].toString().toUpper() : QStringLiteral("DD");
        if (unit == u"MM" || unit == u"MONTH") d = QDate(d.year(), d.month(), 1);
        if (unit == u"YYYY" || unit == u"YEAR") d = QDate(d.year(), 1, 1);
        return dateValue(QDateTime(d, QTime(0, 0)));
    }
    const auto n = asNumber(a[0]);
    if (!n) throw DatabaseError("trunc: invalid number " + a[0].toString());
    const int digits = a.size() > 1 ? static_cast<int>(a[1].toDouble()) : 0;
    // Shifts the decimal point, cuts toward zero and shifts back: trunc(-12.789, 1) goes through
    // -127.89 and -127 to -12.7. Negative digits cut to the left of the point, so trunc(1234, -2)
    // gives 1200.
    const double scale = std::pow(10.0, digits);
    return number(std::trunc(*n * scale) / scale);
}

Value toChar(const Args& a) {
    if (isNullish(a[0])) return Value::null();
    const QString mask = a.size() > 1 ? a[1].toString() : QString();
    // The date test precedes the text shortcut below, so text shaped like a date is formatted as
    // one even when no mask is given.
    if (auto dt = asDate(a[0])) return Value(oracle::formatDate(*dt, mask));
    if (a[0].type() == Value::Type::Text && mask.isEmpty()) return a[0];
    const auto n = asNumber(a[0]);
    if (!n) throw DatabaseError("to_char: invalid number " + a[0].toString());
    if (mask.isEmpty()) return Value(oracle::formatNumber(*n));
    QChar decimal = u'.', group = u',';
    if (a.size() > 2) oracle::parseNumericCharacters(a[2].toString(), &decimal, &group);
    return Value(oracle::formatNumber(*n, mask, decimal, group));
}

Value substrValue(const Args& a) {
    if (isNullish(a[0])) return Value::null();
    const QString s = a[0].toString();
    qsizetype pos = static_cast<qsizetype>(a[1].toDouble());
    // Positions count from 1 and 0 is treated as 1. Negative ones count from the end: for 'abcdef'
    // and -2 the position is 6 - 2 + 1 = 5, which yields 'ef'.
    if (pos == 0) pos = 1;
    if (pos < 0) pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size()) return Value::null();
    qsizetype len = s.size() - pos + 1;
    if (a.size() > 2) {
        if (isNullish(a[2])) return Value::null();
        len = static_cast<qsizetype>(a[2].toDouble());
        if (len < 1) return Value::null();
    }
    return Value(s.mid(pos - 1, len));
}

Value instrValue(const Args& a) {
    if (isNullish(a[0]) || isNullish(a[1])) return Value::null();
    const QString s = a[0].toString(), sub = a[1].toString();
    qsizetype from = a.size() > 2 ? static_cast<qsizetype>(a[2].toDouble()) - 1 : 0;
    int occurrence = a.size() > 3 ? static_cast<int>(a[3].toDouble()) : 1;
    qsizetype at = -1;
    while (occurrence-- > 0) {
        at = s.indexOf(sub, from);
        if (at < 0) return Value(0);
        // Moving on by a single character lets overlapping matches count. For instr('banana',
        // 'an', 1, 2) the hits are at offsets 1 and 3, and the result is 4, counted from 1; a
        // missing occurrence gives 0.
        from = at + 1;
    }
    return Value(static_cast<int>(at + 1));
}

}  // namespace

// Functions with optional arguments are registered once per accepted count, so a call with another
// number of arguments finds no match. A count of -1 leaves the check to the body.
void registerOracleFunctions(SqliteBackend& b) {
    b.registerFunction(
        "nvl", 2, [](SqlFunctionContext&, const Args& a) { return isNullish(a[0]) ? a[1] : a[0]; });
    b.registerFunction("nvl2", 3, [](SqlFunctionContext&, const Args& a) {
        return isNullish(a[0]) ? a[2] : a[1];
    });
    b.registerFunction("decode", -1, [](SqlFunctionContext&, const Args& a) {
        if (a.size() < 3) throw DatabaseError("decode: not enough arguments");
        std::size_t i = 1;
        for (; i + 1 < a.size(); i += 2)
            if (decodeEquals(a[0], a[i])) return a[i + 1];
        // The loop consumes search/result pairs; one argument left over is the default. decode(x,
        // 1, 'A', 'B') stops with i at 3 and returns 'B', while decode(x, 1, 'A') has nothing left
        // and returns null.
        return i < a.size() ? a[i] : Value::null();
    });
    for (int n : {1, 2})
        b.registerFunction("trunc", n,
                           [](SqlFunctionContext&, const Args& a) { return truncValue(a); });
    for (int n : {1, 2, 3})
        b.registerFunction("to_char", n,
                           [](SqlFunctionContext&, const Args& a) { return toChar(a); });
    for (int n : {1, 2})
        b.registerFunction("to_date", n, [](SqlFunctionContext&, const Args& a) {
            if (isNullish(a[0])) return Value::null();
            if (a.size() == 1) {
                bool ok = false;
                const QDateTime dt = Value::dateTimeFromSql(a[0].toString(), &ok);
                if (!ok) throw DatabaseError("to_date: invalid date " + a[0].toString());
                return dateValue(dt);
            }
            // With a mask, the text must fit it or the statement fails; the one-argument form
            // above accepts only the SQL date form.
            const auto dt = oracle::parseDate(a[0].toString(), a[1].toString());
            if (!dt)
                throw DatabaseError("to_date: '" + a[0].toString() + "' does not match " +
                                    a[1].toString());
            return dateValue(*dt);
        });
    b.registerFunction("to_number", 1, [](SqlFunctionContext&, const Args& a) {
        if (isNullish(a[0])) return Value::null();
        const auto n = asNumber(a[0]);
        if (!n) throw DatabaseError("to_number: invalid number " + a[0].toString());
        return number(*n);
    });
    for (int n : {2, 3}) {
        b.registerFunction("lpad", n, [](SqlFunctionContext&, const Args& a) {
            return isNullish(a[0]) ? Value::null() : Value(pad(a, true));
        });
        b.registerFunction("rpad", n, [](SqlFunctionContext&, const Args& a) {
            return isNullish(a[0]) ? Value::null() : Value(pad(a, false));
        });
    }
    for (int n : {2, 3})
        b.registerFunction("substr", n,
                           [](SqlFunctionContext&, const Args& a) { return substrValue(a); });
    for (int n : {2, 3, 4})
        b.registerFunction("instr", n,
                           [](SqlFunctionContext&, const Args& a) { return instrValue(a); });
    // Locale-aware case mapping: "ímpar" upper-cases to "ÍMPAR".
    b.registerFunction("upper", 1, [](SqlFunctionContext&, const Args& a) {
        return isNullish(a[0]) ? Value::null() : Value(a[0].toString().toUpper());
    });
    b.registerFunction("lower", 1, [](SqlFunctionContext&, const Args& a) {
        return isNullish(a[0]) ? Value::null() : Value(a[0].toString().toLower());
    });
    b.registerFunction("concat", -1, [](SqlFunctionContext&, const Args& a) {
        QString s;
        for (const Value& v : a)
            if (!isNullish(v)) s += v.toString();
        // Null arguments are skipped rather than making the result null; only when nothing remains
        // is the result null.
        return s.isEmpty() ? Value::null() : Value(s);
    });
    for (const char* name : {"greatest", "least"}) {
        const bool greatest = QLatin1String(name) == QLatin1String("greatest");
        b.registerFunction(name, -1, [greatest](SqlFunctionContext&, const Args& a) {
            if (a.empty()) throw DatabaseError("greatest/least: no arguments");
            Value best = a[0];
            for (const Value& v : a) {
                // A single null argument makes the whole result null. The loop starts at the first
                // argument again so that it gets this check too.
                if (isNullish(v)) return Value::null();
                const int c = compareValues(v, best);
                if (greatest ? c > 0 : c < 0) best = v;
            }
            return best;
        });
    }
    b.registerFunction("mod", 2, [](SqlFunctionContext&, const Args& a) {
        if (isNullish(a[0]) || isNullish(a[1])) return Value::null();
        const double x = a[0].toDouble(), y = a[1].toDouble();
        // A zero divisor returns the dividend, as Oracle does. fmod keeps the sign of the
        // dividend, so mod(-7, 3) is -1.
        return y == 0 ? number(x) : number(std::fmod(x, y));
    });
    b.registerFunction("orvex_sysdate", 0, [](SqlFunctionContext& c, const Args&) {
        // A clock set in the session takes precedence over the system time.
        return dateValue(c.session.clock ? c.session.clock() : QDateTime::currentDateTime());
    });
    b.registerFunction("orvex_user", 0,
                       [](SqlFunctionContext& c, const Args&) { return Value(c.session.user); });
    // Advances and reads the sequence in one statement. RETURNING sees the updated row, so the
    // increment is subtracted again: with next_value 10 and increment 5 the row becomes 15 and the
    // caller gets 10. The name is lower-cased to match how the sequence DDL stores it.
    b.registerFunction("orvex_nextval", 1, [](SqlFunctionContext& c, const Args& a) {
        Params p;
        p["name"] = a[0].toString().toLower();
        const ResultSet rs = c.connection.execute(
            "UPDATE orvex_sequences SET next_value = next_value + increment WHERE name = :name "
            "RETURNING next_value - increment",
            p);
        if (rs.rows.empty()) throw DatabaseError("sequence " + a[0].toString() + " does not exist");
        const std::int64_t v = rs.rows[0][0].toInt64();
        // Remembered per session under a prefixed key, which is the only place orvex_currval
        // looks; it therefore fails until this session has drawn a value.
        c.session.packageVariables.insert("currval:" + a[0].toString().toLower(), Value(v));
        return Value(v);
    });
    b.registerFunction("orvex_currval", 1, [](SqlFunctionContext& c, const Args& a) {
        const auto it =
            c.session.packageVariables.constFind("currval:" + a[0].toString().toLower());
        if (it == c.session.packageVariables.constEnd())
            throw DatabaseError("sequence " + a[0].toString() +
                                " has no current value in this session");
        return *it;
    });
    // Stores a variable under its lower-case name, replacing an earlier value. It shares the map
    // with the "currval:" entries, so variable names must not start with that prefix.
    b.registerFunction("orvex_set_var", 2, [](SqlFunctionContext& c, const Args& a) {
        c.session.packageVariables.insert(a[0].toString().toLower(), a[1]);
        return Value::null();
    });
}

}  // namespace orvex
