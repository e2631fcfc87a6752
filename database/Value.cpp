#include "database/Value.h"

#include <cmath>
#include <limits>

namespace orvex {

namespace {

// Whole numbers and decimals as the database returns them as text; a comma is accepted as the
// decimal mark too, since plant settings are typed with either.
double parseNumber(const QString& raw, bool* ok) {
    const QString text = raw.trimmed();
    double v = text.toDouble(ok);
    if (!*ok && text.count(u',') == 1 && !text.contains(u'.')) {
        QString dotted = text;
        dotted.replace(u',', u'.');
        v = dotted.toDouble(ok);
    }
    return v;
}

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
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) cannotConvert(*this, "integer");
            return static_cast<std::int64_t>(std::nearbyint(d));
        }
        case Type::Text: {
            bool ok = false;
            const QString t = std::get<QString>(data_).trimmed();
            const qlonglong v = t.toLongLong(&ok);
            if (ok) return v;
            const double d = parseNumber(t, &ok);
            if (!ok) cannotConvert(*this, "integer");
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
    if (type() == Type::Blob) return std::get<QByteArray>(data_);
    if (isVoid()) return {};
    return toString().toUtf8();
}

QString Value::dateTimeToSql(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime Value::dateTimeFromSql(const QString& raw, bool* ok) {
    const QString text = raw.trimmed();
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd",
                                          "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy"};
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(f));
        if (dt.isValid()) {
            if (ok) *ok = true;
            return dt;
        }
    }
    if (ok) *ok = false;
    return {};
}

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
