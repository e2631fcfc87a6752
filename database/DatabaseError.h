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
    // passes when the database answers again; the first does not. A conflict (the server chose
    // this transaction to lose a serialisation race or to end a deadlock) is a transaction that
    // may simply run again; should it keep losing, it counts as the database being unavailable.
    enum class Kind { Statement, Unavailable, Conflict };

    explicit DatabaseError(const QString& message, Kind kind = Kind::Statement)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    explicit DatabaseError(const char* message, Kind kind = Kind::Statement)
        : std::runtime_error(message), kind_(kind) {}
    QString message() const { return QString::fromStdString(what()); }
    Kind kind() const { return kind_; }
    bool unavailable() const { return kind_ == Kind::Unavailable || kind_ == Kind::Conflict; }
    bool conflict() const { return kind_ == Kind::Conflict; }

private:
    Kind kind_;
};

}  // namespace orvex
