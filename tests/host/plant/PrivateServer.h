#pragma once
// A PostgreSQL server of a test's own, for what the run's shared test server cannot show (TLS,
// a standby, a server that dies): its own data folder in a temporary folder, a socket there and a
// TCP listener on a free loopback port, the login "orvex" trusted as the tests' server is. The
// server programs run as the "postgres" user when the tests run as root (the server refuses to
// run as root). The server is stopped when the object goes.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace orvex::test {

class PrivateServer {
public:
    // The folder of the installed server programs (initdb, pg_ctl, ...); empty when there are
    // none, and the test is to be skipped.
    static QString programs();

    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Each of these is empty when it worked, else what went wrong (with the server's log).
    // A new database cluster.
    QString create();
    // A streaming standby of `primary`, copied from it while it runs (pg_basebackup -R).
    QString createStandbyOf(const PrivateServer& primary);
    // Starts the server with these settings ("name = value" lines) besides its folder and port.
    QString start(const QStringList& settings = {});
    // Stops the server: "fast" as an administrator does, "immediate" as a crash does.
    QString stop(const QString& mode = QStringLiteral("fast"));
    // Makes a standby the primary and waits until it takes writes.
    QString promote();

    // The client authentication rules, replacing the cluster's (pg_hba.conf lines).
    void setClientAuthentication(const QStringList& rules);
    // A folder for the test's own files (certificates): readable by the server's user.
    QString folder() const { return dir_.path(); }
    // Gives a file to the server's user, readable by it alone (a private key).
    void giveToServer(const QString& file) const;

    quint16 port() const { return port_; }
    // "127.0.0.1:port", for a URI's host list.
    QString address() const;
    // The URI of a database through the server's socket (not TLS, whatever the rules say).
    QString socketUri(const QString& database = QStringLiteral("postgres")) const;
    QString log() const;

private:
    QString dataFolder() const;
    // Runs a server program as the server's user; empty when it ended with status 0.
    QString runProgram(const QString& program, const QStringList& arguments, int limitMs = 120000);
    void giveFolderToServer() const;

    QTemporaryDir dir_;
    quint16 port_ = 0;
    bool running_ = false;
};

}  // namespace orvex::test
