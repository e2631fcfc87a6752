#include "database/Value.h"

#include "common/Formats.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace orvex {

namespace {

// Whole numbers and decimals as the database returns them as text; a comma is accepted as the
// decimal mark too, since plant settings are typed with either.
double parseNumber(const QString& raw, bool* ok) {
    const QString text = raw.trimmed();
    double v = text.toDouble(ok);
    // The comma is tried after the plain reading fails, and not when a dot is present: "12,5"
    // gives 12.5, while "1.234,5" stays invalid rather than being guessed at.
    if (!*ok && text.count(u',') == 1 && !text.contains(u'.')) {
        QString dotted = text;
        dotted.replace(u',', u'.');
        v = dotted.toDouble(ok);
    }
    return v;
}

// Builds its message with toString, which has a branch for each type and never calls back here, so
// reporting a failure cannot recurse.
[[noreturn]] void cannotConvert(const Value& v, const char* to) {
    throw ConversionError(QStringLiteral("'%1' is not a valid %2")
                              .arg(v.toString(), QString::fromLatin1(to))
                              .toStdString());
}

}  // namespace

bool Value::isNumber() const {
    switch (type()) {
        case Type::Int32:
        case Type::Int64:
        case Type::Double:
            return true;
        default:
            return false;
    }
}

bool Value::toBool() const {
    switch (type()) {
        case Type::Empty:
        case Type::Null:
            return false;
        case Type::Bool:
            return std::get<bool>(data_);
        case Type::Text: {
            const QString t = std::get<QString>(data_).trimmed().toLower();
            if (t == u"true" || t == u"s" || t == u"y") return true;
            if (t == u"false" || t == u"n" || t.isEmpty()) return false;
            return toDouble() != 0;
        }
        default:
            return toDouble() != 0;
    }
}

std::int32_t Value::toInt() const {
    const std::int64_t v = toInt64();
    // The range is checked after toInt64 has rounded: 2147483647.4 becomes 2147483647 and passes,
    // while 2147483647.5 rounds to 2147483648 and throws.
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        cannotConvert(*this, "32-bit integer");
    return static_cast<std::int32_t>(v);
}

std::int64_t Value::toInt64() const {
    switch (type()) {
        case Type::Empty:
        case Type::Null:
            return 0;
        case Type::Bool:
            return std::get<bool>(data_) ? 1 : 0;
        case Type::Int32:
            return std::get<std::int32_t>(data_);
        case Type::Int64:
            return std::get<std::int64_t>(data_);
        case Type::Double: {
            // Rounded like the original's variant conversion (banker's rounding).
            const double d = std::get<double>(data_);
            // The limit sits just under 2^63 (about 9.223e18), because casting a double outside
            // the 64-bit range is undefined. NaN needs the isfinite test, since it compares false
            // with the limit.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) cannotConvert(*this, "integer");
            // nearbyint follows the current rounding mode; under the default one, ties go to the
            // even neighbour, so 2.5 gives 2 and 3.5 gives 4.
            return static_cast<std::int64_t>(std::nearbyint(d));
        }
        case Type::Text: {
            bool ok = false;
            const QString t = std::get<QString>(data_).trimmed();
            // Whole text is read as an integer first, because a double is exact only up to 2^53:
            // "9007199254740993" would lose its last digit on the way.
            const qlonglong v = t.toLongLong(&ok);
            if (ok) return v;
            const double d = parseNumber(t, &ok);
            if (!ok) cannotConvert(*this, "integer");
            // Decimal text takes the Double branch, so it gets the same rounding and range check:
            // "2,5" gives 2.
            return Value(d).toInt64();
        }
        case Type::DateTime:
        case Type::Blob:
            break;
    }
    cannotConvert(*this, "integer");
}

double Value::toDouble() const {
    switch (type()) {
        case Type::Empty:
        case Type::Null:
            return 0.0;
        case Type::Bool:
            return std::get<bool>(data_) ? 1.0 : 0.0;
        case Type::Int32:
            return std::get<std::int32_t>(data_);
        case Type::Int64:
            return static_cast<double>(std::get<std::int64_t>(data_));
        case Type::Double:
            return std::get<double>(data_);
        case Type::Text: {
            bool ok = false;
            const double d = parseNumber(std::get<QString>(data_), &ok);
            if (!ok) cannotConvert(*this, "number");
            return d;
        }
        case Type::DateTime:
        case Type::Blob:
            break;
    }
    cannotConvert(*this, "number");
}

QString Value::toString() const {
    switch (type()) {
        case Type::Empty:
        case Type::Null:
            return {};
        case Type::Bool:
            return std::get<bool>(data_) ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Int32:
            return QString::number(std::get<std::int32_t>(data_));
        case Type::Int64:
            return QString::number(std::get<std::int64_t>(data_));
        case Type::Double: {
            const double d = std::get<double>(data_);
            // Whole numbers below 1e15 are written in full; from there on the 15-digit form may
            // use an exponent, as in "1e+15". For fractions, 15 digits hide binary noise: 0.1 +
            // 0.2 gives "0.3".
            if (std::floor(d) == d && std::fabs(d) < 1e15) return QString::number(d, 'f', 0);
            return QString::number(d, 'g', 15);
        }
        case Type::Text:
            return std::get<QString>(data_);
        case Type::DateTime:
            return dateTimeToSql(std::get<QDateTime>(data_));
        case Type::Blob:
            return QString::fromLatin1(std::get<QByteArray>(data_));
    }
    return {};
}

QDateTime Value::toDateTime() const {
    switch (type()) {
        case Type::Empty:
        case Type::Null:
            return {};
        case Type::DateTime:
            return std::get<QDateTime>(data_);
        case Type::Text: {
            bool ok = false;
            const QDateTime dt = dateTimeFromSql(std::get<QString>(data_), &ok);
            if (!ok) cannotConvert(*this, "date");
            return dt;
        }
        default:
            cannotConvert(*this, "date");
    }
}

QByteArray Value::toBlob() const {
    // Bytes are returned as they are. Going through toString and UTF-8 would turn each byte above
    // 0x7F into two.
    if (type() == Type::Blob) return std::get<QByteArray>(data_);
    if (isVoid()) return {};
    return toString().toUtf8();
}

QString Value::dateTimeToSql(const QDateTime& dt) {
    // Milliseconds are not written, so a value that goes out as text and is read back keeps whole
    // seconds.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// Reads count digits at pos; -1 when one of them is not a digit.
int digitsAt(const QString& text, qsizetype pos, int count) {
    if (pos + count > text.size()) return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "HH:MM:SS" with optional ".zzz" at pos, through the end of the text.
bool readTime(const QString& text, qsizetype pos, QTime* time) {
    const int h = digitsAt(text, pos, 2), mi = digitsAt(text, pos + 3, 2),
              se = digitsAt(text, pos + 6, 2);
    // The digit checks must come first: a non-negative se proves the text reaches pos + 8, which
    // makes indexing the two colons valid.
    if (h < 0 || mi < 0 || se < 0 || text[pos + 2] != u':' || text[pos + 5] != u':') return false;
    int ms = 0;
    const qsizetype rest = pos + 8;
    if (rest < text.size()) {
        // These lengths include the dot, so one to three fraction digits are accepted.
        if (text[rest] != u'.' || text.size() - rest < 2 || text.size() - rest > 4) return false;
        const int fraction = digitsAt(text, rest + 1, static_cast<int>(text.size() - rest - 1));
        if (fraction < 0) return false;
        // Scales the fraction to milliseconds by its digit count: ".5" gives 500, ".25" gives 250
        // and ".125" gives 125.
        ms = fraction * (text.size() - rest == 2 ? 100 : text.size() - rest == 3 ? 10 : 1);
    }
    *time = QTime(h, mi, se, ms);
    return time->isValid();
}

// The date of "yyyy-MM-dd" or "dd/MM/yyyy" at the start of the text; the length read.
qsizetype readDate(const QString& text, QDate* date) {
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        *date = QDate(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
        // The year needs its own test because QDate accepts negative years, so the -1 from
        // digitsAt could pass as one; a month or day of -1 is already invalid.
        return date->isValid() && digitsAt(text, 0, 4) >= 0 ? 10 : 0;
    }
    // The day comes first here: "05/03/2024" is 5 March.
    if (text.size() >= 10 && text[2] == u'/' && text[5] == u'/') {
        *date = QDate(digitsAt(text, 6, 4), digitsAt(text, 3, 2), digitsAt(text, 0, 2));
        return date->isValid() && digitsAt(text, 6, 4) >= 0 ? 10 : 0;
    }
    return 0;
}

// A local date-time. Making one asks the C library for the time zone's offset, which looks at
// the zone file on every call; the rows of a query repeat the same few dates, so each thread
// keeps the ones it made.
QDateTime localDateTime(QDate date, QTime time) {
    constexpr int kRemembered = 4096;
    thread_local QHash<qint64, QDateTime> made;
    // Milliseconds counted from Julian day 0; the time part stays below 86400000, so two different
    // moments never share a key.
    const qint64 key = date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
    const auto it = made.constFind(key);
    if (it != made.constEnd()) return *it;
    // The whole cache is emptied when full, which bounds memory without tracking which entries are
    // in use.
    if (made.size() >= kRemembered) made.clear();
    const QDateTime dt(date, time);
    made.insert(key, dt);
    return dt;
}

}  // namespace

// Read directly rather than through format strings: every date of every row passes here.
QDateTime Value::dateTimeFromSql(const QString& raw, bool* ok) {
    const QString text = raw.trimmed();
    QDate date;
    QTime time(0, 0);
    const qsizetype dateLength = readDate(text, &date);
    bool valid = dateLength > 0;
    // A date alone keeps the midnight set above; anything after it must be a separator and a
    // complete time, or the whole text is refused.
    if (valid && text.size() > dateLength)
        valid = (text[dateLength] == u' ' || text[dateLength] == u'T') &&
                readTime(text, dateLength + 1, &time);
    const QDateTime dt = valid ? localDateTime(date, time) : QDateTime();
    if (ok) *ok = dt.isValid();
    return dt.isValid() ? dt : QDateTime();
}

QString Value::asText() const {
    switch (type()) {
        case Type::Double:
            return numberText(std::get<double>(data_));
        case Type::DateTime: {
            const QDateTime dt = std::get<QDateTime>(data_);
            if (!dt.isValid()) return {};
            // A date-time at exactly midnight shows as a bare date, so it looks the same as a
            // value that never had a time.
            return dt.time() == QTime(0, 0) ? formats::formatDate(dt.date())
                                            : formats::formatDateTime(dt);
        }
        default:
            return toString();
    }
}

QString Value::numberText(double value) {
    return formats::numberText(value);
}

// Tells Empty from Null, which toString both renders as an empty text.
QString Value::debugString() const {
    switch (type()) {
        case Type::Empty:
            return QStringLiteral("<empty>");
        case Type::Null:
            return QStringLiteral("<null>");
        default:
            return toString();
    }
}

}  // namespace orvex
