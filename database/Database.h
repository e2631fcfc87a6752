#pragma once
// A named database component: the alias that queries name ("Data_Base"), its parameter list,
// and the connection it is attached to. The connection is either adopted from the host (not
// owned) or opened by the component itself from its parameters.

#include "database/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace orvex {

class Database {
public:
    explicit Database(const QString& databaseName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseName() const { return name_; }

    // The parameter list: lines "NAME=value".
    const QStringList& params() const { return params_; }
    void setParams(const QStringList& lines) { params_ = lines; }
    void setParamsText(const QString& text);
    // Value of a parameter, case-insensitive name; empty when absent.
    QString paramValue(const QString& name) const;

    // Adopts a connection opened by someone else (the host); it is not freed here.
    void attach(Connection* connection);
    void detach();
    // Opens a connection of its own from the parameter "PATH" (the embedded file) and runs the
    // after-connect step.
    void open();
    void close();
    bool connected() const { return connection_ != nullptr; }

    // The connection; throws when not connected.
    Connection& connection() const;

    // Runs after the component opened a connection itself (never after attach).
    std::function<void(Database&)> afterConnect;

    // The component registered under an alias (case-insensitive), or null.
    static Database* find(const QString& databaseName);
    // The connection of the component registered under an alias; throws when there is none or
    // it is not connected.
    static Connection& connectionNamed(const QString& databaseName);

private:
    QString name_;
    QStringList params_;
    Connection* connection_ = nullptr;
    std::unique_ptr<Connection> owned_;
};

}  // namespace orvex
