#pragma once
// A typed database value. Empty (never assigned) and Null (assigned "no value") are kept apart
// from each other and from zero, because callers decide differently on each.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <variant>

namespace orvex {

// A value could not be converted to the type asked for (malformed number, date, ...).
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value {
public:
    enum class Type { Empty, Null, Bool, Int32, Int64, Double, Text, DateTime, Blob };

    Value() = default;  // Empty
    Value(bool v) : data_(v) {}
    Value(int v) : data_(static_cast<std::int32_t>(v)) {}
    Value(std::int64_t v) : data_(v) {}
    Value(long long v) : data_(static_cast<std::int64_t>(v)) {}
    Value(double v) : data_(v) {}
    Value(const QString& v) : data_(v) {}
    Value(const char* v) : data_(QString::fromUtf8(v)) {}
    Value(const QDateTime& v) : data_(v) {}
    Value(const QDate& v) : data_(QDateTime(v, QTime(0, 0))) {}
    Value(const QByteArray& v) : data_(v) {}

    static Value null() {
        Value v;
        v.data_ = NullTag{};
        return v;
    }

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isEmpty() const { return type() == Type::Empty; }
    bool isNull() const { return type() == Type::Null; }
    // Empty or Null: "has no value" in either sense.
    bool isVoid() const { return isEmpty() || isNull(); }
    bool isNumber() const;

    // Conversions. Empty and Null give 0, false, "" or an invalid date; a text that does not
    // read as the asked type raises ConversionError.
    bool toBool() const;
    std::int32_t toInt() const;
    std::int64_t toInt64() const;
    double toDouble() const;
    QString toString() const;
    QDateTime toDateTime() const;
    QByteArray toBlob() const;

    // The data layer's text form of a value, the one the station shows and prints ("as text"):
    // numbers with the station's decimal separator, whole numbers without decimals, at most 15
    // significant digits and never an exponent; date-times in the short date format, followed
    // by the time when it is not midnight; Empty and Null as an empty text. (toString is the
    // text a value travels to the database as.)
    QString asText() const;
    // A number in that text form (the one rule of formats::numberText).
    static QString numberText(double value);

    // Same type and same content (Empty == Empty, Null == Null).
    bool operator==(const Value& other) const { return data_ == other.data_; }

    // Text used when a value travels as text to the database ("the text of the value").
    static QString dateTimeToSql(const QDateTime& dt);
    static QDateTime dateTimeFromSql(const QString& text, bool* ok = nullptr);

    QString debugString() const;

private:
    struct NullTag {
        bool operator==(const NullTag&) const { return true; }
    };
    std::variant<std::monostate, NullTag, bool, std::int32_t, std::int64_t, double, QString,
                 QDateTime, QByteArray>
        data_;
};

}  // namespace orvex
