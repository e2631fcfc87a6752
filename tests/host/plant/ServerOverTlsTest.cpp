// The plant server reached over TLS that the station verifies: a server of the test's own that
// takes TCP connections only over TLS, with a certificate of a throwaway certificate authority
// (the plant's CA). The demo plant is created and a box registered through a URI with
// sslmode=verify-full and that CA; a certificate from another authority, or for another host
// name, is refused before anything is sent. Skipped when the server programs or openssl are not
// installed.

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/postgres/PostgresBackend.h"
#include "tests/host/plant/PlantaSobCarga.h"
#include "tests/host/plant/PrivateServer.h"
#include "tests/support/EstacaoProcesso.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

constexpr int kLinhaTls = 3;
constexpr qlonglong kPreLabel = 5000000001;

class ServerOverTls : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::PrivateServer::programs().isEmpty())
            GTEST_SKIP() << "the PostgreSQL server programs are not installed";
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_EQ(makeCertificates(), QString());
        ASSERT_EQ(server.create(), QString());
        // Over TCP only TLS is taken; the socket is the administrator's way in.
        server.setClientAuthentication({QStringLiteral("local all all trust"),
                                        QStringLiteral("hostssl all all 127.0.0.1/32 trust")});
        ASSERT_EQ(server.start({QStringLiteral("ssl = on"),
                                QStringLiteral("ssl_cert_file = '%1'").arg(file("server.crt")),
                                QStringLiteral("ssl_key_file = '%1'").arg(file("server.key"))}),
                  QString());
        auto admin = Connection::open(server.socketUri());
        admin->postgres()->runNativeScript(QStringLiteral("CREATE DATABASE plant"));
    }

    QString file(const char* name) const { return server.folder() + u'/' + QLatin1String(name); }

    // The URI of the plant's database through `host`, verified against the authority `ca`.
    QString uri(const QString& host, const char* ca) const {
        return QStringLiteral("postgresql://orvex@%1:%2/plant?sslmode=verify-full&sslrootcert=%3")
            .arg(host)
            .arg(server.port())
            .arg(file(ca));
    }

    // The plant's authority, the server's certificate it signed (for the address 127.0.0.1
    // only), and another authority that signed nothing of this server's.
    QString makeCertificates() {
        const auto openssl = [this](const QStringList& arguments) -> QString {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.setWorkingDirectory(server.folder());
            p.start(QStringLiteral("openssl"), arguments);
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                p.exitCode() == 0)
                return {};
            return QStringLiteral("openssl ") + arguments.join(u' ') + u'\n' +
                   QString::fromUtf8(p.readAll());
        };
        const QStringList newKey = {
            QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        const auto authority = [&](const QString& name, const QString& title) {
            return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
                           QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                       QStringLiteral("-out"), name + QStringLiteral(".crt"),
                                       QStringLiteral("-days"), QStringLiteral("2"),
                                       QStringLiteral("-subj"), QStringLiteral("/CN=") + title});
        };
        QString error = authority(QStringLiteral("ca"), QStringLiteral("Plant CA"));
        if (error.isEmpty())
            error = authority(QStringLiteral("other-ca"), QStringLiteral("Other CA"));
        if (error.isEmpty())
            error = openssl(QStringList{QStringLiteral("req")} + newKey +
                            QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                        QStringLiteral("-out"), QStringLiteral("server.csr"),
                                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                        QStringLiteral("-addext"),
                                        QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (error.isEmpty())
            error = openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                             QStringLiteral("server.csr"), QStringLiteral("-CA"),
                             QStringLiteral("ca.crt"), QStringLiteral("-CAkey"),
                             QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                             QStringLiteral("-copy_extensions"), QStringLiteral("copy"),
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-out"),
                             QStringLiteral("server.crt")});
        if (error.isEmpty()) server.giveToServer(file("server.key"));
        return error;
    }

    // Runs the station on `database` as the plant does; what it printed, and its exit status.
    struct Run {
        int status = -1;
        QString output, errors;
    };
    static Run runStation(const QString& database) {
        QProcess host;
        // Its own runtime folder: Qt's note about a missing one is not the station's output.
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        host.setProcessEnvironment(environment);
        host.start(test::programaHost(),
                   {QStringLiteral("run"), database, QStringLiteral("--headless"),
                    QStringLiteral("--line"), QString::number(kLinhaTls), QStringLiteral("--date"),
                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                    QStringLiteral("--start")});
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished();
            return {-1, {}, QStringLiteral("the station did not end")};
        }
        return {host.exitCode(), QString::fromUtf8(host.readAllStandardOutput()),
                QString::fromUtf8(host.readAllStandardError())};
    }

    // The reason the server gives for refusing a connection to `database`.
    static QString refusal(const QString& database) {
        try {
            Connection::open(database);
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("(connected)");
    }

    test::PrivateServer server;
};

// init-db and the station reach the server through the verified URI: the demo plant is created,
// a box is answered "200" and registered once, and every session the station holds on the
// plant's database is a TLS session.
TEST_F(ServerOverTls, StationRegistersABoxOverVerifiedTls) {
    const QString database = uri(QStringLiteral("127.0.0.1"), "ca.crt");
    ASSERT_EQ(test::criaBancoDemo(database, server.folder()), QString());
    const quint16 port = test::portaLivre();
    auto c = Connection::open(database);
    const ResultSet own =
        c->execute(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()"));
    ASSERT_EQ(own.rows.size(), 1u);
    EXPECT_EQ(own.rows[0][0], Value(1)) << "the test's own session is not TLS";
    {
        Transaction t(*c);
        test::ligaLinhaNaPorta(*c, kLinhaTls, port);
        test::inserePreEtiqueta(*c, kPreLabel, kLinhaTls, test::produtoDaPreEtiqueta(kPreLabel));
        t.commit();
    }

    test::EstacaoProcesso station(database);
    ASSERT_TRUE(station.inicia(kLinhaTls)) << station.saida().toStdString();
    test::Esteira conveyor;
    ASSERT_TRUE(conveyor.conecta(port));
    ASSERT_TRUE(conveyor.envia(test::caixaTorfresma(kPreLabel)));
    EXPECT_EQ(conveyor.resposta(QDeadlineTimer(60000)), QStringLiteral("200: Transação OK"))
        << station.saida().toStdString();

    // Sessions on the plant's database other than the test's: the station's, each over TLS.
    const ResultSet sessions = c->execute(QStringLiteral(
        "select s.ssl, s.version from pg_stat_activity a join pg_stat_ssl s on s.pid = a.pid"
        " where a.datname = 'plant' and a.pid <> pg_backend_pid()"));
    EXPECT_FALSE(sessions.rows.empty()) << "the station holds no session";
    for (const auto& session : sessions.rows) {
        EXPECT_EQ(session[0], Value(1)) << "a station session without TLS";
        EXPECT_TRUE(session[1].toString().startsWith(u"TLSv1."))
            << session[1].toString().toStdString();
    }
    EXPECT_TRUE(station.para()) << station.saida().toStdString();

    const auto outcomes = test::desfechosPorPreEtiqueta(*c);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.begin()->first, kPreLabel);
    EXPECT_EQ(outcomes.begin()->second.tipo(), test::Desfecho::Tipo::Registrada)
        << outcomes.begin()->second.descricao().toStdString();
    EXPECT_EQ(test::conferencia(*c), QStringList());
}

// A server whose certificate another authority signed is refused by the station at start, in one
// line that says why, with status 2 and no session opened; so is the right certificate reached
// under a host name it was not made for.
TEST_F(ServerOverTls, AServerTheCaDidNotCertifyIsRefused) {
    const QString otherAuthority = uri(QStringLiteral("127.0.0.1"), "other-ca.crt");
    const Run run = runStation(otherAuthority);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, QString());
    EXPECT_EQ(run.errors,
              QStringLiteral("orvex-host: %1: Cannot open database %1: connection to server at "
                             "\"127.0.0.1\", port %2 failed: SSL error: certificate verify "
                             "failed\n")
                  .arg(otherAuthority)
                  .arg(server.port()));

    EXPECT_TRUE(refusal(otherAuthority).contains(u"certificate verify failed"))
        << refusal(otherAuthority).toStdString();
    const QString otherName = refusal(uri(QStringLiteral("localhost"), "ca.crt"));
    EXPECT_TRUE(otherName.contains(u"does not match host name \"localhost\""))
        << otherName.toStdString();

    auto admin = Connection::open(server.socketUri());
    EXPECT_EQ(admin
                  ->execute(QStringLiteral(
                      "select count(*) from pg_stat_activity where datname = 'plant'"))
                  .rows[0][0],
              Value(0));
}

}  // namespace
