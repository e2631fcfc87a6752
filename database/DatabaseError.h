#pragma once

#include <QString>

#include <stdexcept>

namespace orvex {

// An error raised by the database or by the data layer while running a statement.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit DatabaseError(const char* message) : std::runtime_error(message) {}
    QString message() const { return QString::fromStdString(what()); }
};

}  // namespace orvex
