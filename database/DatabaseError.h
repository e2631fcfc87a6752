#pragma once

#include <QString>

#include <stdexcept>

namespace orvex {

// An error raised by the database or by the data layer while running a statement.
class DatabaseError : public std::runtime_error {
public:
    // What failed: the statement itself (its text, its values, a rule of the data), or the
    // database as a whole, which could not be reached or written (locked by another program
    // beyond the busy time-out, disk full, an I/O error, a database file gone). The second kind
    // passes when the database answers again; the first does not.
    enum class Kind { Statement, Unavailable };

    explicit DatabaseError(const QString& message, Kind kind = Kind::Statement)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    explicit DatabaseError(const char* message, Kind kind = Kind::Statement)
        : std::runtime_error(message), kind_(kind) {}
    QString message() const { return QString::fromStdString(what()); }
    Kind kind() const { return kind_; }
    bool unavailable() const { return kind_ == Kind::Unavailable; }

private:
    Kind kind_;
};

}  // namespace orvex
